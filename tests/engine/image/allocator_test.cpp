// The allocator is checked against a plain model: a map of used runs with
// their reference counts, free space being whatever lies between them. After
// every step the allocator's records must tile the address space exactly as
// the model says, with both lists ordered and free runs merged.
#include "engine/image/Torvekisomemmgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "engine/image/iso_error.h"

namespace {

// A run of sectors given by its first sector and its length, used both for holes to carve and for
// free runs the model derives.
struct Span {
  uint32_t start, length;
};

// Structure of the records, both lists and the counts.
::testing::AssertionResult Consistent(OrvekISOMemMgr &m) {
  // Walks every record in address order: each must start where the one before ended, be non-empty
  // and link back to it. The sums are 64-bit so that a capacity of UINT32_MAX cannot wrap them.
  const uint64_t capacity = m.GetCapacity();
  uint64_t expect_start = 0, used = 0, free = 0;
  size_t used_records = 0, free_records = 0;
  const _SECTOR_EXTENT *prev = nullptr;
  for (const _SECTOR_EXTENT *e = m.FirstExtent(); e; prev = e, e = e->Next) {
    if (e->Previous != prev)
      return ::testing::AssertionFailure() << "broken back link at " << e->Start;
    if (e->Start != expect_start || e->Length == 0)
      return ::testing::AssertionFailure()
             << "gap or overlap at " << expect_start << " (record " << e->Start << "+" << e->Length << ")";
    // InUse must be 0 or 1; a used record holds at least one reference and a free record holds
    // none.
    if (e->InUse > 1 || (e->InUse ? e->References == 0 : e->References != 0))
      return ::testing::AssertionFailure() << "bad state at " << e->Start;
    // Two free records side by side mean a release or split left runs that should have been
    // merged.
    if (!e->InUse && prev && !prev->InUse)
      return ::testing::AssertionFailure() << "unmerged free neighbours at " << e->Start;
    expect_start += e->Length;
    (e->InUse ? used : free) += e->Length;
    ++(e->InUse ? used_records : free_records);
  }
  // The records must end exactly at the capacity, so together they cover every sector from 0 up to
  // it once.
  if (expect_start != capacity)
    return ::testing::AssertionFailure() << "records end at " << expect_start << ", capacity " << capacity;
  if (used != m.GetUsedSectors() || free != m.GetFreeSectors() || used + free != capacity)
    return ::testing::AssertionFailure() << "counts " << m.GetUsedSectors() << "/" << m.GetFreeSectors() << ", records "
                                         << used << "/" << free;
  // These lambdas let one loop walk either the used or the free list by that list's own links.
  auto next_of = [](const _SECTOR_EXTENT *e, bool used_list) { return used_list ? e->NextUsed : e->NextFree; };
  auto prev_of = [](const _SECTOR_EXTENT *e, bool used_list) { return used_list ? e->PreviousUsed : e->PreviousFree; };
  for (bool used_list : {true, false}) {
    size_t n = 0;
    const _SECTOR_EXTENT *before = nullptr;
    for (const _SECTOR_EXTENT *e = used_list ? m.FirstUsed() : m.FirstFree(); e;
         before = e, e = next_of(e, used_list)) {
      // A list may hold only records of its own state, with matching back links, and must strictly
      // ascend by start.
      if (e->InUse != uint32_t(used_list) || prev_of(e, used_list) != before || (before && before->Start >= e->Start))
        return ::testing::AssertionFailure() << (used_list ? "used" : "free") << " list broken at " << e->Start;
      ++n;
    }
    // Equal counts with the address walk prove that no record of that state is missing from its
    // list.
    if (n != (used_list ? used_records : free_records))
      return ::testing::AssertionFailure() << (used_list ? "used" : "free") << " list misses records";
  }
  // Seeded with an arbitrary value, so a call that writes nothing is likely to show up as a
  // mismatch.
  uint32_t end = 12345;
  m.GetEndSector(&end);
  uint32_t want_end = 0;
  // The used list ascends, so the last assignment gives the end of the highest used run; with
  // nothing used the expected end stays 0.
  for (const _SECTOR_EXTENT *e = m.FirstUsed(); e; e = e->NextUsed)
    want_end = e->Start + e->Length;
  if (end != want_end)
    return ::testing::AssertionFailure() << "end sector " << end << ", want " << want_end;
  return ::testing::AssertionSuccess();
}

// What the allocator should hold: used runs by start, with their holders.
struct Model {
  // The length and reference count of a used run, plus the record the allocator returned for it,
  // so identity can be checked and the record released later.
  struct Held {
    uint32_t length, references;
    _SECTOR_EXTENT *extent;
  };
  uint32_t capacity;
  std::map<uint32_t, Held> used;

