// The memory an opened image's loaders take their entries from, and the
// short extent lists of a node.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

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
  for (size_t bytes : {1, 7, 8, 13, 200, 1 << 19, 5, 300000, 3}) {
    auto *at = static_cast<char *>(arena.Take(bytes));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 8, 0u) << bytes;
    std::memset(at, int(bytes & 0xFF), bytes);
    pieces.push_back({at, bytes});
  }
  for (const Piece &piece : pieces)
    EXPECT_EQ(std::string(piece.at, piece.bytes), std::string(piece.bytes, char(piece.bytes & 0xFF)))
        << "no piece overlaps another";
  EXPECT_GE(arena.HeldBytes(), size_t(1 << 19) + 300000);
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
