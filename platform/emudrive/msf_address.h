#pragma once
// Disc addresses in the two forms MMC answers use: a big-endian LBA, or
// minute, second and frame of disc time (binary, LBA 0 = 00:02:00).
#include <cstdint>

#include "platform/byte_order.h"

namespace platform::emu {

constexpr int64_t kMsfOffset = 150;

// Three bytes M, S, F of lba's disc time; minutes past 255 are clamped.
inline void PutMsf(uint8_t *out, int64_t lba) {
  int64_t frames = lba + kMsfOffset;
  if (frames < 0)
    frames = 0;
  int64_t minutes = frames / 4500;
  out[0] = uint8_t(minutes > 255 ? 255 : minutes);
  out[1] = uint8_t((frames / 75) % 60);
  out[2] = uint8_t(frames % 75);
}

// Four bytes: 0, M, S, F when msf, else the big-endian LBA.
inline void PutAddress(uint8_t *out, uint32_t lba, bool msf) {
  if (msf) {
    out[0] = 0;
    PutMsf(out + 1, lba);
  } else {
    put_be32(out, lba);
  }
}

} // namespace platform::emu
