#pragma once
// HeldExtents: the short list of allocator runs one node holds besides its
// data extent (Rock Ridge continuation areas, the pieces of a UDF file).
// Most nodes hold none and a few hold one or two, so the list is a single
// pointer (8 bytes in every node, where a general array costs 24) to a heap
// block that keeps the counts in front of the slots; it grows by doubling
// from four slots. The list never owns the runs: the node gives them back to
// the allocator before it clears the list.
#include <cstdint>
#include <cstring>
#include <new>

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

  int GetCount() const { return slots_ ? int(slots_->count) : 0; }
  // Element i; no bounds check, callers keep i in 0 .. count-1.
  _SECTOR_EXTENT *operator[](int i) const { return Items()[i]; }
  _SECTOR_EXTENT *const *begin() const { return slots_ ? Items() : nullptr; }
  _SECTOR_EXTENT *const *end() const { return slots_ ? Items() + slots_->count : nullptr; }

  // Appends; returns the index the run got, or -1 when the list cannot grow.
  int Add(_SECTOR_EXTENT *extent) {
    const uint32_t count = slots_ ? slots_->count : 0;
    const uint32_t capacity = slots_ ? slots_->capacity : 0;
    if (count == capacity) {
      const uint32_t grown = capacity == 0 ? 4 : capacity * 2;
      if (grown <= capacity || grown > (uint32_t(1) << 30))
        return -1;
      auto *fresh = static_cast<Slots *>(::operator new(sizeof(Slots) + grown * sizeof(_SECTOR_EXTENT *)));
      fresh->count = count;
      fresh->capacity = grown;
      if (count > 0)
        std::memcpy(reinterpret_cast<_SECTOR_EXTENT **>(fresh + 1), Items(), count * sizeof(_SECTOR_EXTENT *));
      ::operator delete(slots_);
      slots_ = fresh;
    }
    Items()[count] = extent;
    slots_->count = count + 1;
    return int(count);
  }
  // Forgets every run and frees the slots.
  void Clear() {
    ::operator delete(slots_);
    slots_ = nullptr;
  }

private:
  // The counts, followed by the slots in the same heap block.
  struct Slots {
    uint32_t count;
    uint32_t capacity;
  };
  _SECTOR_EXTENT **Items() const { return reinterpret_cast<_SECTOR_EXTENT **>(slots_ + 1); }

  void AddAll(const HeldExtents &other) {
    for (_SECTOR_EXTENT *extent : other)
      Add(extent);
  }

  Slots *slots_ = nullptr;
};
