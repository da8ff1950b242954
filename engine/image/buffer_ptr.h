#pragma once
// _bufferPtr<T>: a reference-counted buffer of T. Copies share the data (a
// copy costs one increment, so buffers and texts travel by value), the last
// holder frees it. _bufferPtr<char> is the engine's string and scratch
// buffer.
//
// The count is atomic because buffers reach background threads (folder
// deletions, the writer) inside nodes; the data itself is not guarded: one
// thread at a time writes through a buffer, as with any plain array.
//
// A buffer may also be pinned: made in memory that a larger owner (an
// image's node arena) hands out and frees in one piece. A pinned buffer has
// exactly one holder and is never freed by it; copying it makes a heap copy,
// so no share of arena memory can outlive the arena. Moving keeps it pinned.
// A pinned buffer may also be shared: arena memory that several holders
// only read (nodes whose record copies are byte for byte the same). It is
// neither counted nor freed by any of them, and a copy goes to the heap as
// with any pinned buffer.
// And a buffer may be lasting: a process-wide constant in static memory
// (the one empty text every new node holds), shared by copies without
// counting, so that making and dropping nodes touches no shared count.
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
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
  // A buffer of n elements whose bytes are left as they are, for callers
  // that overwrite every one of them right away (a copy, a checked read).
  static _bufferPtr Unfilled(int n) { return _bufferPtr(NoFill{}, n); }
  // Bytes of memory a pinned buffer of n elements takes.
  static constexpr size_t PinnedBytes(int n) { return sizeof(Block) + (n > 0 ? size_t(n) : 0) * sizeof(T); }
  // A pinned buffer of n elements made in memory (PinnedBytes(n) bytes,
  // aligned to 8) that its owner keeps until this buffer is gone. The
  // elements are left as they are.
  static _bufferPtr Pinned(void *memory, int n) { return _bufferPtr(new (memory) Block{{kPinned}, n > 0 ? n : 0}); }
  // A shared pinned buffer of n elements made in memory as Pinned does;
  // further holders of it come from AnotherHolder. Nothing may write
  // through any of them once there are two.
  static _bufferPtr PinnedShared(void *memory, int n) {
    return _bufferPtr(new (memory) Block{{kPinnedShared}, n > 0 ? n : 0});
  }
  // Another holder of this shared pinned buffer; for any other kind, a copy.
  _bufferPtr AnotherHolder() const {
    if (block_ && block_->count.load(std::memory_order_relaxed) == kPinnedShared)
      return _bufferPtr(block_);
    return *this;
  }
  // A lasting buffer of n elements in memory (PinnedBytes(n) bytes, aligned
  // to 8) that stays for the rest of the process; its elements start as zero.
  static _bufferPtr Lasting(void *memory, int n) {
    _bufferPtr out(new (memory) Block{{kLasting}, n > 0 ? n : 0});
    if (n > 0)
      std::memset(static_cast<void *>(out.GetData()), 0, size_t(n) * sizeof(T));
    return out;
  }

  // Shares the other's data; a pinned buffer is copied to the heap instead.
  _bufferPtr(const _bufferPtr &other) : block_(other.block_) {
    if (!block_)
      return;
    const int count = block_->count.load(std::memory_order_relaxed);
    if (count == kLasting)
      return;
    if (count == kPinned || count == kPinnedShared) {
      block_ = nullptr;
      *this = Unfilled(other.GetSize());
      if (other.GetSize() > 0)
        std::memcpy(static_cast<void *>(GetData()), other.GetData(), size_t(other.GetSize()) * sizeof(T));
      return;
    }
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
  // Holders of this buffer (1 for a pinned one, INT_MAX for a lasting or a
  // shared pinned one, which are never counted); 0 once this holder let go of it.
  int GetRefCount() const {
    if (!block_)
      return 0;
    const int count = block_->count.load(std::memory_order_relaxed);
    return count == kPinned ? 1 : count == kLasting || count == kPinnedShared ? INT_MAX : count;
  }

  // Copies a zero-terminated text in. When length + 1 differs from the size
  // this holder moves to a new buffer of exactly length + 1 bytes (other
  // holders keep the old one); otherwise the buffer is reused and every
  // holder sees the new text. A null text counts as empty.
  void Assign(const char *text) requires std::is_same_v<T, char> {
    if (!text)
      text = "";
    const size_t length = std::strlen(text);
    if (length >= size_t(INT_MAX))
      return;
    // The text may lie in this buffer: it is copied out before this holder
    // lets go of the buffer.
    if (int(length) + 1 != GetSize()) {
      _bufferPtr fresh = Unfilled(int(length) + 1);
      std::memcpy(fresh.GetData(), text, length + 1);
      *this = std::move(fresh);
      return;
    }
    std::memmove(GetData(), text, length + 1);
  }

  // Appends a zero-terminated text behind the current contents, growing the
  // buffer through Reserve(need, step) when it is too small. Nothing is cut.
  void Append(const char *text, int step) requires std::is_same_v<T, char> {
    if (!text)
      return;
    const size_t used = TextLength();
    const size_t length = std::strlen(text);
    const size_t need = used + length + 1;
    if (need > size_t(INT_MAX))
      return;
    if (size_t(GetSize()) >= need) {
      std::memmove(GetData() + used, text, length + 1);
      return;
    }
    // The text may lie in this buffer: it is copied while the buffer is
    // still held.
    _bufferPtr bigger = Grown(int(need), step);
    std::memcpy(bigger.GetData() + used, text, length + 1);
    *this = std::move(bigger);
  }

  // Makes room for at least n bytes: nothing when the size is already n or
  // more; otherwise the new size is size + step when that reaches n, else n.
  // The old bytes move to the new buffer, which only this holder takes.
  void Reserve(int n, int step) requires std::is_same_v<T, char> {
    if (GetSize() < n)
      *this = Grown(n, step);
  }

private:
  // A new buffer of size + step bytes when that reaches n, else n, holding
  // this buffer's bytes (the rest zero).
  _bufferPtr Grown(int n, int step) const requires std::is_same_v<T, char> {
    const int size = GetSize();
    const int64_t grown = int64_t(size) + step;
    const int newSize = grown >= n && grown <= INT_MAX ? int(grown) : n;
    _bufferPtr bigger(newSize);
    if (size > 0)
      std::memcpy(bigger.GetData(), GetData(), size_t(size));
    return bigger;
  }

  // Length of the text held, bounded by the size when no terminator is there.
  size_t TextLength() const requires std::is_same_v<T, char> {
    const char *data = GetData();
    return data ? strnlen(data, size_t(GetSize())) : 0;
  }

  struct NoFill {};
  // The holders' counts of a pinned and a lasting buffer: never counted,
  // never freed.
  static constexpr int kPinned = INT_MIN;
  static constexpr int kLasting = INT_MIN + 1;
  static constexpr int kPinnedShared = INT_MIN + 2;

  explicit _bufferPtr(Block *block) : block_(block) {}
  _bufferPtr(NoFill, int n) {
    const size_t elements = n > 0 ? size_t(n) : 0;
    block_ = static_cast<Block *>(::operator new(sizeof(Block) + elements * sizeof(T)));
    new (block_) Block{{1}, int(elements)};
  }

  void Release() noexcept {
    // A shared pinned buffer is left alone as a lasting one: its other
    // holders still read it, and its arena frees it.
    if (block_ && (block_->count.load(std::memory_order_relaxed) == kLasting ||
                   block_->count.load(std::memory_order_relaxed) == kPinnedShared)) {
      block_ = nullptr;
      return;
    }
    if (block_ && block_->count.load(std::memory_order_relaxed) == kPinned) {
#if defined(__SANITIZE_ADDRESS__)
      // Its only holder let go: any later use through a stale pointer is a
      // fault the sanitizer should see, as with a freed heap buffer.
      ASAN_POISON_MEMORY_REGION(block_, PinnedBytes(block_->size));
#endif
      block_ = nullptr;
      return;
    }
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
  alignas(8) static unsigned char memory[_bufferPtr<T>::PinnedBytes(0)];
  static const _bufferPtr<T> empty = _bufferPtr<T>::Lasting(memory, 0);
  return empty;
}