  // Free space is whatever lies between used runs. With capacity 10 and one used run 2+3, this
  // yields 0+2 and 5+5. The cursor is 64-bit because a start plus a length can reach 2^32.
  std::vector<Span> FreeRuns() const {
    std::vector<Span> runs;
    uint64_t at = 0;
    for (const auto &[start, held] : used) {
      if (start > at)
        runs.push_back({uint32_t(at), uint32_t(start - at)});
      at = uint64_t(start) + held.length;
    }
    if (at < capacity)
      runs.push_back({uint32_t(at), uint32_t(capacity - at)});
    return runs;
  }
  // Capacity minus the lengths of all used runs.
  uint64_t FreeSectors() const {
    uint64_t n = capacity;
    for (const auto &[start, held] : used)
      n -= held.length;
    return n;
  }
  // Best fit written from the rule: an exact run at once, else least excess
  // (lower on a tie), the run reaching the capacity only as a last resort.
  std::optional<uint32_t> BestFit(uint32_t n) const {
    // best keeps the gap with the least excess, and strict < keeps the lower one on a tie, since
    // runs ascend. tail is the run reaching the capacity. An exact length returns at once, even
    // for the tail. For holes 100+5 and 200+8 below a tail 300+700 and n 6, 200 wins with an
    // excess of 2.
    std::optional<Span> best, tail;
    for (const Span &r : FreeRuns()) {
      if (r.length == n)
        return r.start;
      if (r.length < n)
        continue;
      if (uint64_t(r.start) + r.length == capacity)
        tail = r;
      else if (!best || r.length < best->length)
        best = r;
    }
    if (best)
      return best->start;
    if (tail)
      return tail->start;
    return std::nullopt;
  }
  // upper_bound finds the first run starting above the sector, so the one before it is the last
  // run starting at or below it. With a run 100+50, sector 120 gives offset 20, which is held;
  // sector 150 gives 50, which is not.
  const Held *HolderOf(uint32_t sector) const {
    auto it = used.upper_bound(sector);
    if (it == used.begin())
      return nullptr;
    --it;
    return sector - it->first < it->second.length ? &it->second : nullptr;
  }
};

::testing::AssertionResult Matches(OrvekISOMemMgr &m, const Model &model) {
  // After the structure check, the used list and the model map are walked together. Both ascend by
  // start, so they must agree pair by pair, down to the record pointer.
  if (auto ok = Consistent(m); !ok)
    return ok;
  auto it = model.used.begin();
  for (const _SECTOR_EXTENT *e = m.FirstUsed(); e; e = e->NextUsed, ++it) {
    if (it == model.used.end())
      return ::testing::AssertionFailure() << "unexpected used run at " << e->Start;
    if (e->Start != it->first || e->Length != it->second.length || e->References != it->second.references ||
        e != it->second.extent)
      return ::testing::AssertionFailure()
             << "used run " << e->Start << "+" << e->Length << " x" << e->References << ", model " << it->first << "+"
             << it->second.length << " x" << it->second.references;
  }
  // A model entry left over means the allocator lost a used run.
  if (it != model.used.end())
    return ::testing::AssertionFailure() << "missing used run at " << it->first;
  return ::testing::AssertionSuccess();
}

// Makes the given holes free and everything else below `used_end` used.
void Carve(OrvekISOMemMgr &m, uint32_t used_end, const std::vector<Span> &holes) {
  // Holes must ascend, must not overlap and must lie below used_end. For used_end 300 and holes
  // 100+5 and 200+8, the runs 0+100, 105+95 and 208+92 end up used, and 100+5, 200+8 and the tail
  // 300+ free. The ASSERTs return only from this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  uint32_t at = 0;
  std::vector<_SECTOR_EXTENT *> hole_extents;
  _SECTOR_EXTENT *e = nullptr;
  for (const Span &h : holes) {
    if (h.start > at) {
      ASSERT_EQ(m.AllocateAt(&e, at, h.start - at, true), ISO_ERR_SUCCESS);
    }
    ASSERT_EQ(m.AllocateAt(&e, h.start, h.length, true), ISO_ERR_SUCCESS);
    hole_extents.push_back(e);
    at = h.start + h.length;
  }
  if (used_end > at) {
    ASSERT_EQ(m.AllocateAt(&e, at, used_end - at, true), ISO_ERR_SUCCESS);
  }
  // Holes are released only after every filler is taken, so each has used neighbours and stays a
  // separate free record.
  for (_SECTOR_EXTENT *h : hole_extents)
    ASSERT_EQ(m.Release(h), ISO_ERR_SUCCESS);
  ASSERT_TRUE(Consistent(m));
}

TEST(Allocator, FreshAllocatorHandsOutRunsFromTheStart) {
  OrvekISOMemMgr m(nullptr, 1000);
  _SECTOR_EXTENT *e = nullptr;
  uint32_t start = 99, end = 99;
  EXPECT_EQ(m.GetEndSector(&end), ISO_ERR_SUCCESS);
  EXPECT_EQ(end, 0u);
  // On a fresh allocator the only free run is the tail, so allocations come from sector 0 upwards.
  ASSERT_EQ(m.Allocate(&e, &start, 10), ISO_ERR_SUCCESS);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(e->Length, 10u);
  EXPECT_EQ(e->References, 1u);
  ASSERT_EQ(m.Allocate(&e, &start, 10), ISO_ERR_SUCCESS);
  EXPECT_EQ(start, 10u);
  m.GetEndSector(&end);
  EXPECT_EQ(end, 20u);
  EXPECT_EQ(m.GetUsedSectors(), 20u);
  EXPECT_EQ(m.GetFreeSectors(), 980u);
  EXPECT_TRUE(Consistent(m));
}

TEST(Allocator, BestFitFollowsTheTieRules) {
  struct Case {
    const char *name;
    uint32_t capacity, used_end;
    std::vector<Span> holes;
    uint32_t n;
    int result;
    uint32_t start;
  };
  // In "gap before a tighter tail" the tail 300+10 has less excess than the gap 100+50, yet the
  // gap wins because the tail is the last resort. In "exact tail at once" the tail 300+5 fits
  // exactly and is taken. Zero sectors and more than all free sectors both fail.
  const Case cases[] = {
      {"exact gap", 1000, 300, {{100, 5}, {200, 8}}, 5, ISO_ERR_SUCCESS, 100},
      {"least excess", 1000, 300, {{100, 5}, {200, 8}}, 6, ISO_ERR_SUCCESS, 200},
      {"tail when no gap fits", 1000, 300, {{100, 5}, {200, 8}}, 9, ISO_ERR_SUCCESS, 300},
      {"later exact beats earlier longer", 1000, 300, {{100, 7}, {200, 5}}, 5, ISO_ERR_SUCCESS, 200},
      {"equal excess keeps the lower", 1000, 300, {{100, 7}, {200, 7}}, 5, ISO_ERR_SUCCESS, 100},
      {"smaller excess later", 1000, 300, {{100, 9}, {200, 7}}, 5, ISO_ERR_SUCCESS, 200},
      {"gap before a tighter tail", 310, 300, {{100, 50}}, 5, ISO_ERR_SUCCESS, 100},
      {"exact tail at once", 305, 300, {{100, 9}}, 5, ISO_ERR_SUCCESS, 300},
      {"no tail, nothing long enough", 300, 300, {{100, 5}, {200, 5}}, 6, ISO_ERR_NO_SPACE, 0},
      {"more than all free sectors", 300, 300, {{100, 5}}, 6, ISO_ERR_NO_SPACE, 0},
      {"zero sectors", 1000, 300, {{100, 5}}, 0, ISO_ERR_NO_SPACE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OrvekISOMemMgr m(nullptr, c.capacity);
    ASSERT_NO_FATAL_FAILURE(Carve(m, c.used_end, c.holes));
    // The out-parameters are seeded with values no success would give, so failure must write
    // nullptr into e and leave start untouched.
    _SECTOR_EXTENT *e = reinterpret_cast<_SECTOR_EXTENT *>(1);
    uint32_t start = 4242;
    ASSERT_EQ(m.Allocate(&e, &start, c.n), c.result);
    if (c.result == ISO_ERR_SUCCESS) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(e->Start, c.start);
      EXPECT_EQ(e->Length, c.n);
    } else {
      EXPECT_EQ(e, nullptr);
      EXPECT_EQ(start, 4242u);
    }
    EXPECT_TRUE(Consistent(m));
  }
}

TEST(Allocator, SplitLeavesTheRestOfTheGapFree) {
  OrvekISOMemMgr m(nullptr, 1000);
  ASSERT_NO_FATAL_FAILURE(Carve(m, 300, {{100, 5}, {200, 8}}));
  _SECTOR_EXTENT *e = nullptr;
  uint32_t start = 0;
  // Six sectors best fit into 200+8, so the 2 left over, 206+2, must stay behind as a separate
  // free record.
  ASSERT_EQ(m.Allocate(&e, &start, 6), ISO_ERR_SUCCESS);
  ASSERT_EQ(start, 200u);
  ASSERT_NE(e->Next, nullptr);
  EXPECT_EQ(e->Next->Start, 206u);
  EXPECT_EQ(e->Next->Length, 2u);
  EXPECT_EQ(e->Next->InUse, 0u);
}

TEST(Allocator, AllocateAtCutsToTheFreeRunUnlessExact) {
  OrvekISOMemMgr m(nullptr, 2000);
  // Carving leaves the single free run 1000+10 between used runs. An exact request for 20 fails,
  // while a non-exact one is cut to the 10 that are free.
  ASSERT_NO_FATAL_FAILURE(Carve(m, 1020, {{1000, 10}}));
  _SECTOR_EXTENT *e = nullptr;
  EXPECT_EQ(m.AllocateAt(&e, 1000, 20, true), ISO_ERR_NO_SPACE);
  EXPECT_EQ(e, nullptr);
  ASSERT_EQ(m.AllocateAt(&e, 1000, 20, false), ISO_ERR_SUCCESS);
  EXPECT_EQ(e->Start, 1000u);
  EXPECT_EQ(e->Length, 10u);
  EXPECT_TRUE(Consistent(m));
}

TEST(Allocator, AllocateAtInsideAFreeRunSplitsBothSides) {
  OrvekISOMemMgr m(nullptr, 100);
  _SECTOR_EXTENT *e = nullptr;
  // The only free run 0+100 splits into 0+40 free, 40+10 used and 50+50 free.
  ASSERT_EQ(m.AllocateAt(&e, 40, 10, true), ISO_ERR_SUCCESS);
  EXPECT_EQ(e->Start, 40u);
  EXPECT_EQ(e->Length, 10u);
  ASSERT_TRUE(Consistent(m));
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  m.ForEachExtent([&](const _SECTOR_EXTENT &x) { runs.push_back({x.Start, x.InUse}); });
  EXPECT_EQ(runs, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {40, 1}, {50, 0}}));
}

