// The virtual disc's allocation: the image allocator's rules over the
// disc's own range, absolute sector numbers, and a length that follows the
// last used extent.
#include "engine/writer/Torvekcdmemmgr.h"

#include <gtest/gtest.h>

#include "engine/image/iso_error.h"
#include "support/scratch_dir.h"

namespace {

// dir is declared before mem and members are built in that order, so the directory exists when mem
// is constructed with its path and outlives it.
struct Disc {
  explicit Disc(uint32_t first, uint32_t end = OrvekCDMemMgr::kDiscEndSector)
      : mem(2048, dir.path().c_str(), first, end) {}
  testsupport::ScratchDir dir;
  OrvekCDMemMgr mem;
};

// With first 0 every sector up to kDiscEndSector is free. Nothing is used, so a read returns 0
// bytes, another file cannot be opened, a write is refused and GetEndSector writes 0.
TEST(CdMemAlloc, NewDiscIsEmptyAndReadsNothing) {
  Disc d(0);
  EXPECT_EQ(d.mem.Length, 0u);
  EXPECT_EQ(d.mem.GetFreeSectors(), OrvekCDMemMgr::kDiscEndSector);
  EXPECT_EQ(d.mem.GetUsedSectors(), 0u);
  char byte = 1;
  EXPECT_EQ(d.mem.Read(&byte, 1), 0u);
  EXPECT_TRUE(d.mem.IsOpen());
  EXPECT_FALSE(d.mem.Open("/etc/hostname", "rb"));
  EXPECT_EQ(d.mem.Write("x", 1), 0u);
  uint32_t end = 99;
  EXPECT_EQ(d.mem.GetEndSector(&end), 0);
  EXPECT_EQ(end, 0u);
}

// Sectors are absolute: 10000 are free between 30000 and 40000, the first allocation starts at
// 30000, and Length counts from sector 0, 30016 × 2048.
TEST(CdMemAlloc, SectorsAreAbsoluteAfterEarlierSessions) {
  Disc d(30000, 40000);
  EXPECT_EQ(d.mem.AfterEarlierSessions, 1);
  EXPECT_EQ(d.mem.GetFreeSectors(), 10000u);
  _CD_SECTOR_EXTENT *e = nullptr;
  uint32_t start = 0;
  ASSERT_EQ(d.mem.Allocate(&e, &start, 16), 0);
  EXPECT_EQ(start, 30000u);
  EXPECT_EQ(e->Start, 30000u);
  EXPECT_EQ(d.mem.Length, 30016ull * 2048);
  uint32_t end = 0;
  d.mem.GetEndSector(&end);
  EXPECT_EQ(end, 30016u);

  // Sector 29999 is before the range whatever the last flag says, and a refused call leaves the
  // extent pointer null.
  EXPECT_EQ(d.mem.AllocateAt(&e, 29999, 1, true), ISO_ERR_NO_SPACE);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(d.mem.AllocateAt(&e, 29999, 1, false), ISO_ERR_NO_SPACE);
  EXPECT_EQ(d.mem.AllocateAt(&e, 40000, 1, false), ISO_ERR_NO_SPACE);
  ASSERT_EQ(d.mem.AllocateAt(&e, 39990, 20, false), 0); // cut at the end
  EXPECT_EQ(e->Start, 39990u);
  EXPECT_EQ(e->Length, 10u);
  // From 39000, 1001 sectors would pass 40000 and cross the extent at 39990; with the flag true
  // nothing is cut.
  EXPECT_EQ(d.mem.AllocateAt(&e, 39000, 1001, true), ISO_ERR_NO_SPACE);
}

TEST(CdMemAlloc, FixedPlaceOnUsedExtentSharesItWhole) {
  Disc d(0);
  _CD_SECTOR_EXTENT *a = nullptr, *b = nullptr;
  // With the last flag true, a place on a used extent is refused. With it false the caller gets
  // the whole existing extent, 100 to 109, and its run counts two references.
  ASSERT_EQ(d.mem.AllocateAt(&a, 100, 10, true), 0);
  EXPECT_EQ(d.mem.AllocateAt(&b, 105, 2, true), ISO_ERR_NO_SPACE);
  ASSERT_EQ(d.mem.AllocateAt(&b, 105, 2, false), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Run->References, 2u);
  // Each release drops one reference, and the extent and Length stay until the last one.
  EXPECT_EQ(d.mem.Release(a), ISO_ERR_EXTENT_BUSY);
  EXPECT_EQ(d.mem.Length, 110ull * 2048);
  EXPECT_EQ(d.mem.Release(a), 0);
  EXPECT_EQ(d.mem.Length, 0u);
  EXPECT_EQ(d.mem.GetUsedSectors(), 0u);
  EXPECT_EQ(d.mem.Release(nullptr), ISO_ERR_FAILED);
}

TEST(CdMemAlloc, LengthFollowsLastUsedExtent) {
  Disc d(0);
  _CD_SECTOR_EXTENT *low = nullptr, *high = nullptr;
  ASSERT_EQ(d.mem.AllocateAt(&low, 0, 20, true), 0);
  // Length is the end of the highest used extent, 55 sectors, and falls back to 20 when that
  // extent goes.
  ASSERT_EQ(d.mem.AllocateAt(&high, 50, 5, true), 0);
  EXPECT_EQ(d.mem.Length, 55ull * 2048);
  ASSERT_EQ(d.mem.Release(high), 0);
  EXPECT_EQ(d.mem.Length, 20ull * 2048);
  EXPECT_EQ(d.mem.FindExtent(10), low);
  EXPECT_EQ(d.mem.FindExtent(30), nullptr);
}

TEST(CdMemAlloc, BestFitPrefersTheSmallestGapOverTheOpenTail) {
  Disc d(0, 1000);
  _CD_SECTOR_EXTENT *e[5] = {};
  // used 0-9, gap 10-29 (20), used 30-39, gap 40-44 (5), used 45-49, tail 50-999
  ASSERT_EQ(d.mem.AllocateAt(&e[0], 0, 10, true), 0);
  ASSERT_EQ(d.mem.AllocateAt(&e[1], 30, 10, true), 0);
  ASSERT_EQ(d.mem.AllocateAt(&e[2], 45, 5, true), 0);
  uint32_t start = 0;
  // Best fit sends 4 sectors to the 5-sector gap at 40, not to the 20-sector gap or the tail.
  ASSERT_EQ(d.mem.Allocate(&e[3], &start, 4), 0);
  EXPECT_EQ(start, 40u);
  // 2049 bytes round up to 2 sectors. The gap at 40 has only 1 left, so they land at 10.
  ASSERT_EQ(d.mem.AllocateBytes(&e[4], &start, 2049), 0);
  EXPECT_EQ(e[4]->Length, 2u);
  EXPECT_EQ(start, 10u);
  // Zero sectors or bytes, and 2000 sectors in a 1000-sector range, are refused.
  EXPECT_EQ(d.mem.Allocate(nullptr, &start, 0), ISO_ERR_NO_SPACE);
  EXPECT_EQ(d.mem.AllocateBytes(nullptr, &start, 0), ISO_ERR_NO_SPACE);
  EXPECT_EQ(d.mem.Allocate(nullptr, &start, 2000), ISO_ERR_NO_SPACE);
}

TEST(CdMemAlloc, ResetForgetsEverythingButTheRange) {
  Disc d(100, 200);
  _CD_SECTOR_EXTENT *e = nullptr;
  ASSERT_EQ(d.mem.Allocate(&e, nullptr, 3), 0);
  d.mem.OverwriteMode = 1;
  d.mem.DescriptorSectors = 3;
  // A fixed block comes back as a 2048-byte row that starts zeroed; only its last byte is checked
  // here.
  uint8_t *row = d.mem.AddFixedBlock(256, 1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row[2047], 0);
  EXPECT_EQ(d.mem.FixedBlocks.GetCount(), 1);
  // Reset clears the modes, the fixed blocks and every extent. All 100 sectors are free again and
  // the disc stays after earlier sessions.
  d.mem.Reset();
  EXPECT_EQ(d.mem.OverwriteMode, 0);
  EXPECT_EQ(d.mem.DescriptorSectors, 0u);
  EXPECT_EQ(d.mem.FixedBlocks.GetCount(), 0);
  EXPECT_EQ(d.mem.Length, 0u);
  EXPECT_EQ(d.mem.GetFreeSectors(), 100u);
  EXPECT_EQ(d.mem.AfterEarlierSessions, 1);
}

TEST(CdMemAlloc, EmptyRangeRefusesEverything) {
  // A range whose first sector equals its end holds nothing.
  Disc d(500, 500);
  EXPECT_EQ(d.mem.Allocate(nullptr, nullptr, 1), ISO_ERR_NO_SPACE);
  EXPECT_EQ(d.mem.AllocateAt(nullptr, 500, 1, false), ISO_ERR_NO_SPACE);
}

} // namespace
