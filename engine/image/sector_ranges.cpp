#include "engine/image/sector_ranges.h"

void SectorRanges::Add(uint64_t first, uint64_t count) {
  if (count == 0)
    return;
  uint64_t end = first + count;
  // Swallow a run that starts at or before `first` and reaches it...
  auto at = runs_.upper_bound(first);
  if (at != runs_.begin()) {
    auto before = std::prev(at);
    if (before->second >= first) {
      if (before->second >= end)
        return;
      first = before->first;
      at = runs_.erase(before);
    }
  }
  // ...and every run that starts inside or right behind the new one.
  while (at != runs_.end() && at->first <= end) {
    if (at->second > end)
      end = at->second;
    at = runs_.erase(at);
  }
  runs_.emplace(first, end);
}

bool SectorRanges::Contains(uint64_t sector) const {
  auto at = runs_.upper_bound(sector);
  if (at == runs_.begin())
    return false;
  return std::prev(at)->second > sector;
}