TEST(Allocator, AllocateAtInAUsedRunSharesTheWholeRun) {
  OrvekISOMemMgr m(nullptr, 1000);
  _SECTOR_EXTENT *first = nullptr, *shared = nullptr;
  // A start inside a used run fails when exact. When not exact, it returns that whole run with one
  // more reference, whatever length was asked, and the used total is unchanged.
  ASSERT_EQ(m.AllocateAt(&first, 100, 50, true), ISO_ERR_SUCCESS);
  EXPECT_EQ(m.AllocateAt(&shared, 120, 5, true), ISO_ERR_NO_SPACE);
  ASSERT_EQ(m.AllocateAt(&shared, 120, 500, false), ISO_ERR_SUCCESS);
  EXPECT_EQ(shared, first);
  EXPECT_EQ(shared->Start, 100u);
  EXPECT_EQ(shared->Length, 50u);
  EXPECT_EQ(shared->References, 2u);
  EXPECT_EQ(m.GetUsedSectors(), 50u);

  // A release while other references remain only drops one and reports busy. The last release
  // frees the run and merges it back into the single 1000-sector record.
  EXPECT_EQ(m.Release(shared), ISO_ERR_EXTENT_BUSY);
  EXPECT_EQ(first->InUse, 1u);
  EXPECT_EQ(first->References, 1u);
  EXPECT_EQ(m.GetUsedSectors(), 50u);
  EXPECT_TRUE(Consistent(m));
  EXPECT_EQ(m.Release(first), ISO_ERR_SUCCESS);
  EXPECT_EQ(m.GetUsedSectors(), 0u);
  EXPECT_EQ(m.FirstExtent()->Length, 1000u);
  EXPECT_TRUE(Consistent(m));
}

