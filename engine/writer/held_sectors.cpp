// Sectors held for the old volume during a save in place.
#include <algorithm>

#include "engine/image/Torvekisoobject.h"
#include "engine/writer/save_in_place.h"

void HeldSectors::Exclude(uint32_t start, uint32_t count) {
  if (count > 0)
    excluded_.push_back(Range{start, uint64_t(start) + count});
}

void HeldSectors::Hold(uint32_t start, uint32_t count) {
  // The pieces left when the excluded ranges are cut out.
  std::vector<Range> pieces{Range{start, uint64_t(start) + count}};
  for (const Range &cut : excluded_) {
    std::vector<Range> left;
    for (const Range &piece : pieces) {
      if (cut.end <= piece.start || cut.start >= piece.end) {
        left.push_back(piece);
        continue;
      }
      if (piece.start < cut.start)
        left.push_back(Range{piece.start, cut.start});
      if (cut.end < piece.end)
        left.push_back(Range{cut.end, piece.end});
    }
    pieces.swap(left);
  }
  for (const Range &piece : pieces)
    HoldPiece(piece);
}

// Free sectors of the piece are reserved, used runs get a reference, run by
// run. A used run that reaches into an excluded range is left alone: it has
// to come free.
void HeldSectors::HoldPiece(const Range &piece) {
  OrvekISOMemMgr &allocator = image_.Allocator;
  for (uint64_t sector = piece.start; sector < piece.end;) {
    _SECTOR_EXTENT *run = nullptr;
    // A request longer than the free count is refused whole; one sector
    // at a time is the way on in a nearly full image.
    const uint32_t wanted = uint32_t(std::min<uint64_t>(piece.end - sector, allocator.GetFreeSectors()));
    if (allocator.AllocateAt(&run, uint32_t(sector), std::max<uint32_t>(wanted, 1), false) != 0 || !run) {
      ++sector;
      continue;
    }
    const uint64_t runEnd = uint64_t(run->Start) + run->Length;
    if (run->References > 1 && Touches(run->Start, runEnd))
      allocator.Release(run);
    else
      held_.push_back(Held{run, 0});
    sector = std::max(sector + 1, runEnd);
  }
}

bool HeldSectors::Touches(uint64_t start, uint64_t end) const {
  return std::any_of(excluded_.begin(), excluded_.end(),
                     [&](const Range &cut) { return cut.start < end && start < cut.end; });
}

void HeldSectors::HoldUsed(_SECTOR_EXTENT *extent, uint32_t usedSectors) {
  _SECTOR_EXTENT *run = nullptr;
  if (extent && image_.Allocator.AllocateAt(&run, extent->Start, 1, false) == 0 && run == extent)
    held_.push_back(Held{run, usedSectors});
  else if (run)
    image_.Allocator.Release(run);
}

void HeldSectors::HoldOutside(uint32_t start, uint32_t length, uint32_t first, uint32_t last) {
  const uint64_t end = uint64_t(start) + length;
  if (start < first)
    Hold(start, uint32_t(std::min<uint64_t>(first, end) - start));
  if (end > uint64_t(last) + 1) {
    const uint32_t from = std::max(start, last + 1);
    Hold(from, uint32_t(end - from));
  }
}

void HeldSectors::ReleaseAll() {
  for (const Held &h : held_)
    if (image_.Allocator.Release(h.extent) == 0)
      image_.AddUsedSectors(-int64_t(h.usedSectors));
  held_.clear();
}
