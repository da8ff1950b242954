/*
 * Moves and reads within a flat view of raw 2352-byte sectors. ClampedSeek turns a split 64-bit
 * offset into a position inside the view. ReadFlatSectors serves any byte range by asking its
 * fetch callback for whole sectors.
 */
#include "engine/containers/flat_sectors.h"
#include "platform/sector_geometry.h"

#include <algorithm>
#include <array>
#include <cstring>

int64_t ClampedSeek(int64_t position, int64_t size, uint32_t offsetLow, int32_t offsetHigh, int whence) {
  // The high word is taken as signed, so a high word of -1 with a low word of 0xFFFFFFF6 gives
  // -10; from the end of a 1000-byte view that lands at 990.
  const int64_t offset = int64_t((uint64_t(uint32_t(offsetHigh)) << 32) | offsetLow);
  const int64_t base = whence == 1 ? position : whence == 2 ? size : 0;
  int64_t target;
  // Saturate instead of overflowing on hostile offsets.
  if (__builtin_add_overflow(base, offset, &target))
    target = offset > 0 ? size : 0;
  return std::clamp<int64_t>(target, 0, size);
}

size_t ReadFlatSectors(int64_t position, int64_t viewSize, void *buffer, size_t size, size_t count, uint32_t batch,
                       const FetchSectors &fetch) {
  if (!buffer || position < 0 || position >= viewSize)
    return 0;
  size_t want;
  if (__builtin_mul_overflow(size, count, &want))
    want = SIZE_MAX;
  // The request is cut at the view's end. A size x count that overflows counts as everything up to
  // there.
  want = size_t(std::min<uint64_t>(want, uint64_t(viewSize - position)));
  uint8_t *out = static_cast<uint8_t *>(buffer);
  size_t done = 0;
  uint64_t lba = uint64_t(position) / kRawSectorBytes;
  std::array<uint8_t, kRawSectorBytes> scratch;
  auto partial = [&](uint32_t from) {
    if (!fetch(lba, 1, scratch.data()))
      return false;
    const size_t n = std::min<size_t>(kRawSectorBytes - from, want - done);
    std::memcpy(out + done, scratch.data() + from, n);
    done += n;
    ++lba;
    return true;
  };
  if (const uint32_t within = uint32_t(uint64_t(position) % kRawSectorBytes); within != 0 && !partial(within))
    return done;
  batch = std::max<uint32_t>(batch, 1);
  while (want - done >= kRawSectorBytes) {
    const uint32_t n = uint32_t(std::min<uint64_t>((want - done) / kRawSectorBytes, batch));
    if (!fetch(lba, n, out + done))
      return done;
    done += size_t(n) * kRawSectorBytes;
    lba += n;
  }
  if (done < want)
    partial(0);
  return done;
}