// Loading a tree takes sectors in two places by turns (entries in one area,
// their data in another); the lookups must land exactly whichever hinted run
// they start from, also when that run was taken whole or merged away since.
TEST(Allocator, LookupsTakenByTurnsInTwoAreasLandExactly) {
  // The low area gets used sectors at every even start below 600, leaving one-sector free gaps at
  // the odd ones; sector 599 starts the free tail instead.
  OrvekISOMemMgr m(nullptr, 4000);
  _SECTOR_EXTENT *e = nullptr;
  std::vector<_SECTOR_EXTENT *> low;
  for (uint32_t s = 0; s < 600; s += 2) { // one-sector gaps between them
    ASSERT_EQ(m.AllocateAt(&e, s, 1, true), ISO_ERR_SUCCESS);
    low.push_back(e);
  }
  // Gaps filled from both ends towards the middle, each taking a free run
  // whole, by turns with runs of the high area.
  uint32_t high = 3000;
  for (uint32_t i = 0; i < 150; ++i) {
    SCOPED_TRACE(::testing::Message() << "turn " << i);
    // Turns alternate between ends: i 0, 1, 2, 3 give gaps 1, 599, 3, 597.
    const uint32_t gap = i % 2 == 0 ? 1 + i : 600 - i; // 1, 599, 3, 597, ...
    ASSERT_EQ(m.AllocateAt(&e, gap, 1, true), ISO_ERR_SUCCESS);
    EXPECT_EQ(e->Start, gap);
    EXPECT_EQ(e->Length, 1u);
    low.push_back(e);
    ASSERT_EQ(m.AllocateAt(&e, high, 3, true), ISO_ERR_SUCCESS);
    EXPECT_EQ(e->Start, high);
    EXPECT_EQ(e->Length, 3u);
    // High runs advance by 3, then 4, so every other turn leaves a one-sector free gap in the high
    // area.
    high += 3 + i % 2;
    ASSERT_TRUE(Consistent(m));
  }
  // Releases merge free runs (deleting records a hint may point at), still
  // by turns with lookups in the high area, shared or taken.
  for (size_t i = 0; i < low.size(); i += 3) {
    SCOPED_TRACE(::testing::Message() << "release " << i);
    ASSERT_EQ(m.Release(low[i]), ISO_ERR_SUCCESS);
    // Not exact, so the sector lands either in a used high run, which is shared, or in a free one,
    // which is taken from there. Either way the run returned must contain it.
    const int rc = m.AllocateAt(&e, 3000 + uint32_t(i), 1, false);
    ASSERT_EQ(rc, ISO_ERR_SUCCESS);
    EXPECT_LE(e->Start, 3000 + uint32_t(i));
    EXPECT_GT(uint64_t(e->Start) + e->Length, 3000 + uint64_t(i));
    ASSERT_TRUE(Consistent(m));
  }
}

