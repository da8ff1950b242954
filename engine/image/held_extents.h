#pragma once
// HeldExtents: the short list of allocator runs one node holds besides its
// data extent (Rock Ridge continuation areas, the pieces of a UDF file).
// Most nodes hold none and a few hold one or two, so the list is a bare
// pointer and two counts (16 bytes, where a general array costs 24), and it
// grows by doubling from four slots. The list never owns the runs: the node
// gives them back to the allocator before it clears the list.
#include <cstdint>
#include <cstring>
#include <utility>

struct _SECTOR_EXTENT;

class HeldExtents {
public:
  HeldExtents() = default;
  HeldExtents(const HeldExtents &other) { AddAll(other); }
  HeldExtents &operator=(const HeldExtents &other) {
    if (this != &other) {
      Clear();
      AddAll(other);
    }
    return *this;
  }
  ~HeldExtents() { Clear(); }

  int GetCount() const { return int(count_); }
  // Element i; no bounds check, callers keep i in 0 .. count-1.
  _SECTOR_EXTENT *operator[](int i) const { return items_[i]; }
  _SECTOR_EXTENT *const *begin() const { return items_; }
  _SECTOR_EXTENT *const *end() const { return items_ + count_; }

  // Appends; returns the index the run got, or -1 when the list cannot grow.
  int Add(_SECTOR_EXTENT *extent) {
    if (count_ == capacity_) {
      const uint32_t grown = capacity_ == 0 ? 4 : capacity_ * 2;
      if (grown <= capacity_ || grown > (uint32_t(1) << 30))
        return -1;
      auto **fresh = new _SECTOR_EXTENT *[grown];
      if (count_ > 0)
        std::memcpy(fresh, items_, count_ * sizeof *items_);
      delete[] items_;
      items_ = fresh;
      capacity_ = grown;
    }
    items_[count_] = extent;
    return int(count_++);
  }
  // Forgets every run and frees the slots.
  void Clear() {
    delete[] items_;
    items_ = nullptr;
    count_ = capacity_ = 0;
  }

private:
  void AddAll(const HeldExtents &other) {
    for (_SECTOR_EXTENT *extent : other)
      Add(extent);
  }

  _SECTOR_EXTENT **items_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};
