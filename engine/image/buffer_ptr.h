#pragma once
// _bufferPtr<T>: a reference-counted buffer of T. Copies share the data (a
// copy costs one increment, so buffers and texts travel by value), the last
// holder frees it. _bufferPtr<char> is the engine's string and scratch
// buffer.
//
// The count is atomic because buffers reach background threads (folder
// deletions, the writer) inside nodes; the data itself is not guarded: one
// thread at a time writes through a buffer, as with any plain array.
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "alloc_array.h"

// Size of a buffer constructed without one: 1024 bytes for text buffers,
// empty for every other element type.
template <typename T> constexpr int DefaultBufferSize() { return std::is_same_v<T, char> ? 1024 : 0; }

template <typename T> class _bufferPtr {
public:
  // A new buffer of n elements with a count of 1; n of 0 or less gives no
  // data and size 0 (the count cell still exists).
  explicit _bufferPtr(int n = DefaultBufferSize<T>()) : count_(new std::atomic<int>(1)) {
    if (n > 0) {
      data_ = AllocArray<T>(size_t(n));
      size_ = n;
    }
  }
  // Shares the other's data.
  _bufferPtr(const _bufferPtr &other) noexcept : count_(other.count_), data_(other.data_), size_(other.size_) {
    if (count_)
      count_->fetch_add(1, std::memory_order_relaxed);
  }
  // Takes over the other's share; the other holds nothing afterwards.
  _bufferPtr(_bufferPtr &&other) noexcept
      : count_(std::exchange(other.count_, nullptr)), data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)) {}
  ~_bufferPtr() { Release(); }

  // Drops this holder's share, then shares the argument's buffer. The
  // argument is taken by value, so assigning a buffer to itself is safe.
  _bufferPtr &operator=(_bufferPtr other) noexcept {
    std::swap(count_, other.count_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }

  T *GetData() const { return data_; }
  // Number of elements of T.
  int GetSize() const { return size_; }
  // Element i; no bounds check, callers keep i below GetSize().
  T &operator[](int i) const { return data_[i]; }
  // Holders of this buffer; 0 once this holder let go of it.
  int GetRefCount() const { return count_ ? count_->load(std::memory_order_relaxed) : 0; }

  // Copies a zero-terminated text in. When length + 1 differs from the size
  // this holder moves to a new buffer of exactly length + 1 bytes (other
  // holders keep the old one); otherwise the buffer is reused and every
  // holder sees the new text. A null text counts as empty.
  void Assign(const char *text)
    requires std::is_same_v<T, char>
  {
    if (!text)
      text = "";
    const size_t length = std::strlen(text);
    if (length >= size_t(INT_MAX))
      return;
    _bufferPtr keep = *this; // text may lie in this buffer
    if (int(length) + 1 != size_)
      *this = _bufferPtr(int(length) + 1);
    std::memmove(data_, text, length + 1);
  }

  // Appends a zero-terminated text behind the current contents, growing the
  // buffer through Reserve(need, step) when it is too small. Nothing is cut.
  void Append(const char *text, int step)
    requires std::is_same_v<T, char>
  {
    if (!text)
      return;
    const size_t used = TextLength();
    const size_t length = std::strlen(text);
    const size_t need = used + length + 1;
    if (need > size_t(INT_MAX))
      return;
    _bufferPtr keep = *this; // text may lie in this buffer
    Reserve(int(need), step);
    std::memmove(data_ + used, text, length + 1);
  }

  // Makes room for at least n bytes: nothing when the size is already n or
  // more; otherwise the new size is size + step when that reaches n, else n.
  // The old bytes move to the new buffer, which only this holder takes.
  void Reserve(int n, int step)
    requires std::is_same_v<T, char>
  {
    if (size_ >= n)
      return;
    const int64_t grown = int64_t(size_) + step;
    const int newSize = grown >= n && grown <= INT_MAX ? int(grown) : n;
    _bufferPtr bigger(newSize);
    if (size_ > 0)
      std::memcpy(bigger.data_, data_, size_t(size_));
    *this = std::move(bigger);
  }

private:
  // Length of the text held, bounded by the size when no terminator is there.
  size_t TextLength() const
    requires std::is_same_v<T, char>
  {
    return data_ ? strnlen(data_, size_t(size_)) : 0;
  }

  void Release() noexcept {
    if (count_ && count_->fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete count_;
      FreeArray(data_);
    }
    count_ = nullptr;
    data_ = nullptr;
    size_ = 0;
  }

  std::atomic<int> *count_ = nullptr; // shared by every holder; null after release
  T *data_ = nullptr;                 // null when the size is 0
  int size_ = 0;                      // in elements of T
};