TEST(Allocator, AllocateAtOutsideEveryRunFails) {
  OrvekISOMemMgr m(nullptr, 100);
  _SECTOR_EXTENT *e = nullptr;
  // Sector 100 equals the capacity and so lies outside. Zero sectors fail, and so do 101 sectors,
  // more than there are free.
  EXPECT_EQ(m.AllocateAt(&e, 100, 1, false), ISO_ERR_NO_SPACE);
  EXPECT_EQ(m.AllocateAt(&e, 0xFFFFFFFFu, 1, false), ISO_ERR_NO_SPACE);
  EXPECT_EQ(m.AllocateAt(&e, 0, 0, false), ISO_ERR_NO_SPACE);
  EXPECT_EQ(m.AllocateAt(&e, 0, 101, false), ISO_ERR_NO_SPACE);
  EXPECT_TRUE(Consistent(m));
}

TEST(Allocator, RunsNearThe32BitLimitDoNotWrap) {
  // At capacity UINT32_MAX, 0x100 sectors from 0xFFFFFFF0 would pass the end. Exact fails, and not
  // exact cuts it to 0xF sectors ending at the capacity.
  const uint32_t capacity = std::numeric_limits<uint32_t>::max();
  OrvekISOMemMgr m(nullptr, capacity);
  _SECTOR_EXTENT *e = nullptr;
  EXPECT_EQ(m.AllocateAt(&e, 0xFFFFFFF0u, 0x100, true), ISO_ERR_NO_SPACE);
  ASSERT_EQ(m.AllocateAt(&e, 0xFFFFFFF0u, 0x100, false), ISO_ERR_SUCCESS);
  EXPECT_EQ(e->Length, 0xFu);
  uint32_t end = 0;
  m.GetEndSector(&end);
  EXPECT_EQ(end, capacity);
  EXPECT_TRUE(Consistent(m));
  EXPECT_EQ(m.Release(e), ISO_ERR_SUCCESS);
  EXPECT_EQ(m.GetFreeSectors(), capacity);
}

