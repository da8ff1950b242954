// The memory an opened image's loaders take their entries from, and the
// short extent lists of a node.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "held_extents.h"
#include "node_arena.h"
#include "Torvekisomemmgr.h"

namespace {

TEST(NodeArena, PiecesAreAlignedApartAndLastUntilFreed) {
  NodeArena arena;
  std::set<uintptr_t> starts;
  struct Piece {
    char *at;
    size_t bytes;
  };
  std::vector<Piece> pieces;
  // Small pieces, one larger than a block, and pieces past a block's end.
  for (size_t bytes : {size_t(1), size_t(7), size_t(8), size_t(13), size_t(200), (size_t(1) << 21) + 5, size_t(5),
                       size_t(1) << 19, size_t(300000), size_t(3)}) {
    auto *at = static_cast<char *>(arena.Take(bytes));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 8, 0u) << bytes;
    std::memset(at, int(bytes & 0xFF), bytes);
    pieces.push_back({at, bytes});
  }
  for (const Piece &piece : pieces)
    EXPECT_EQ(std::string(piece.at, piece.bytes), std::string(piece.bytes, char(piece.bytes & 0xFF)))
        << "no piece overlaps another";
  EXPECT_GE(arena.HeldBytes(), (size_t(1) << 21) + 5 + (size_t(1) << 19) + 300000);
  arena.FreeAll();
  EXPECT_EQ(arena.HeldBytes(), 0u);
  EXPECT_NE(arena.Take(16), nullptr) << "usable again after FreeAll";
}

TEST(NodeArena, TextsArePinnedCopies) {
  NodeArena arena;
  _bufferPtr<char> copy;
  {
    _bufferPtr<char> text = arena.Text("FILE.DAT");
    EXPECT_STREQ(text.GetData(), "FILE.DAT");
    EXPECT_EQ(text.GetSize(), 9);
    copy = text;
    _bufferPtr<char> empty = arena.Text("");
    EXPECT_EQ(empty.GetSize(), 1);
    EXPECT_STREQ(empty.GetData(), "");
    _bufferPtr<unsigned char> bytes = arena.Buffer<unsigned char>(40);
    EXPECT_EQ(bytes.GetSize(), 40);
  }
  arena.FreeAll();
  EXPECT_STREQ(copy.GetData(), "FILE.DAT") << "a copy is the holder's own";
}

// Equal neighbours share one piece; any other bytes get their own, holders
// going away leave the bytes to the others, and copies outlive the arena.
TEST(NodeArena, SharedBytesShareOnlyEqualNeighbours) {
  NodeArena arena;
  const std::string px = "PX$1000644", tf = "TF$0001020", longer = "PX$10006440";
  struct Step {
    const std::string *bytes;
    bool shared; // holds the same piece as the step before
  } steps[] = {{&px, false}, {&px, true}, {&px, true}, {&tf, false}, {&px, false}, {&longer, false}, {&longer, true}};
  std::vector<_bufferPtr<unsigned char>> held;
  for (const Step &step : steps) {
    const size_t before = arena.HeldBytes();
    held.push_back(arena.SharedBytes(step.bytes->data(), int(step.bytes->size())));
    const _bufferPtr<unsigned char> &last = held.back();
    ASSERT_EQ(last.GetSize(), int(step.bytes->size()));
    EXPECT_EQ(std::memcmp(last.GetData(), step.bytes->data(), step.bytes->size()), 0) << *step.bytes;
    if (held.size() > 1) {
      EXPECT_EQ(last.GetData() == held[held.size() - 2].GetData(), step.shared) << *step.bytes;
    }
    if (step.shared) {
      EXPECT_EQ(arena.HeldBytes(), before) << "a shared piece takes no more memory";
    }
  }
  held.erase(held.begin(), held.begin() + 2);
  EXPECT_EQ(std::memcmp(held[0].GetData(), px.data(), px.size()), 0) << "the last holder still reads it";
  const _bufferPtr<unsigned char> copy = held[0];
  EXPECT_NE(copy.GetData(), held[0].GetData()) << "a copy is the holder's own";
  held.clear();
  arena.FreeAll();
  EXPECT_EQ(std::memcmp(copy.GetData(), px.data(), px.size()), 0);
  // After FreeAll nothing is shared with the freed blocks.
  const _bufferPtr<unsigned char> again = arena.SharedBytes(px.data(), int(px.size()));
  EXPECT_EQ(std::memcmp(again.GetData(), px.data(), px.size()), 0);
}

// Blocks lie on whole 2 MiB stretches (where the kernel may put a large
// page), and Rewind keeps only the first block, handing it out again.
TEST(NodeArena, BlocksAreLargePageAlignedAndRewindKeepsTheFirst) {
  NodeArena arena;
  auto *first = static_cast<char *>(arena.Take(2048));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % (size_t(1) << 21), 0u);
  const size_t oneBlock = arena.HeldBytes();
  EXPECT_EQ(oneBlock % (size_t(1) << 21), 0u);
  const std::string px = "PX$1000644";
  _bufferPtr<unsigned char> shared = arena.SharedBytes(px.data(), int(px.size()));
  const _bufferPtr<unsigned char> copy = shared;
  auto *second = static_cast<char *>(arena.Take(oneBlock)); // fits only a block of its own
  std::memset(second, 0x5A, oneBlock);
  EXPECT_GT(arena.HeldBytes(), oneBlock);
  shared = SharedEmptyBuffer<unsigned char>();
  arena.Rewind();
  EXPECT_EQ(arena.HeldBytes(), oneBlock);
  EXPECT_EQ(arena.Take(2048), first) << "the first block is handed out from its start";
  std::memset(first, 0x33, 2048);
  // Nothing of before the rewind is shared with what comes after it.
  const _bufferPtr<unsigned char> again = arena.SharedBytes(px.data(), int(px.size()));
  EXPECT_EQ(std::memcmp(again.GetData(), px.data(), px.size()), 0);
  EXPECT_EQ(std::memcmp(copy.GetData(), px.data(), px.size()), 0) << "a copy is the holder's own";
  NodeArena empty;
  empty.Rewind();
  EXPECT_EQ(empty.HeldBytes(), 0u);
  EXPECT_NE(empty.Take(8), nullptr);
}

TEST(HeldExtents, GrowsKeepsOrderAndCopies) {
  _SECTOR_EXTENT runs[11];
  HeldExtents list;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.begin(), list.end());
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(list.Add(&runs[i]), i);
  ASSERT_EQ(list.GetCount(), 11);
  HeldExtents copy = list;
  HeldExtents assigned;
  assigned.Add(&runs[0]);
  assigned = list;
  int i = 0;
  for (_SECTOR_EXTENT *run : list) {
    EXPECT_EQ(run, &runs[i]);
    EXPECT_EQ(copy[i], &runs[i]);
    EXPECT_EQ(assigned[i], &runs[i]);
    ++i;
  }
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(copy.GetCount(), 11);
  list.Add(&runs[3]);
  EXPECT_EQ(list[0], &runs[3]);
}

} // namespace
