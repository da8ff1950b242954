#pragma once
// A SectorReader over bytes in memory, for tests and fuzz targets: sectors
// that reach past the end read short (code 5) and leave the rest zero.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/sector_reader.h"

namespace testsupport {

inline SectorReader MemorySectors(const uint8_t *data, size_t size) {
  return [data, size](uint32_t first, uint32_t count, uint8_t *out) -> int {
    uint64_t begin = uint64_t(first) * kSectorBytes;
    uint64_t want = uint64_t(count) * kSectorBytes;
    std::memset(out, 0, want);
    if (begin >= size)
      return 5;
    uint64_t have = std::min<uint64_t>(want, size - begin);
    std::memcpy(out, data + begin, have);
    return have == want ? 0 : 5;
  };
}

inline SectorReader MemorySectors(const std::vector<uint8_t> &image) {
  return MemorySectors(image.data(), image.size());
}

} // namespace testsupport
