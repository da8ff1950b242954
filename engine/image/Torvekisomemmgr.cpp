#include "engine/image/Torvekisomemmgr.h"

#include <limits>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "engine/image/iso_error.h"

namespace {

uint64_t EndOf(const _SECTOR_EXTENT *e) { return uint64_t(e->Start) + e->Length; }

bool Contains(const _SECTOR_EXTENT *e, uint32_t sector) { return e->Start <= sector && sector < EndOf(e); }

uint64_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Sectors needed for a byte count, or 0 when none or more than 32 bits can count.
uint32_t SectorsForBytes(uint64_t bytes) {
  uint64_t sectors = bytes / OrvekISOMemMgr::kSectorBytes + (bytes % OrvekISOMemMgr::kSectorBytes != 0);
  return sectors > std::numeric_limits<uint32_t>::max() ? 0 : uint32_t(sectors);
}

using Link = _SECTOR_EXTENT *_SECTOR_EXTENT::*;

// Links `extent` in front of `above` in the chain formed by next/previous.
void LinkBefore(_SECTOR_EXTENT *&head, Link next, Link previous, _SECTOR_EXTENT *extent, _SECTOR_EXTENT *above) {
  _SECTOR_EXTENT *prior = above->*previous;
  extent->*next = above;
  extent->*previous = prior;
  above->*previous = extent;
  if (prior)
    prior->*next = extent;
  else
    head = extent;
}

// Links `extent` behind `below` in the chain formed by next/previous.
void LinkAfter(Link next, Link previous, _SECTOR_EXTENT *extent, _SECTOR_EXTENT *below) {
  _SECTOR_EXTENT *after = below->*next;
  extent->*previous = below;
  extent->*next = after;
  below->*next = extent;
  if (after)
    after->*previous = extent;
}

void Hand(_SECTOR_EXTENT **extent_out, uint32_t *start_out, _SECTOR_EXTENT *e) {
  if (extent_out)
    *extent_out = e;
  if (start_out && e)
    *start_out = e->Start;
}

} // namespace

OrvekISOMemMgr::OrvekISOMemMgr(OrvekISOControl *, uint32_t capacity) : capacity_(capacity) { Reset(); }

OrvekISOMemMgr::~OrvekISOMemMgr() { FreeAll(); }

void OrvekISOMemMgr::FreeAll() {
  platform::Lock hold(lock_);
  // The first block stays for the records of the next Reset (an image's
  // allocator starts over several times on every open); the destructor's
  // arena frees it.
  records_.Rewind();
  block_ = nullptr;
  blockUsed_ = kRecordsPerBlock;
  spare_ = nullptr;
  first_ = last_ = nullptr;
  used_.head = free_.head = nullptr;
  // The hints would dangle and the free count would promise sectors that no
  // record holds any more.
  used_.ClearHints();
  free_.ClearHints();
  used_sectors_ = free_sectors_ = 0;
}

void OrvekISOMemMgr::Reset() {
  // One hold across both steps, so no other thread sees the empty state.
  platform::Lock hold(lock_);
  FreeAll();
  if (capacity_ == 0)
    return;
  _SECTOR_EXTENT *all = NewRecord();
  all->Length = capacity_;
  first_ = last_ = free_.head = all;
  free_sectors_ = capacity_;
}

uint32_t OrvekISOMemMgr::GetUsedSectors() {
  platform::Lock hold(lock_);
  return used_sectors_;
}

uint32_t OrvekISOMemMgr::GetFreeSectors() {
  platform::Lock hold(lock_);
  return free_sectors_;
}

int OrvekISOMemMgr::Allocate(_SECTOR_EXTENT **extent, uint32_t *start, uint32_t count) {
  Hand(extent, nullptr, nullptr);
  // The free count is read under the lock: a release on another thread may
  // be changing it.
  platform::Lock hold(lock_);
  if (count == 0 || count > free_sectors_)
    return ISO_ERR_NO_SPACE;
  _SECTOR_EXTENT *run = BestFit(count);
  if (!run)
    return ISO_ERR_NO_SPACE;
  Hand(extent, start, TakeFree(run, 0, count));
  return ISO_ERR_SUCCESS;
}

int OrvekISOMemMgr::AllocateBytes(_SECTOR_EXTENT **extent, uint32_t *start, uint64_t bytes) {
  uint32_t count = SectorsForBytes(bytes);
  if (count == 0) {
    Hand(extent, nullptr, nullptr);
    return ISO_ERR_NO_SPACE;
  }
  return Allocate(extent, start, count);
}

