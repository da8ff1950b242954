#pragma once
// A bounded view of a drive's answer. The drive says how long its answer is;
// that length, cut to the buffer, is where parsing ends. Fields that lie
// wholly or partly past the end read as 0, so a short, truncated or lying
// answer can never make a parser read outside the buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/byte_order.h"

class AnswerBytes {
public:
  AnswerBytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  // Parsing ends at n bytes when that is before the current end.
  void LimitTo(size_t n) { size_ = std::min(size_, n); }
  size_t Size() const { return size_; }
  const uint8_t *Data() const { return data_; }
  bool Holds(size_t at, size_t n) const { return at <= size_ && n <= size_ - at; }

  uint8_t U8(size_t at) const { return Holds(at, 1) ? data_[at] : 0; }
  uint16_t Be16(size_t at) const { return Holds(at, 2) ? get_be16(data_ + at) : 0; }
  uint32_t Be24(size_t at) const { return Holds(at, 3) ? get_be24(data_ + at) : 0; }
  uint32_t Be32(size_t at) const { return Holds(at, 4) ? get_be32(data_ + at) : 0; }
  // How many records of record_size fit between at and the end.
  size_t RecordsFrom(size_t at, size_t record_size) const { return at < size_ ? (size_ - at) / record_size : 0; }

private:
  const uint8_t *data_;
  size_t size_;
};
