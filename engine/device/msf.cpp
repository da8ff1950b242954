/*
 * Splits a block count into minute, second and frame at 75 frames a second, and packs values as
 * BCD for formats that want it.
 */
#include "engine/device/msf.h"

namespace {
constexpr uint32_t kFramesPerSecond = 75;
constexpr uint32_t kFramesPerMinute = 60 * kFramesPerSecond;
} // namespace

// For example, 42 gives 0x42.
uint8_t EncodeBcd(uint8_t value) { return uint8_t(((value / 10) << 4) | (value % 10)); }

void LbaToMsfField(uint8_t field[4], uint32_t n) {
  field[1] = uint8_t(n / kFramesPerMinute);
  field[2] = uint8_t((n / kFramesPerSecond) % 60);
  field[3] = uint8_t(n % kFramesPerSecond);
}

void AddBlocksToMsf(uint8_t field[4], uint32_t n) {
  // Each field gains less than its limit, so a single carry below brings frames under 75 and
  // seconds under 60 when the field held valid values.
  field[3] = uint8_t(field[3] + n % kFramesPerSecond);
  field[2] = uint8_t(field[2] + (n / kFramesPerSecond) % 60);
  field[1] = uint8_t(field[1] + n / kFramesPerMinute);
  if (field[3] > 74) {
    field[3] = uint8_t(field[3] - 75);
    ++field[2];
  }
  if (field[2] >= 60) {
    field[2] = uint8_t(field[2] - 60);
    ++field[1];
  }
}

// For example, 4576 gives 1 minute, 1 second, frame 1.
void LbaToMsf(uint8_t field[3], uint32_t n) {
  field[0] = uint8_t(n / kFramesPerMinute);
  field[1] = uint8_t((n % kFramesPerMinute) / kFramesPerSecond);
  field[2] = uint8_t(n % kFramesPerSecond);
}
