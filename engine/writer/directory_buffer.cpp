/*
 * Places directory records so that none crosses a sector end. DirectoryFill tracks the fill
 * position and the size in whole sectors. DirectoryBuffer applies that decision to a record
 * already written at the fill position, moving it to a new sector when needed.
 */
#include "engine/writer/directory_buffer.h"

#include <cstring>

uint32_t DirectoryFill::Place(uint32_t length) {
  // The test is strict: with size 2048 and fill 2000, a 48-byte record ending exactly at 2048
  // still moves to 2048.
  if (fill_ + length < size_) {
    const uint32_t at = fill_;
    fill_ += length;
    return at;
  }
  const uint32_t at = size_;
  size_ += kSectorBytes;
  fill_ = at + length;
  return at;
}

DirectoryBuffer::DirectoryBuffer(uint32_t fill) : bytes_(kSectorBytes + kSpareBytes, 0), fill_(fill) {}

uint32_t DirectoryBuffer::Settle() {
  const uint32_t from = fill_.Fill();
  const uint32_t length = bytes_[from];
  const uint32_t at = fill_.Place(length);
  if (at != from) {
    bytes_.resize(size_t(fill_.Size()) + kSpareBytes, 0); // vector growth is geometric
    std::memmove(bytes_.data() + at, bytes_.data() + from, length);
    std::memset(bytes_.data() + from, 0, at - from);
  }
  return at;
}
