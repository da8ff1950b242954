#pragma once
// A set of sector numbers kept as merged runs, so that marking every sector
// of a long sequential write costs one run, not one entry per sector.
#include <cstdint>
#include <map>

class SectorRanges {
public:
  // Adds [first, first + count).
  void Add(uint64_t first, uint64_t count = 1);
  bool Contains(uint64_t sector) const;
  bool Empty() const { return runs_.empty(); }
  void Clear() { runs_.clear(); }
  // Calls visit(first, end) for each run in ascending order (end exclusive).
  template <typename Visit> void ForEach(Visit visit) const {
    for (const auto &[first, end] : runs_)
      visit(first, end);
  }

private:
  std::map<uint64_t, uint64_t> runs_; // first -> end; runs neither overlap nor touch
};
