#include "engine/image/node_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizer every piece is followed by a poisoned gap, so a write
// past a piece's end is reported rather than landing in its neighbour.
constexpr size_t kGapBytes = 8;
#else
constexpr size_t kGapBytes = 0;
#endif

size_t RoundUp8(size_t bytes) { return (bytes + 7) & ~size_t(7); }

} // namespace

void *NodeArena::Take(size_t bytes) {
  std::lock_guard<SpinLock> hold(lock_);
  return TakeHeld(bytes);
}

NodeArena::Block NodeArena::NewBlock(size_t bytes) {
  // Whole large pages, at an address a large page may start at: the kernel
  // gives large pages only to aligned stretches, and not every kernel
  // aligns a mapping by itself. The extra room mapped for the alignment is
  // given back at once.
  bytes = (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const size_t mapped = bytes + kLargePageBytes;
  void *at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED)
    throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(at);
  const uintptr_t aligned = (start + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
  if (aligned > start)
    ::munmap(at, aligned - start);
  if (const size_t tail = start + mapped - (aligned + bytes); tail > 0)
    ::munmap(reinterpret_cast<void *>(aligned + bytes), tail);
  // A wish the kernel may ignore (large pages off, or none free).
  ::madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
  return {reinterpret_cast<void *>(aligned), bytes};
}

void NodeArena::FreeBlock(const Block &block) {
#if defined(__SANITIZE_ADDRESS__)
  // Mapped memory may come back at the same place for someone else.
  ASAN_UNPOISON_MEMORY_REGION(block.at, block.bytes);
#endif
  ::munmap(block.at, block.bytes);
}

void NodeArena::StartIn(const Block &block) {
  next_ = static_cast<char *>(block.at);
  left_ = block.bytes;
  present_ = next_;
  window_ = std::min(kPresentWindowBytes, block.bytes / 4);
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(next_, left_);
#endif
}

void *NodeArena::TakeHeld(size_t bytes) {
  const size_t need = RoundUp8(bytes == 0 ? 1 : bytes);
  if (need + kGapBytes > left_) {
    const size_t grown = std::clamp(held_, kFirstBlockBytes, kLargestBlockBytes);
    const Block block = NewBlock(std::max(need + kGapBytes, grown));
    blocks_.push_back(block);
    held_ += block.bytes;
    StartIn(block);
  }
  char *piece = next_;
  next_ += need + kGapBytes;
  left_ -= need + kGapBytes;
  if (next_ > present_) {
    // The next window up to the block's end, in one call; a kernel
    // without it leaves the pages to fault in one by one.
    const size_t behind = size_t(next_ - present_);
    const size_t window = (behind + window_ - 1) / window_ * window_;
    const size_t length = std::min(window, size_t(next_ + left_ - present_));
    ::madvise(present_, length, MADV_POPULATE_WRITE);
    present_ += length;
  }
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(piece, bytes);
#endif
  return piece;
}

void NodeArena::FreeAll() {
  std::lock_guard<SpinLock> hold(lock_);
  lastShared_ = SharedEmptyBuffer<unsigned char>();
  for (const Block &block : blocks_)
    FreeBlock(block);
  blocks_.clear();
  held_ = 0;
  next_ = nullptr;
  left_ = 0;
  present_ = nullptr;
}

void NodeArena::Rewind() {
  std::lock_guard<SpinLock> hold(lock_);
  // The last shared copy's holder count lies in memory about to be reused.
  lastShared_ = SharedEmptyBuffer<unsigned char>();
  if (blocks_.empty())
    return;
  for (size_t i = 1; i < blocks_.size(); ++i)
    FreeBlock(blocks_[i]);
  blocks_.resize(1);
  held_ = blocks_[0].bytes;
  StartIn(blocks_[0]);
}

size_t NodeArena::HeldBytes() const {
  std::lock_guard<SpinLock> hold(lock_);
  return held_;
}

_bufferPtr<char> NodeArena::Text(std::string_view text) {
  if (text.size() >= size_t(INT_MAX))
    text = {};
  _bufferPtr<char> out = Buffer<char>(int(text.size()) + 1);
  std::memcpy(out.GetData(), text.data(), text.size());
  out[int(text.size())] = 0;
  return out;
}

_bufferPtr<unsigned char> NodeArena::SharedBytes(const void *bytes, int n) {
  if (n < 0)
    n = 0;
  std::lock_guard<SpinLock> hold(lock_);
  if (n > 0 && lastShared_.GetSize() == n && std::memcmp(lastShared_.GetData(), bytes, size_t(n)) == 0)
    return lastShared_.AnotherHolder();
  _bufferPtr<unsigned char> out =
      _bufferPtr<unsigned char>::PinnedShared(TakeHeld(_bufferPtr<unsigned char>::PinnedBytes(n)), n);
  if (n > 0)
    std::memcpy(out.GetData(), bytes, size_t(n));
  lastShared_ = out.AnotherHolder();
  return out;
}