TEST(Allocator, ByteCountsRoundUpToWholeSectors) {
  struct Case {
    uint64_t bytes;
    int result;
    uint32_t sectors;
  };
  // Sectors are 2048 bytes and counts round up, so 2049 bytes take 2. 2^44 bytes is 2^33 sectors,
  // and ~0 is even larger; both must fail rather than wrap to something small.
  const Case cases[] = {
      {0, ISO_ERR_NO_SPACE, 0},
      {1, ISO_ERR_SUCCESS, 1},
      {2048, ISO_ERR_SUCCESS, 1},
      {2049, ISO_ERR_SUCCESS, 2},
      {2048 * 7, ISO_ERR_SUCCESS, 7},
      {uint64_t(1) << 44, ISO_ERR_NO_SPACE, 0},
      {~uint64_t(0), ISO_ERR_NO_SPACE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    OrvekISOMemMgr m(nullptr, 1000);
    _SECTOR_EXTENT *e = nullptr;
    uint32_t start = 0;
    ASSERT_EQ(m.AllocateBytes(&e, &start, c.bytes), c.result);
    if (c.result == ISO_ERR_SUCCESS) {
      EXPECT_EQ(e->Length, c.sectors);
    }
    // Reset gives back all 1000 sectors, so the byte-based AllocateAt sees the same space as the
    // first call.
    m.Reset();
    ASSERT_EQ(m.AllocateAtBytes(&e, 500, c.bytes), c.result);
    if (c.result == ISO_ERR_SUCCESS) {
      EXPECT_EQ(e->Start, 500u);
      EXPECT_EQ(e->Length, c.sectors);
    }
  }
}

TEST(Allocator, ReleaseMergesWithFreeNeighboursOnBothSides) {
  OrvekISOMemMgr m(nullptr, 100);
  _SECTOR_EXTENT *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  ASSERT_EQ(m.AllocateAt(&a, 0, 10, true), ISO_ERR_SUCCESS);
  ASSERT_EQ(m.AllocateAt(&b, 10, 10, true), ISO_ERR_SUCCESS);
  ASSERT_EQ(m.AllocateAt(&c, 20, 10, true), ISO_ERR_SUCCESS);
  ASSERT_EQ(m.AllocateAt(&d, 30, 70, true), ISO_ERR_SUCCESS);
  // Freeing a and c first leaves b between two free runs; releasing b must fold all three into one
  // record 0+30 followed by d.
  ASSERT_EQ(m.Release(a), ISO_ERR_SUCCESS);
  ASSERT_EQ(m.Release(c), ISO_ERR_SUCCESS);
  ASSERT_TRUE(Consistent(m));
  ASSERT_EQ(m.Release(b), ISO_ERR_SUCCESS);
  ASSERT_TRUE(Consistent(m));
  const _SECTOR_EXTENT *merged = m.FirstExtent();
  EXPECT_EQ(merged->Start, 0u);
  EXPECT_EQ(merged->Length, 30u);
  EXPECT_EQ(merged->InUse, 0u);
  EXPECT_EQ(merged->Next, d);
  EXPECT_EQ(m.FirstFree(), merged);
  EXPECT_EQ(m.GetUsedSectors() + m.GetFreeSectors(), 100u);
}

TEST(Allocator, ReleaseOfAFreeRunOrNullFails) {
  OrvekISOMemMgr m(nullptr, 100);
  _SECTOR_EXTENT *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(m.AllocateAt(&a, 0, 10, true), ISO_ERR_SUCCESS);
  ASSERT_EQ(m.AllocateAt(&b, 10, 10, true), ISO_ERR_SUCCESS);
  ASSERT_EQ(m.AllocateAt(&c, 20, 80, true), ISO_ERR_SUCCESS);
  // b's neighbours are used, so its record survives the release unmerged.
  ASSERT_EQ(m.Release(b), ISO_ERR_SUCCESS);
  // The second release meets a free record and fails rather than freeing it twice.
  EXPECT_EQ(m.Release(b), ISO_ERR_FAILED);
  EXPECT_EQ(m.Release(nullptr), ISO_ERR_FAILED);
  EXPECT_TRUE(Consistent(m));
}

// An allocator without records: nothing can be had anywhere.
void ExpectNothingToAllocate(OrvekISOMemMgr &m) {
  _SECTOR_EXTENT *e = nullptr;
  uint32_t start = 0, end = 1;
  EXPECT_EQ(m.FirstExtent(), nullptr);
  EXPECT_EQ(m.GetUsedSectors(), 0u);
  EXPECT_EQ(m.GetFreeSectors(), 0u);
  EXPECT_EQ(m.Allocate(&e, &start, 1), ISO_ERR_NO_SPACE);
  for (uint32_t at : {0u, 55u})
    EXPECT_EQ(m.AllocateAt(&e, at, 1, false), ISO_ERR_NO_SPACE);
  m.GetEndSector(&end);
  EXPECT_EQ(end, 0u);
}

TEST(Allocator, FreeAllLeavesNothingToAllocateUntilReset) {
  OrvekISOMemMgr m(nullptr, 100);
  _SECTOR_EXTENT *e = nullptr;
  uint32_t start = 0;
  ASSERT_EQ(m.Allocate(&e, &start, 10), ISO_ERR_SUCCESS);
  ASSERT_EQ(m.AllocateAt(&e, 50, 10, true), ISO_ERR_SUCCESS);
  // FreeAll leaves no records at all, unlike Reset, which brings back the full capacity as free.
  m.FreeAll();
  ExpectNothingToAllocate(m);
  m.Reset();
  EXPECT_EQ(m.GetFreeSectors(), 100u);
  ASSERT_EQ(m.AllocateAt(&e, 55, 1, true), ISO_ERR_SUCCESS);
  EXPECT_TRUE(Consistent(m));
}

TEST(Allocator, EmptyAddressSpaceRefusesEverything) {
  OrvekISOMemMgr m(nullptr, 0);
  ExpectNothingToAllocate(m);
  EXPECT_TRUE(Consistent(m));
}

// Thousands of random steps against the model, checked after each one.
void RunModelTest(uint32_t capacity, uint32_t seed, int steps) {
  SCOPED_TRACE(::testing::Message() << "capacity " << capacity << " seed " << seed);
  // A fixed seed makes every failure reproducible, with capacity, seed and step in the trace.
  std::mt19937 rng(seed);
  auto uniform = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
  OrvekISOMemMgr m(nullptr, capacity);
  Model model{capacity, {}};
  // Small sizes mostly, so gaps of every length and exact fits are common.
  auto some_count = [&]() -> uint32_t {
    // One time in ten the count is zero and one in ten it may exceed the capacity; otherwise it is
    // 1 to 6, so exact fits and small gaps are common.
    switch (uniform(0, 9)) {
    case 0: return 0;
    case 1: return uniform(1, capacity + 2);
    default: return uniform(1, 6);
    }
  };
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE(::testing::Message() << "step " << step);
    // About 35% Allocate, 30% AllocateAt, 34% Release and 1% Reset.
    const uint32_t action = uniform(0, 99);
    _SECTOR_EXTENT *e = nullptr;
    if (action < 35) {
      uint32_t n = some_count(), start = 0;
      std::optional<uint32_t> want;
      // The model expects failure for zero or more than all free sectors. Otherwise it expects its
      // best fit, which can still be empty when free space is too fragmented.
      if (n != 0 && n <= model.FreeSectors())
        want = model.BestFit(n);
      int rc = m.Allocate(&e, &start, n);
      ASSERT_EQ(rc, want ? ISO_ERR_SUCCESS : ISO_ERR_NO_SPACE) << "n " << n;
      if (want) {
        ASSERT_EQ(start, *want) << "best fit of " << n;
        model.used[start] = {n, 1, e};
      }
    } else if (action < 65) {
      // Starts reach up to capacity + 3, so out-of-range lookups occur.
      uint32_t start = uniform(0, capacity + 3), n = some_count();
      bool exact = uniform(0, 1) == 1;
      int want = ISO_ERR_NO_SPACE;
      std::optional<Span> taken;
      const Model::Held *held = start < capacity ? model.HolderOf(start) : nullptr;
      // From a free start the request fits up to the next used run; if it does not fit, exact
      // fails and not exact is cut there. With capacity 64, a used run 10+5 and a request for 9 at
      // 3, not exact, the result is 3+7. A start inside a used run succeeds only when not exact,
      // by sharing it.
      if (n != 0 && n <= model.FreeSectors() && start < capacity) {
        if (!held) {
          uint32_t free_end = capacity;
          auto above = model.used.upper_bound(start);
          if (above != model.used.end())
            free_end = above->first;
          if (uint64_t(start) + n <= free_end)
            taken = Span{start, n};
          else if (!exact)
            taken = Span{start, free_end - start};
          if (taken)
            want = ISO_ERR_SUCCESS;
        } else if (!exact) {
          want = ISO_ERR_SUCCESS;
        }
      }
      int rc = m.AllocateAt(&e, start, n, exact);
      ASSERT_EQ(rc, want) << "at " << start << " n " << n << " exact " << exact;
      if (rc == ISO_ERR_SUCCESS && taken) {
        ASSERT_EQ(e->Start, taken->start);
        ASSERT_EQ(e->Length, taken->length);
        // The run taken starts at the requested sector, so it is keyed by that start.
        model.used[start] = {taken->length, 1, e};
      } else if (rc == ISO_ERR_SUCCESS) {
        ASSERT_EQ(e, held->extent);
        // Sharing adds one reference to the run that already holds the sector.
        ++model.used[e->Start].references;
      }
    } else if (action < 99) {
      if (model.used.empty())
        continue;
      auto it = std::next(model.used.begin(), uniform(0, uint32_t(model.used.size() - 1)));
      // A run with other references left must answer busy and lose one; the last reference frees
      // it.
      int rc = m.Release(it->second.extent);
      if (it->second.references > 1) {
        ASSERT_EQ(rc, ISO_ERR_EXTENT_BUSY);
        --it->second.references;
      } else {
        ASSERT_EQ(rc, ISO_ERR_SUCCESS);
        model.used.erase(it);
      }
    } else {
      m.Reset();
      model.used.clear();
    }
    ASSERT_TRUE(Matches(m, model));
  }
}

