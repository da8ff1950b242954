#pragma once
// The sector allocator of one image: which sectors of its address space are
// used and which are free. Loading reserves the runs that on-disc records
// point to (several nodes may share one run, counted by reference); editing
// and saving take new runs by best fit and give them back, merging free
// neighbours so that free space never fragments needlessly.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/node_arena.h"
#include "platform/critical_section.h"
#include "platform/sector_geometry.h"

class OrvekISOControl;

// One run of consecutive sectors. Every run is in exactly one of the used and
// free lists; all runs together tile the address space in address order.
// Callers hold pointers to used runs only (free records may be merged away).
// Since a run is never in both lists at once, the links of the two share
// their storage: a used run's links are NextUsed and PreviousUsed, a free
// run's NextFree and PreviousFree. An opened image holds one record per
// file, so the record stays at 48 bytes.
struct _SECTOR_EXTENT {
  uint32_t Start = 0;             // first sector
  uint32_t Length = 0;            // sectors, at least 1
  uint32_t InUse = 0;             // 1 used, 0 free
  uint32_t References = 0;        // holders of a used run (1 after allocation); 0 when free
  _SECTOR_EXTENT *Next = nullptr; // address order, all runs
  _SECTOR_EXTENT *Previous = nullptr;
  union { // used or free list, address order
    _SECTOR_EXTENT *NextUsed = nullptr;
    _SECTOR_EXTENT *NextFree;
  };
  union {
    _SECTOR_EXTENT *PreviousUsed = nullptr;
    _SECTOR_EXTENT *PreviousFree;
  };
};
static_assert(sizeof(_SECTOR_EXTENT) == 48);

class OrvekISOMemMgr {
public:
  // Byte counts are turned into sectors of this size.
  static constexpr uint32_t kSectorBytes = ::kSectorBytes;

  // An allocator over [0, capacity) with everything free. The image it
  // serves is named by the interface; the allocator needs no link back.
  OrvekISOMemMgr(OrvekISOControl *image, uint32_t capacity);
  // Deletes every record; extents handed out become invalid.
  ~OrvekISOMemMgr();
  OrvekISOMemMgr(const OrvekISOMemMgr &) = delete;
  OrvekISOMemMgr &operator=(const OrvekISOMemMgr &) = delete;

  // Frees every record (all at once, not one by one) and empties the lists;
  // nothing is free or used until Reset.
  void FreeAll();
  // Starts over: one free run covering the whole address space.
  void Reset();

  // Takes `count` sectors by best fit. Returns 0 with the run and its first
  // sector, or 16 when count is 0 or no free run is long enough. On failure
  // *extent is set to null and *start is left alone. Either out pointer may be null.
  int Allocate(_SECTOR_EXTENT **extent, uint32_t *start, uint32_t count);
  // Allocate of ceil(bytes / 2048) sectors; 0 bytes gives 16.
  int AllocateBytes(_SECTOR_EXTENT **extent, uint32_t *start, uint64_t bytes);
  // Reserves `count` sectors at `start`. When the free run there ends sooner
  // the reservation is cut to its end, or fails with 16 when `exact`. When
  // `start` lies in a used run (and not `exact`), that whole run gains a
  // reference and is returned, whatever its own start and length. 16 when
  // count is 0, nothing fits or `start` lies outside every run.
  int AllocateAt(_SECTOR_EXTENT **extent, uint32_t start, uint32_t count, bool exact);
  // AllocateAt of ceil(bytes / 2048) sectors, not exact.
  int AllocateAtBytes(_SECTOR_EXTENT **extent, uint32_t start, uint64_t bytes);
  // Drops one reference. Returns 0 when the run became free (and merged with
  // free neighbours; the pointer is then invalid), 25 when other holders
  // remain (nothing was freed), 1 when the run is null or not in use.
  int Release(_SECTOR_EXTENT *extent);
  // The sector after the highest used run, 0 when nothing is used. Returns 0.
  int GetEndSector(uint32_t *sector);

  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetUsedSectors();
  uint32_t GetFreeSectors();

  // Calls visit(const _SECTOR_EXTENT &) for every run in address order,
  // holding the lock; visit must not change the allocator.
  template <typename Visit> void ForEachExtent(Visit visit) {
    platform::Lock hold(lock_);
    for (const _SECTOR_EXTENT *e = first_; e; e = e->Next)
      visit(*e);
  }
  // List heads for inspection (invariant checks) while no other thread
  // changes the allocator.
  const _SECTOR_EXTENT *FirstExtent() const { return first_; }
  const _SECTOR_EXTENT *FirstUsed() const { return used_.head; }
  const _SECTOR_EXTENT *FirstFree() const { return free_.head; }

private:
  // The used and the free list share their code through their link members.
  struct ExtentList {
    _SECTOR_EXTENT *_SECTOR_EXTENT::*next;
    _SECTOR_EXTENT *_SECTOR_EXTENT::*previous;
    uint32_t in_use; // the InUse value of the list's members
    _SECTOR_EXTENT *head = nullptr;
    // Lookup hints: runs visited just before recent lookups ended. Two, as
    // loading a tree alternates between two places (an entry's own sectors
    // and its data far off); with one, every other lookup walked from the
    // head over all the runs in between. Only speed lookups up; cleared when
    // their record is deleted.
    static constexpr int kHints = 2;
    _SECTOR_EXTENT *hints[kHints] = {};
    void ClearHints(const _SECTOR_EXTENT *only = nullptr) {
      for (_SECTOR_EXTENT *&hint : hints)
        if (!only || hint == only)
          hint = nullptr;
    }
  };

  _SECTOR_EXTENT *FindContaining(ExtentList &list, uint32_t sector);
  _SECTOR_EXTENT *BestFit(uint32_t count);
  _SECTOR_EXTENT *SplitFront(_SECTOR_EXTENT *extent, uint32_t count);
  _SECTOR_EXTENT *TakeFree(_SECTOR_EXTENT *run, uint32_t offset, uint32_t count);
  void InsertInOrder(ExtentList &list, _SECTOR_EXTENT *extent);
  void Unlink(ExtentList &list, _SECTOR_EXTENT *extent);
  void MergeFreeRun(_SECTOR_EXTENT *extent);
  void DeleteRecord(_SECTOR_EXTENT *extent);
  // Records come from blocks of kRecordsPerBlock that only FreeAll frees:
  // an opened image holds one record per file, and a heap allocation (and
  // a free at close) for each was a large part of opening one. The blocks
  // are cut from an arena of large pages (node_arena.h). A deleted record goes
  // to spare_ for the next NewRecord.
  _SECTOR_EXTENT *NewRecord();
  void RecycleRecord(_SECTOR_EXTENT *extent);
  static constexpr size_t kRecordsPerBlock = 1024;

  uint32_t capacity_;
  platform::CriticalSection lock_;  // guards every field below and all records
  _SECTOR_EXTENT *first_ = nullptr; // address chain head
  _SECTOR_EXTENT *last_ = nullptr;  // address chain tail, so the end sector is found at once
  uint32_t used_sectors_ = 0;
  uint32_t free_sectors_ = 0;
  ExtentList used_{&_SECTOR_EXTENT::NextUsed, &_SECTOR_EXTENT::PreviousUsed, 1};
  ExtentList free_{&_SECTOR_EXTENT::NextFree, &_SECTOR_EXTENT::PreviousFree, 0};
  NodeArena records_;
  _SECTOR_EXTENT *block_ = nullptr;     // the newest block
  size_t blockUsed_ = kRecordsPerBlock; // records handed out of it
  _SECTOR_EXTENT *spare_ = nullptr;     // deleted records, chained through Next
};
