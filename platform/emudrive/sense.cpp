/*
 * Packs a Sense into the 18-byte fixed sense layout and copies as much of it as the caller's
 * buffer holds.
 */
#include "platform/emudrive/sense.h"

#include <algorithm>
#include <cstring>

namespace platform::emu {

size_t WriteFixedSense(const Sense &sense, uint8_t *out, size_t capacity) {
  uint8_t fixed[kFixedSenseLength] = {};
  fixed[0] = 0x70; // current error, fixed format
  fixed[2] = sense.key & 0x0F;
  fixed[7] = kFixedSenseLength - 8;
  fixed[12] = sense.asc;
  fixed[13] = sense.ascq;
  // With a capacity of 10, only the first 10 bytes are copied, so the asc and ascq at bytes 12 and
  // 13 are left out.
  size_t length = std::min(capacity, kFixedSenseLength);
  if (out)
    std::memcpy(out, fixed, length);
  return out ? length : 0;
}

} // namespace platform::emu
