#include "engine/image/volume_serial.h"

#include "platform/byte_order.h"

uint32_t ComputeVolumeSerial(const uint8_t *bytes, size_t length) {
  uint8_t lanes[4] = {};
  if (bytes)
    for (size_t k = 0; k < length; ++k)
      lanes[(length - 1 - k) % 4] = uint8_t(lanes[(length - 1 - k) % 4] + bytes[k]);
  return get_le32(lanes);
}

uint32_t ForceVolumeSerial(uint8_t *bytes, size_t length, uint32_t wanted) {
  if (!bytes || length < 4)
    return 0;
  // The lanes of everything before the last four bytes fall exactly as they
  // do in the full length, because 4 is a multiple of the lane count.
  uint8_t lanes[4], want[4], tail[4];
  put_le32(lanes, ComputeVolumeSerial(bytes, length - 4));
  put_le32(want, wanted);
  for (int lane = 0; lane < 4; ++lane)
    tail[lane] = uint8_t(want[lane] - lanes[lane]);
  // Byte length-1 feeds lane 0, byte length-4 lane 3.
  put_be32(bytes + length - 4, get_le32(tail));
  return get_le32(tail);
}