TEST(Allocator, RandomStepsAgreeWithTheModel) {
  // Capacity 1 leaves a single sector, so nearly every request fails or shares.
  for (uint32_t seed : {1u, 2u, 3u})
    for (uint32_t capacity : {1u, 7u, 64u, 400u})
      RunModelTest(capacity, seed, 4000);
}

TEST(Allocator, ConcurrentReleasesKeepTheListsWhole) {
  constexpr uint32_t kCapacity = 200000;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 1500;
  OrvekISOMemMgr m(nullptr, kCapacity);
  std::mt19937 rng(42);
  std::vector<std::vector<_SECTOR_EXTENT *>> shares(kThreads);
  // At most 6000 runs of 8 sectors each, far below the shared run placed near the end, so every
  // allocation fits. The runs are dealt to random threads.
  for (int i = 0; i < kThreads * kPerThread; ++i) {
    _SECTOR_EXTENT *e = nullptr;
    uint32_t start = 0;
    ASSERT_EQ(m.Allocate(&e, &start, 1 + rng() % 8), ISO_ERR_SUCCESS);
    shares[rng() % kThreads].push_back(e);
  }
  // One run shared by every thread: each takes and drops a reference.
  _SECTOR_EXTENT *shared = nullptr;
  ASSERT_EQ(m.AllocateAt(&shared, kCapacity - 100, 50, true), ISO_ERR_SUCCESS);
  for (auto &share : shares)
    std::shuffle(share.begin(), share.end(), rng);

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (_SECTOR_EXTENT *e : shares[t]) {
        _SECTOR_EXTENT *again = nullptr;
        // Each turn shares the run, releases one of the thread's own runs, then drops the shared
        // reference. Because the thread still holds its own share at that moment, the count is at
        // least 2, so busy is the only right answer.
        if (m.AllocateAt(&again, kCapacity - 80, 1, false) != ISO_ERR_SUCCESS || again != shared)
          ++failures;
        if (m.Release(e) != ISO_ERR_SUCCESS)
          ++failures;
        int rc = m.Release(shared);
        if (rc != ISO_ERR_EXTENT_BUSY)
          ++failures;
      }
    });
  // Meanwhile this thread keeps allocating and giving back.
  for (int i = 0; i < 2000; ++i) {
    _SECTOR_EXTENT *e = nullptr;
    uint32_t start = 0;
    // The main thread allocates and releases at the same time as the workers, exercising splits
    // and merges concurrently.
    if (m.Allocate(&e, &start, 1 + i % 5) != ISO_ERR_SUCCESS || m.Release(e) != ISO_ERR_SUCCESS)
      ++failures;
  }
  for (auto &th : threads)
    th.join();
  EXPECT_EQ(failures.load(), 0);
  // Once every thread is joined, only the first reference remains, and every other run has been
  // given back.
  EXPECT_EQ(shared->References, 1u);
  EXPECT_EQ(m.GetUsedSectors(), 50u);
  EXPECT_TRUE(Consistent(m));
  EXPECT_EQ(m.Release(shared), ISO_ERR_SUCCESS);
  // The last release must leave the whole capacity free.
  EXPECT_EQ(m.GetFreeSectors(), kCapacity);
}

} // namespace
