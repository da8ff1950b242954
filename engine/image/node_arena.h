#pragma once
// NodeArena: memory for what an opened image's loaders make once per entry
// (names, copies of the records' system-use areas), taken from large blocks
// that the image frees in one piece when it closes. An image of a million
// entries would otherwise cost millions of small heap allocations to open
// and as many frees to close.
//
// What the arena hands out is never freed alone: texts made here are pinned
// buffers (buffer_ptr.h), whose copies go to the heap, so nothing made from
// the arena outlives it once the tree that holds the originals is gone. The
// image frees the arena only after its tree and every background deletion
// of its folders are gone.
#include <cstddef>
#include <atomic>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/image/buffer_ptr.h"

class NodeArena {
public:
  NodeArena() = default;
  NodeArena(const NodeArena &) = delete;
  NodeArena &operator=(const NodeArena &) = delete;
  ~NodeArena() { FreeAll(); }

  // bytes of memory aligned to 8, valid until FreeAll.
  void *Take(size_t bytes);
  // Frees every block. The caller makes sure nothing still points into them.
  void FreeAll();
  // Frees every block but the first, whose memory is handed out again from
  // its start: for an owner that starts over several times (an image's
  // sector allocator is reset on every open), so that each start does not
  // map and make present a block again. The same care as for FreeAll.
  void Rewind();
  // Bytes held in blocks (for the tests).
  size_t HeldBytes() const;

  // A pinned buffer of n elements in the arena, its bytes left as they are.
  template <typename T> _bufferPtr<T> Buffer(int n) {
    return _bufferPtr<T>::Pinned(Take(_bufferPtr<T>::PinnedBytes(n)), n);
  }
  // A pinned copy of text with its terminating zero.
  _bufferPtr<char> Text(std::string_view text);
  // A shared pinned copy of n bytes (buffer_ptr.h), never to be written
  // through: when they equal the bytes of the last such copy, that copy
  // gains a holder instead. Neighbouring entries of an image often carry
  // the same record copy (the same owner, modes and times).
  _bufferPtr<unsigned char> SharedBytes(const void *bytes, int n);

private:
  // Every block is a mapping of its own, laid on whole 2 MiB stretches and
  // offered to the kernel for its 2 MiB pages. On a virtual machine the
  // first touch of every new 4 KiB page costs tens of microseconds even
  // after the kernel made it present, the more so the busier the machine,
  // and a 2 MiB page costs that once: listing an image of 10,000 entries
  // met a thousand such touches before, a few dozen now. The price is that
  // an opened image holds at least one 2 MiB page, however small it is.
  // Where the kernel gives no large page, the block's pages are made
  // present a window at a time, ahead of use, with one call instead of a
  // fault each; a window is a quarter of its block, at most
  // kPresentWindowBytes. Each next block is as large as all before it
  // together, up to the largest size, so a large image takes few blocks; a
  // piece that fits in no block of the next size gets a block of its own.
  static constexpr size_t kLargePageBytes = size_t(1) << 21;
  static constexpr size_t kFirstBlockBytes = kLargePageBytes;
  static constexpr size_t kLargestBlockBytes = size_t(1) << 25;
  static constexpr size_t kPresentWindowBytes = size_t(1) << 18;

  struct Block {
    void *at;
    size_t bytes;
  };

  // Take with lock_ held.
  void *TakeHeld(size_t bytes);
  // A new block of at least bytes; null when there is no memory.
  static Block NewBlock(size_t bytes);
  static void FreeBlock(const Block &block);
  // Hands out block's memory from its start.
  void StartIn(const Block &block);

  // Held for a few instructions at a time (the making of a block aside) and
  // nearly always by the one thread that loads the image, several times per
  // entry: a flag costs a fraction of a mutex's lock and unlock.
  class SpinLock {
  public:
    void lock() {
      while (busy_.exchange(true, std::memory_order_acquire))
        while (busy_.load(std::memory_order_relaxed))
          std::this_thread::yield();
    }
    void unlock() { busy_.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> busy_{false};
  };

  mutable SpinLock lock_; // the loaders of one image may run on any thread
  std::vector<Block> blocks_;
  size_t held_ = 0;
  char *next_ = nullptr; // free space of the newest block
  size_t left_ = 0;
  char *present_ = nullptr; // where the newest block's present pages end
  size_t window_ = 0;       // bytes it makes present at a time
  // The last copy SharedBytes made.
  _bufferPtr<unsigned char> lastShared_ = SharedEmptyBuffer<unsigned char>();
};
