/*
 * Exercises _bufferPtr<T>, a reference-counted buffer whose copies share one block and whose last
 * holder releases it. Assign, Append and Reserve write in place when the size stays the same or
 * the content fits. When a new size is needed they move to a fresh block, leaving other holders
 * with the old contents. Several cases pass a pointer into the buffer's own data, so that source
 * must be read before the old block is let go. Pinned buffers live in memory owned by the caller
 * and are copied to the heap when copied. Lasting buffers and SharedEmptyBuffer are shared without
 * being counted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "buffer_ptr.h"

namespace {

// Assign on an empty buffer sizes it to the text plus its terminator, so Text("abc") has size 4.
_bufferPtr<char> Text(const char *text) {
  _bufferPtr<char> buffer(0);
  buffer.Assign(text);
  return buffer;
}

TEST(BufferPtr, ConstructionSizes) {
  struct Case {
    int asked;
    int size;
  };
  // A zero or negative request yields size 0 with null data. Every freshly built buffer has a
  // count of 1.
  for (Case c : {Case{1, 1}, Case{7, 7}, Case{0, 0}, Case{-5, 0}}) {
    _bufferPtr<char> buffer(c.asked);
    EXPECT_EQ(buffer.GetSize(), c.size) << c.asked;
    EXPECT_EQ(buffer.GetData() == nullptr, c.size == 0) << c.asked;
    EXPECT_EQ(buffer.GetRefCount(), 1) << c.asked;
  }
  // The default size differs by element type: 1024 for char and 0 for unsigned int.
  EXPECT_EQ(_bufferPtr<char>().GetSize(), 1024);
  EXPECT_EQ(_bufferPtr<unsigned int>().GetSize(), 0);
  EXPECT_EQ(_bufferPtr<unsigned short>(10).GetSize(), 10);
}

TEST(BufferPtr, NewDataIsZeroed) {
  _bufferPtr<char> buffer;
  EXPECT_EQ(std::string(buffer.GetData(), 1024), std::string(1024, '\0'));
}

// After third takes second's block and lets its own one-byte block go, three holders share one
// block and a write through any of them shows in all. Self-assignment through a reference must
// leave the count at 1.
TEST(BufferPtr, CopiesShareAndLastHolderFrees) {
  _bufferPtr<char> first(4);
  {
    _bufferPtr<char> second = first;
    _bufferPtr<char> third(1);
    third = second;
    EXPECT_EQ(first.GetRefCount(), 3);
    third[0] = 'z';
    EXPECT_EQ(first[0], 'z');
  }
  EXPECT_EQ(first.GetRefCount(), 1);
  _bufferPtr<char> &same = first;
  first = same;
  EXPECT_EQ(first.GetRefCount(), 1);
  EXPECT_EQ(first[0], 'z');
}

// Even empty text needs one byte for its terminator.
TEST(BufferPtr, AssignOfEmptyTextOnEmptyBufferMakesOneByte) {
  _bufferPtr<char> buffer(0);
  buffer.Assign("");
  EXPECT_EQ(buffer.GetSize(), 1);
  EXPECT_STREQ(buffer.GetData(), "");
}

// "xyz" needs the same 4 bytes as "abc", so Assign writes into the shared block and other sees the
// change.
TEST(BufferPtr, AssignOfSameLengthReusesTheSharedBuffer) {
  _bufferPtr<char> buffer = Text("abc");
  _bufferPtr<char> other = buffer;
  buffer.Assign("xyz");
  EXPECT_STREQ(other.GetData(), "xyz");
  EXPECT_EQ(buffer.GetData(), other.GetData());
}

// "longer" needs 7 bytes, so buffer gets its own block and other keeps "abc" as the only holder.
TEST(BufferPtr, AssignOfOtherLengthDetaches) {
  _bufferPtr<char> buffer = Text("abc");
  _bufferPtr<char> other = buffer;
  buffer.Assign("longer");
  EXPECT_STREQ(other.GetData(), "abc");
  EXPECT_STREQ(buffer.GetData(), "longer");
  EXPECT_EQ(buffer.GetSize(), 7);
  EXPECT_EQ(other.GetRefCount(), 1);
}

// The source begins 7 bytes into the very block being replaced, so Assign must copy it out before
// it lets the old block go.
TEST(BufferPtr, AssignFromItsOwnData) {
  _bufferPtr<char> buffer = Text("prefix-tail");
  // GetData() is null for an empty buffer; the offset is taken only past that.
  const char *held = buffer.GetData();
  ASSERT_NE(held, nullptr);
  buffer.Assign(held + 7);
  EXPECT_STREQ(buffer.GetData(), "tail");
}

// Growth happens only when n exceeds the size, and the new size is the larger of n and size plus
// step. For 1200 with a step of 512, 1024 + 512 = 1536 is enough, so the buffer becomes 1536. For
// 2000, 1536 falls short, so it becomes exactly 2000. For 1025 with a step of -8, 1016 falls
// short, so it becomes 1025.
TEST(BufferPtr, ReserveSizes) {
  struct Case {
    int n;
    int step;
    int size;
  };
  for (Case c : {Case{100, 1024, 1024}, Case{1024, 512, 1024}, Case{2000, 512, 2000}, Case{1200, 512, 1536},
                 Case{1025, -8, 1025}}) {
    _bufferPtr<char> buffer;
    std::strcpy(buffer.GetData(), "kept");
    _bufferPtr<char> other = buffer;
    buffer.Reserve(c.n, c.step);
    EXPECT_EQ(buffer.GetSize(), c.size) << c.n << "," << c.step;
    EXPECT_STREQ(buffer.GetData(), "kept");
    EXPECT_EQ(buffer.GetData() == other.GetData(), c.size == 1024) << "only growth detaches";
  }
}

// "abcdefgh" needs 9 bytes against a size of 4, and size plus step gives 4 + 2048 = 2052, which is
// enough. The larger figure wins, and the growth detaches buffer from other.
TEST(BufferPtr, AppendGrowsByStepAndNeverCuts) {
  _bufferPtr<char> buffer = Text("abc");
  _bufferPtr<char> other = buffer;
  buffer.Append("defgh", 2048);
  EXPECT_STREQ(buffer.GetData(), "abcdefgh");
  EXPECT_EQ(buffer.GetSize(), 4 + 2048);
  EXPECT_STREQ(other.GetData(), "abc");

  _bufferPtr<char> exact = Text("ab");
  exact.Append("cd", 1); // needs 5, size + step gives 4: exactly 5
  EXPECT_EQ(exact.GetSize(), 5);
  EXPECT_STREQ(exact.GetData(), "abcd");
}

// The default 1024 bytes hold "one,two" with room to spare, so both appends write in place and the
// data pointer does not move.
TEST(BufferPtr, AppendInPlaceWhenItFits) {
  _bufferPtr<char> buffer;
  const char *before = buffer.GetData();
  buffer.Append("one", 16);
  buffer.Append(",two", 16);
  EXPECT_STREQ(buffer.GetData(), "one,two");
  EXPECT_EQ(buffer.GetData(), before);
}

// The appended text is the buffer's own data, so it must be read before any growth replaces the
// block.
TEST(BufferPtr, AppendOfItself) {
  _bufferPtr<char> buffer = Text("ab");
  buffer.Append(buffer.GetData(), 1);
  EXPECT_STREQ(buffer.GetData(), "abab");
}

// The two bytes carry no terminator, so Append keeps the whole size as content before adding "z".
TEST(BufferPtr, AppendToUnterminatedContentsKeepsThem) {
  _bufferPtr<char> buffer(2);
  buffer[0] = 'x';
  buffer[1] = 'y';
  buffer.Append("z", 0);
  EXPECT_STREQ(buffer.GetData(), "xyz");
}

// Copies made and dropped on many threads at once leave the count exact.
TEST(BufferPtr, CountIsExactUnderThreads) {
  // Eight threads each make and drop 40000 copies. Each lambda holds its own copy until its thread
  // ends, so after every join the count must be back to exactly 1.
  _bufferPtr<char> shared = Text("shared");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([shared] {
      for (int k = 0; k < 20000; ++k) {
        _bufferPtr<char> copy = shared;
        _bufferPtr<char> another(copy);
      }
    });
  for (auto &thread : threads)
    thread.join();
  EXPECT_EQ(shared.GetRefCount(), 1);
  EXPECT_STREQ(shared.GetData(), "shared");
}

// Unfilled sets only the size and the count; its contents are not checked.
TEST(BufferPtr, UnfilledHasTheAskedSize) {
  for (int n : {0, 1, 300}) {
    _bufferPtr<char> buffer = _bufferPtr<char>::Unfilled(n);
    EXPECT_EQ(buffer.GetSize(), n);
    EXPECT_EQ(buffer.GetRefCount(), 1);
  }
}

// A pinned buffer lives in memory its owner frees in one piece: copies of
// it go to the heap and stay valid after that memory is gone.
TEST(BufferPtr, CopiesOfAPinnedBufferOutliveItsMemory) {
  // PinnedBytes(6) is the memory a pinned buffer of 6 elements needs, and the data starts 8 bytes
  // into that memory. Copying or assigning from the pinned buffer gives a heap copy without
  // raising the pinned count, so the copies outlive owner.
  _bufferPtr<char> copy, assigned(0);
  {
    std::vector<unsigned char> owner(_bufferPtr<char>::PinnedBytes(6) + 8);
    // This rounds the start up to a multiple of 8. If the address leaves 3 over a multiple of 8
    // the offset is (8 - 3) % 8 = 5, and if it leaves 0 the offset is 0.
    void *memory = owner.data() + (8 - reinterpret_cast<uintptr_t>(owner.data()) % 8) % 8;
    _bufferPtr<char> pinned = _bufferPtr<char>::Pinned(memory, 6);
    std::memcpy(pinned.GetData(), "arena", 6);
    EXPECT_EQ(pinned.GetRefCount(), 1);
    copy = pinned;
    assigned = pinned;
    EXPECT_NE(copy.GetData(), pinned.GetData());
    EXPECT_EQ(pinned.GetRefCount(), 1);
    _bufferPtr<char> moved = std::move(pinned);
    EXPECT_EQ(moved.GetData(), static_cast<char *>(memory) + 8) << "a move keeps the pinned bytes";
    moved.Assign("other"); // same length: written in place
    EXPECT_STREQ(moved.GetData(), "other");
    moved.Assign(moved.GetData() + 2); // another length: to the heap, read first
    EXPECT_STREQ(moved.GetData(), "her");
    _bufferPtr<char> grown = copy;
    grown.Append(grown.GetData(), 1);
    EXPECT_STREQ(grown.GetData(), "arenaarena");
  }
  EXPECT_STREQ(copy.GetData(), "arena");
  EXPECT_STREQ(assigned.GetData(), "arena");
  EXPECT_EQ(copy.GetRefCount(), 1);
}

TEST(BufferPtr, ALastingBufferIsSharedWithoutCounting) {
  // A lasting buffer's copies and assignments keep its data pointer without being counted. An
  // Assign of another length gives the assignee a block of its own and leaves the lasting memory
  // alone.
  alignas(8) static unsigned char memory[_bufferPtr<char>::PinnedBytes(4)];
  const _bufferPtr<char> lasting = _bufferPtr<char>::Lasting(memory, 4);
  EXPECT_EQ(std::string(lasting.GetData(), 4), std::string(4, '\0'));
  {
    _bufferPtr<char> copy = lasting;
    _bufferPtr<char> other(1);
    other = copy;
    EXPECT_EQ(copy.GetData(), lasting.GetData());
    EXPECT_EQ(other.GetData(), lasting.GetData());
    other.Assign("longer"); // another length: a buffer of its own
    EXPECT_NE(other.GetData(), lasting.GetData());
  }
  EXPECT_EQ(lasting.GetSize(), 4);
  EXPECT_EQ(SharedEmptyBuffer<unsigned short>().GetSize(), 0);
  // Taking copies of SharedEmptyBuffer does not move its count, so two reads of that count agree.
  EXPECT_EQ(SharedEmptyBuffer<unsigned short>().GetRefCount(), SharedEmptyBuffer<unsigned short>().GetRefCount());
}

// The moved-from buffer is left with a count of 0. The last real holder is released on the other
// thread when the lambda ends.
TEST(BufferPtr, LastReleaseOnAnotherThreadFrees) {
  _bufferPtr<char> buffer = Text("moved away");
  std::thread([held = std::move(buffer)] { EXPECT_EQ(held.GetRefCount(), 1); }).join();
  EXPECT_EQ(buffer.GetRefCount(), 0);
}

} // namespace
