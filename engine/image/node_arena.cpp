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

// The smallest block given large pages (see the header).
constexpr size_t kLargePageBlockBytes = size_t(1) << 23;

} // namespace

void *NodeArena::Take(size_t bytes) {
  std::lock_guard<SpinLock> hold(lock_);
  return TakeHeld(bytes);
}

NodeArena::Block NodeArena::NewBlock(size_t bytes) {
  if (bytes < kMappedBlockBytes)
    return {::operator new(bytes), bytes, false};
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  bytes = (bytes + page - 1) & ~(page - 1);
  void *at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED)
    throw std::bad_alloc();
  // Only the 2 MiB-aligned stretches inside the block can take a large page;
  // the advice is a wish the kernel may ignore.
  if (bytes >= kLargePageBlockBytes)
    ::madvise(at, bytes, MADV_HUGEPAGE);
  return {at, bytes, true};
}

void NodeArena::FreeBlock(const Block &block) {
  if (block.mapped)
    ::munmap(block.at, block.bytes);
  else
    ::operator delete(block.at);
}

void *NodeArena::TakeHeld(size_t bytes) {
  const size_t need = RoundUp8(bytes == 0 ? 1 : bytes);
  if (need + kGapBytes > left_) {
    const size_t grown = std::clamp(held_, kFirstBlockBytes, kLargestBlockBytes);
    const Block block = NewBlock(std::max(need + kGapBytes, grown));
    blocks_.push_back(block);
    held_ += block.bytes;
    next_ = static_cast<char *>(block.at);
    left_ = block.bytes;
    present_ = block.mapped ? next_ : nullptr;
    window_ = std::min(kPresentWindowBytes, block.bytes / 4);
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(next_, left_);
#endif
  }
  char *piece = next_;
  next_ += need + kGapBytes;
  left_ -= need + kGapBytes;
  if (present_ != nullptr && next_ > present_) {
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
  for (const Block &block : blocks_) {
#if defined(__SANITIZE_ADDRESS__)
    // Mapped memory may come back at the same place for someone else.
    if (block.mapped)
      ASAN_UNPOISON_MEMORY_REGION(block.at, block.bytes);
#endif
    FreeBlock(block);
  }
  blocks_.clear();
  held_ = 0;
  next_ = nullptr;
  left_ = 0;
  present_ = nullptr;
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
