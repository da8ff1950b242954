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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Size of a buffer constructed without one: 1024 bytes for text buffers,
// empty for every other element type.
template <typename T> constexpr int DefaultBufferSize() { return std::is_same_v<T, char> ? 1024 : 0; }

template <typename T> class _bufferPtr {
  // The holders' count, the element count and the elements live in one
  // block: a buffer costs a single allocation, and a holder is one pointer.
  // The header is eight bytes, so a short name costs a 32-byte heap chunk;
  // the elements behind it are aligned to eight.
  struct alignas(8) Block {
    std::atomic<int> count;
    int size;
  };
  static_assert(alignof(T) <= alignof(Block), "element alignment beyond the block header's");
  // Elements are made as zero bytes and never destroyed one by one.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "plain elements only");

public:
  // A new buffer of n elements with a count of 1; n of 0 or less gives no
  // data and size 0 (the count cell still exists).
  explicit _bufferPtr(int n = DefaultBufferSize<T>()) {
    const size_t elements = n > 0 ? size_t(n) : 0;
    // Zero bytes for the elements too: no buffer carries stale heap bytes
    // into an image or a file (written output stays deterministic).
    block_ = static_cast<Block *>(::operator new(sizeof(Block) + elements * sizeof(T)));
    new (block_) Block{{1}, int(elements)};
    if (elements > 0)
      std::memset(static_cast<void *>(block_ + 1), 0, elements * sizeof(T));
  }
  // Shares the other's data.
  _bufferPtr(const _bufferPtr &other) noexcept : block_(other.block_) {
    if (block_)
      block_->count.fetch_add(1, std::memory_order_relaxed);
  }
  // Takes over the other's share; the other holds nothing afterwards.
  _bufferPtr(_bufferPtr &&other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  ~_bufferPtr() { Release(); }

  // Drops this holder's share, then shares the argument's buffer. The
  // argument is taken by value, so assigning a buffer to itself is safe.
  _bufferPtr &operator=(_bufferPtr other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }

  // The elements; null when the size is 0.
  T *GetData() const { return block_ && block_->size > 0 ? reinterpret_cast<T *>(block_ + 1) : nullptr; }
  // Number of elements of T.
  int GetSize() const { return block_ ? block_->size : 0; }
  // Element i; no bounds check, callers keep i below GetSize().
  T &operator[](int i) const { return reinterpret_cast<T *>(block_ + 1)[i]; }
  // Holders of this buffer; 0 once this holder let go of it.
  int GetRefCount() const { return block_ ? block_->count.load(std::memory_order_relaxed) : 0; }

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
    if (int(length) + 1 != GetSize())
      *this = _bufferPtr(int(length) + 1);
    std::memmove(GetData(), text, length + 1);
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
    std::memmove(GetData() + used, text, length + 1);
  }

  // Makes room for at least n bytes: nothing when the size is already n or
  // more; otherwise the new size is size + step when that reaches n, else n.
  // The old bytes move to the new buffer, which only this holder takes.
  void Reserve(int n, int step)
    requires std::is_same_v<T, char>
  {
    const int size = GetSize();
    if (size >= n)
      return;
    const int64_t grown = int64_t(size) + step;
    const int newSize = grown >= n && grown <= INT_MAX ? int(grown) : n;
    _bufferPtr bigger(newSize);
    if (size > 0)
      std::memcpy(bigger.GetData(), GetData(), size_t(size));
    *this = std::move(bigger);
  }

private:
  // Length of the text held, bounded by the size when no terminator is there.
  size_t TextLength() const
    requires std::is_same_v<T, char>
  {
    const char *data = GetData();
    return data ? strnlen(data, size_t(GetSize())) : 0;
  }

  void Release() noexcept {
    if (block_ && block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      block_->~Block();
      ::operator delete(block_);
    }
    block_ = nullptr;
  }

  Block *block_ = nullptr; // shared by every holder; null after release
};

// A share of one process-wide buffer of no elements. Members that start out
// empty and are only ever replaced, never written through, hold it instead
// of a block of their own (an image tree has hundreds of thousands of them).
template <typename T> _bufferPtr<T> SharedEmptyBuffer() {
  static const _bufferPtr<T> empty(0);
  return empty;
}