int OrvekISOMemMgr::AllocateAt(_SECTOR_EXTENT **extent, uint32_t start, uint32_t count, bool exact) {
  Hand(extent, nullptr, nullptr);
  platform::Lock hold(lock_);
  if (count == 0 || count > free_sectors_)
    return ISO_ERR_NO_SPACE;
  if (_SECTOR_EXTENT *run = FindContaining(free_, start)) {
    // 64-bit ends: start + count may pass 2^32.
    uint64_t run_end = EndOf(run);
    if (run_end < uint64_t(start) + count) {
      if (exact)
        return ISO_ERR_NO_SPACE;
      count = uint32_t(run_end - start);
    }
    Hand(extent, nullptr, TakeFree(run, start - run->Start, count));
    return ISO_ERR_SUCCESS;
  }
  if (exact)
    return ISO_ERR_NO_SPACE;
  _SECTOR_EXTENT *held = FindContaining(used_, start);
  if (!held || held->References == std::numeric_limits<uint32_t>::max())
    return ISO_ERR_NO_SPACE;
  ++held->References;
  Hand(extent, nullptr, held);
  return ISO_ERR_SUCCESS;
}

int OrvekISOMemMgr::AllocateAtBytes(_SECTOR_EXTENT **extent, uint32_t start, uint64_t bytes) {
  uint32_t count = SectorsForBytes(bytes);
  if (count == 0) {
    Hand(extent, nullptr, nullptr);
    return ISO_ERR_NO_SPACE;
  }
  return AllocateAt(extent, start, count, false);
}

int OrvekISOMemMgr::Release(_SECTOR_EXTENT *extent) {
  if (!extent)
    return ISO_ERR_FAILED;
  platform::Lock hold(lock_);
  if (!extent->InUse)
    return ISO_ERR_FAILED;
  if (extent->References > 1) {
    --extent->References;
    return ISO_ERR_EXTENT_BUSY;
  }
  Unlink(used_, extent);
  extent->InUse = 0;
  extent->References = 0;
  used_sectors_ -= extent->Length;
  free_sectors_ += extent->Length;
  InsertInOrder(free_, extent);
  MergeFreeRun(extent);
  return ISO_ERR_SUCCESS;
}

int OrvekISOMemMgr::GetEndSector(uint32_t *sector) {
  platform::Lock hold(lock_);
  // Free runs never neighbour each other, so the highest used run is the
  // last run or the one before it.
  const _SECTOR_EXTENT *e = last_;
  while (e && !e->InUse)
    e = e->Previous;
  if (sector)
    *sector = e ? uint32_t(EndOf(e)) : 0;
  return ISO_ERR_SUCCESS;
}

// Lookup by sector: start from the list head or from the list's hint
// nearest the sector, whichever starts nearer, and walk the list towards it.
_SECTOR_EXTENT *OrvekISOMemMgr::FindContaining(ExtentList &list, uint32_t sector) {
  _SECTOR_EXTENT *cur = list.head;
  if (!cur)
    return nullptr;
  for (_SECTOR_EXTENT *&hint : list.hints) {
    // A hinted run that has since changed lists stands for the nearest run
    // below it that is in the list again.
    while (hint && hint->InUse != list.in_use)
      hint = hint->Previous;
    if (hint && Distance(hint->Start, sector) < Distance(cur->Start, sector))
      cur = hint;
  }
  _SECTOR_EXTENT *before = nullptr;
  _SECTOR_EXTENT *found = nullptr;
  bool upwards = sector >= cur->Start;
  while (cur) {
    if (Contains(cur, sector)) {
      found = cur;
      break;
    }
    // Passed the sector: it lies in a gap of this list.
    if (upwards ? cur->Start > sector : EndOf(cur) <= sector)
      break;
    before = cur;
    cur = upwards ? cur->*list.next : cur->*list.previous;
  }
  if (before) {
    // The new hint takes an empty place, or else the place of the hint
    // nearest it, which served the same stream of lookups.
    _SECTOR_EXTENT **slot = &list.hints[0];
    for (_SECTOR_EXTENT *&hint : list.hints) {
      if (!hint) {
        slot = &hint;
        break;
      }
      if (Distance(hint->Start, before->Start) < Distance((*slot)->Start, before->Start))
        slot = &hint;
    }
    *slot = before;
  }
  return found;
}

// First exact fit at once; otherwise least excess, the lower run on a tie.
// The run that reaches the end of the address space is kept for last, so the
// open tail stays whole as long as a gap can serve.
_SECTOR_EXTENT *OrvekISOMemMgr::BestFit(uint32_t count) {
  _SECTOR_EXTENT *best = nullptr;
  _SECTOR_EXTENT *tail = nullptr;
  for (_SECTOR_EXTENT *e = free_.head; e; e = e->NextFree) {
    if (e->Length == count)
      return e;
    if (e->Length < count)
      continue;
    if (!e->Next)
      tail = e;
    else if (!best || e->Length < best->Length)
      best = e;
  }
  return best ? best : tail;
}

