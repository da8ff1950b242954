#pragma once
// Whether a run of bytes holds nothing but zeros: padding that readers
// skip, and data that a sparse file may keep as a hole.
#include <cstddef>
#include <cstdint>
#include <cstring>

// True for length 0 as well. A run that starts with a zero and equals
// itself shifted by one byte is all zeros; memcmp does that at memory
// speed, which matters for the gigabytes of a large file's data.
inline bool AllZeroBytes(const void *data, size_t length) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  return length == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, length - 1) == 0);
}
