#include "engine/image/node_arena.h"

#include <climits>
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
  std::lock_guard<std::mutex> hold(lock_);
  return TakeHeld(bytes);
}

void *NodeArena::TakeHeld(size_t bytes) {
  const size_t need = RoundUp8(bytes == 0 ? 1 : bytes);
  if (need + kGapBytes > left_) {
    const size_t size = need + kGapBytes > kBlockBytes ? need + kGapBytes : kBlockBytes;
    void *block = ::operator new(size);
    blocks_.push_back(block);
    held_ += size;
    next_ = static_cast<char *>(block);
    left_ = size;
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(next_, left_);
#endif
  }
  char *piece = next_;
  next_ += need + kGapBytes;
  left_ -= need + kGapBytes;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(piece, bytes);
#endif
  return piece;
}

void NodeArena::FreeAll() {
  std::lock_guard<std::mutex> hold(lock_);
  lastShared_ = SharedEmptyBuffer<unsigned char>();
  for (void *block : blocks_)
    ::operator delete(block);
  blocks_.clear();
  held_ = 0;
  next_ = nullptr;
  left_ = 0;
}

size_t NodeArena::HeldBytes() const {
  std::lock_guard<std::mutex> hold(lock_);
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
  std::lock_guard<std::mutex> hold(lock_);
  if (n > 0 && lastShared_.GetSize() == n && std::memcmp(lastShared_.GetData(), bytes, size_t(n)) == 0)
    return lastShared_.AnotherHolder();
  _bufferPtr<unsigned char> out =
      _bufferPtr<unsigned char>::PinnedShared(TakeHeld(_bufferPtr<unsigned char>::PinnedBytes(n)), n);
  if (n > 0)
    std::memcpy(out.GetData(), bytes, size_t(n));
  lastShared_ = out.AnotherHolder();
  return out;
}