// Cuts the first `count` sectors of `extent` into a new record placed in
// front of it in the address chain and in its list; `extent` keeps the rest.
_SECTOR_EXTENT *OrvekISOMemMgr::SplitFront(_SECTOR_EXTENT *extent, uint32_t count) {
  _SECTOR_EXTENT *front = NewRecord();
  front->Start = extent->Start;
  front->Length = count;
  front->InUse = extent->InUse;
  front->References = extent->References;
  extent->Start += count;
  extent->Length -= count;

  LinkBefore(first_, &_SECTOR_EXTENT::Next, &_SECTOR_EXTENT::Previous, front, extent);
  ExtentList &list = extent->InUse ? used_ : free_;
  LinkBefore(list.head, list.next, list.previous, front, extent);
  return front;
}

// Moves `count` sectors at `offset` into free run `run` to the used list with
// one reference; the parts before and after stay free.
_SECTOR_EXTENT *OrvekISOMemMgr::TakeFree(_SECTOR_EXTENT *run, uint32_t offset, uint32_t count) {
  if (offset > 0)
    SplitFront(run, offset);
  _SECTOR_EXTENT *piece = run->Length > count ? SplitFront(run, count) : run;
  Unlink(free_, piece);
  piece->InUse = 1;
  piece->References = 1;
  InsertInOrder(used_, piece);
  used_sectors_ += count;
  free_sectors_ -= count;
  return piece;
}

// Links `extent` into `list` at its address-order place. The nearest member
// is searched in the address chain both ways at once, so the walk is as
// short as the nearer side whatever order runs are given back in.
void OrvekISOMemMgr::InsertInOrder(ExtentList &list, _SECTOR_EXTENT *extent) {
  _SECTOR_EXTENT *below = extent->Previous;
  _SECTOR_EXTENT *above = extent->Next;
  while (below || above) {
    if (below && below->InUse == list.in_use) {
      LinkAfter(list.next, list.previous, extent, below);
      return;
    }
    if (above && above->InUse == list.in_use) {
      LinkBefore(list.head, list.next, list.previous, extent, above);
      return;
    }
    if (below)
      below = below->Previous;
    if (above)
      above = above->Next;
  }
  extent->*list.previous = extent->*list.next = nullptr;
  list.head = extent;
}

void OrvekISOMemMgr::Unlink(ExtentList &list, _SECTOR_EXTENT *extent) {
  _SECTOR_EXTENT *prior = extent->*list.previous;
  _SECTOR_EXTENT *after = extent->*list.next;
  if (prior)
    prior->*list.next = after;
  else
    list.head = after;
  if (after)
    after->*list.previous = prior;
  extent->*list.previous = extent->*list.next = nullptr;
}

// Joins the free run around `extent` into its lowest record, which takes the
// run's whole length and the links of the highest; the others are deleted.
void OrvekISOMemMgr::MergeFreeRun(_SECTOR_EXTENT *extent) {
  _SECTOR_EXTENT *low = extent;
  while (low->Previous && !low->Previous->InUse)
    low = low->Previous;
  _SECTOR_EXTENT *high = extent;
  while (high->Next && !high->Next->InUse)
    high = high->Next;
  if (low == high)
    return;
  _SECTOR_EXTENT *doomed = low->Next;
  low->Length = uint32_t(EndOf(high) - low->Start);
  low->Next = high->Next;
  if (high->Next)
    high->Next->Previous = low;
  else
    last_ = low;
  // Free runs next to each other in address order are next to each other in
  // the free list too.
  low->NextFree = high->NextFree;
  if (high->NextFree)
    high->NextFree->PreviousFree = low;
  for (_SECTOR_EXTENT *e = doomed; e != low->Next;) {
    _SECTOR_EXTENT *next = e->Next;
    DeleteRecord(e);
    e = next;
  }
}

void OrvekISOMemMgr::DeleteRecord(_SECTOR_EXTENT *extent) {
  used_.ClearHints(extent);
  free_.ClearHints(extent);
  RecycleRecord(extent);
}

_SECTOR_EXTENT *OrvekISOMemMgr::NewRecord() {
  _SECTOR_EXTENT *record;
  if (spare_) {
    record = spare_;
    spare_ = record->Next;
  } else {
    if (blockUsed_ == kRecordsPerBlock) {
      block_ = static_cast<_SECTOR_EXTENT *>(records_.Take(kRecordsPerBlock * sizeof(_SECTOR_EXTENT)));
      blockUsed_ = 0;
#if defined(__SANITIZE_ADDRESS__)
      ASAN_POISON_MEMORY_REGION(block_, kRecordsPerBlock * sizeof(_SECTOR_EXTENT));
#endif
    }
    record = block_ + blockUsed_++;
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(record, sizeof *record);
#endif
  }
  return new (record) _SECTOR_EXTENT;
}

void OrvekISOMemMgr::RecycleRecord(_SECTOR_EXTENT *extent) {
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizer a deleted record is never handed out again: a holder
  // that kept a pointer to it is reported on its next use, as with a record
  // freed to the heap.
  ASAN_POISON_MEMORY_REGION(extent, sizeof *extent);
#else
  extent->Next = spare_;
  spare_ = extent;
#endif
}
