#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "buffer_ptr.h"

namespace {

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
  for (Case c : {Case{1, 1}, Case{7, 7}, Case{0, 0}, Case{-5, 0}}) {
    _bufferPtr<char> buffer(c.asked);
    EXPECT_EQ(buffer.GetSize(), c.size) << c.asked;
    EXPECT_EQ(buffer.GetData() == nullptr, c.size == 0) << c.asked;
    EXPECT_EQ(buffer.GetRefCount(), 1) << c.asked;
  }
  EXPECT_EQ(_bufferPtr<char>().GetSize(), 1024);
  EXPECT_EQ(_bufferPtr<unsigned int>().GetSize(), 0);
  EXPECT_EQ(_bufferPtr<unsigned short>(10).GetSize(), 10);
}

TEST(BufferPtr, NewDataIsZeroed) {
  _bufferPtr<char> buffer;
  EXPECT_EQ(std::string(buffer.GetData(), 1024), std::string(1024, '\0'));
}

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

TEST(BufferPtr, AssignOfEmptyTextOnEmptyBufferMakesOneByte) {
  _bufferPtr<char> buffer(0);
  buffer.Assign("");
  EXPECT_EQ(buffer.GetSize(), 1);
  EXPECT_STREQ(buffer.GetData(), "");
}

TEST(BufferPtr, AssignOfSameLengthReusesTheSharedBuffer) {
  _bufferPtr<char> buffer = Text("abc");
  _bufferPtr<char> other = buffer;
  buffer.Assign("xyz");
  EXPECT_STREQ(other.GetData(), "xyz");
  EXPECT_EQ(buffer.GetData(), other.GetData());
}

TEST(BufferPtr, AssignOfOtherLengthDetaches) {
  _bufferPtr<char> buffer = Text("abc");
  _bufferPtr<char> other = buffer;
  buffer.Assign("longer");
  EXPECT_STREQ(other.GetData(), "abc");
  EXPECT_STREQ(buffer.GetData(), "longer");
  EXPECT_EQ(buffer.GetSize(), 7);
  EXPECT_EQ(other.GetRefCount(), 1);
}

TEST(BufferPtr, AssignFromItsOwnData) {
  _bufferPtr<char> buffer = Text("prefix-tail");
  buffer.Assign(buffer.GetData() + 7);
  EXPECT_STREQ(buffer.GetData(), "tail");
}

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

TEST(BufferPtr, AppendInPlaceWhenItFits) {
  _bufferPtr<char> buffer;
  const char *before = buffer.GetData();
  buffer.Append("one", 16);
  buffer.Append(",two", 16);
  EXPECT_STREQ(buffer.GetData(), "one,two");
  EXPECT_EQ(buffer.GetData(), before);
}

TEST(BufferPtr, AppendOfItself) {
  _bufferPtr<char> buffer = Text("ab");
  buffer.Append(buffer.GetData(), 1);
  EXPECT_STREQ(buffer.GetData(), "abab");
}

TEST(BufferPtr, AppendToUnterminatedContentsKeepsThem) {
  _bufferPtr<char> buffer(2);
  buffer[0] = 'x';
  buffer[1] = 'y';
  buffer.Append("z", 0);
  EXPECT_STREQ(buffer.GetData(), "xyz");
}

// Copies made and dropped on many threads at once leave the count exact.
TEST(BufferPtr, CountIsExactUnderThreads) {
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

TEST(BufferPtr, LastReleaseOnAnotherThreadFrees) {
  _bufferPtr<char> buffer = Text("moved away");
  std::thread([held = std::move(buffer)] { EXPECT_EQ(held.GetRefCount(), 1); }).join();
  EXPECT_EQ(buffer.GetRefCount(), 0);
}

} // namespace
