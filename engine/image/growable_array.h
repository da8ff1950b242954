#pragma once
// _Array<T>: the growable array behind every list of the engine and the
// programs. Growth is linear by a step the owner chooses (512 by default),
// not geometric: owners that expect many elements pick a large step.
//
// Slots 0 .. count-1 hold live elements; slots from the count up to the
// capacity are raw, zero-filled storage. Elements are moved with their own
// move operations rather than as bytes, so a _bufferPtr element keeps exactly
// its one share and nothing is released twice or leaked. The special element
// kinds need no traits of their own: a _bufferPtr<char> slot made fresh gets
// its own 1024-byte buffer, a nested _Array an empty array with step 512, and
// plain types and records are zero. Records with non-trivial members
// (std::string and the like) are constructed and destroyed properly.
//
// An array of pointers never owns the pointed objects; the owner deletes them.
// The array takes no locks: its owner guards it when threads share it.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/image/alloc_array.h"

template <typename T> class _Array {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "element alignment beyond what array new gives");

public:
  // No storage until the first element; a step below 1 is taken as 1.
  explicit _Array(int growthStep = 512) : step_(growthStep < 1 ? 1 : growthStep) {}
  // A copy holds copies of the other's elements (pointers as pointers,
  // _bufferPtr elements as new shares) and its growth step.
  _Array(const _Array &other) : step_(other.step_) { AddAll(other); }
  _Array(_Array &&other) noexcept
      : step_(other.step_), items_(std::exchange(other.items_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
        count_(std::exchange(other.count_, 0)) {}
  ~_Array() { Clear(); }

  // Replaces the elements by copies of the other's, in order; nothing when
  // both are the same array. The growth step stays this array's.
  _Array &operator=(const _Array &other) {
    if (this != &other) {
      Clear();
      AddAll(other);
    }
    return *this;
  }
  _Array &operator=(_Array &&other) noexcept {
    if (this != &other) {
      Clear();
      items_ = std::exchange(other.items_, nullptr);
      capacity_ = std::exchange(other.capacity_, 0);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }

  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }
  int GetGrowthStep() const { return step_; }

  // Element i; no bounds check, callers keep i in 0 .. count-1.
  T &operator[](int i) { return items_[i]; }
  const T &operator[](int i) const { return items_[i]; }
  T *begin() { return items_; }
  T *end() { return items_ + count_; }
  const T *begin() const { return items_; }
  const T *end() const { return items_ + count_; }

  // Appends; returns the index the element got (the count before the
  // call), or -1 when the array already holds INT_MAX elements.
  int Add(T element) {
    const int index = count_;
    return Put(count_, std::move(element)) ? index : -1;
  }

  // Inserts before element i, shifting the later elements up one place. An
  // index at or past the count, or a negative one, appends.
  void Insert(int i, T element) { Put(i, std::move(element)); }

  // Removes element i, moving the later ones down one place. Indexes outside
  // 0 .. count-1 change nothing. The array's own hold on the element ends
  // here: a _bufferPtr element drops its share (other holders keep the
  // buffer), a pointer element leaves the pointed object to its owner.
  void RemoveAt(int i) {
    if (i < 0 || i >= count_)
      return;
    std::move(items_ + i + 1, items_ + count_, items_ + i);
    std::destroy_at(items_ + count_ - 1);
    --count_;
  }

  // Destroys the elements and frees the storage; the growth step stays.
  void Clear() {
    if (!items_)
      return;
    std::destroy(items_, items_ + count_);
    FreeArray(reinterpret_cast<unsigned char *>(items_));
    items_ = nullptr;
    capacity_ = 0;
    count_ = 0;
  }

  // Makes the elements in slots start .. start+n-1 fresh (see above; plain
  // types and records are left as they are). Slots past the count are raw
  // storage that is constructed when an element is stored there. Nothing
  // when the range is negative or passes the capacity.
  void ConstructRange(int start, int n) {
    if (start < 0 || n < 0 || int64_t(start) + n > capacity_)
      return;
    if constexpr (!std::is_trivially_copyable_v<T>) {
      const int end = start + n < count_ ? start + n : count_;
      for (int k = start; k < end; ++k)
        items_[k] = T();
    }
  }

private:
  void AddAll(const _Array &other) {
    for (int k = 0; k < other.count_; ++k)
      Add(other.items_[k]);
  }

  // One growth step: new zero-filled storage, the elements moved over.
  bool Grow() {
    int64_t wanted = int64_t(capacity_) + step_;
    if (wanted > INT_MAX)
      wanted = INT_MAX;
    if (wanted <= capacity_)
      return false;
    T *fresh = reinterpret_cast<T *>(AllocArray<unsigned char>(size_t(wanted) * sizeof(T)));
    if (items_) {
      std::uninitialized_move(items_, items_ + count_, fresh);
      std::destroy(items_, items_ + count_);
      FreeArray(reinterpret_cast<unsigned char *>(items_));
    }
    items_ = fresh;
    capacity_ = int(wanted);
    return true;
  }

  bool Put(int i, T &&element) {
    if (count_ == capacity_ && !Grow())
      return false;
    if (i >= 0 && i < count_) {
      ::new (static_cast<void *>(items_ + count_)) T(std::move(items_[count_ - 1]));
      std::move_backward(items_ + i, items_ + count_ - 1, items_ + count_);
      items_[i] = std::move(element);
    } else {
      ::new (static_cast<void *>(items_ + count_)) T(std::move(element));
    }
    ++count_;
    return true;
  }

  int step_;           // slots added per growth
  T *items_ = nullptr; // null while no storage was allocated
  int capacity_ = 0;   // slots allocated
  int count_ = 0;      // live elements, slots 0 .. count-1
};
