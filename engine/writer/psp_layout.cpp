/*
 * Rewrites a 2048-byte primary volume descriptor in place for a PSP game image. Small helpers fill
 * inclusive byte ranges with spaces or zeros, pad and copy identifier text, and set single bytes,
 * and ApplyPspLayout runs them in a fixed order.
 */
#include "engine/writer/psp_layout.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "engine/image/iso_volume_descriptor.h"

namespace {

// Both ends are inclusive: Spaces(d, 915, 1023) fills 1023 - 915 + 1 = 109 bytes.
void Spaces(uint8_t *descriptor, int first, int last) {
  std::memset(descriptor + first, ' ', size_t(last - first + 1));
}
void Zeros(uint8_t *descriptor, int first, int last) { std::memset(descriptor + first, 0, size_t(last - first + 1)); }

// The whole field is spaced first, so a shorter text leaves trailing spaces rather than older
// bytes, and no terminator is copied.
void PutText(uint8_t *descriptor, int at, int width, const char *text) {
  std::memset(descriptor + at, ' ', size_t(width));
  std::memcpy(descriptor + at, text, std::strlen(text));
}

void PutBytes(uint8_t *descriptor, std::initializer_list<std::pair<int, uint8_t>> bytes) {
  for (const auto &[at, value] : bytes)
    descriptor[at] = value;
}

} // namespace

void ApplyPspLayout(uint8_t *d) {
  PutText(d, kVolDescSystemId, 32, "PSP GAME");
  PutText(d, kVolDescApplicationId, 128, "PSP GAME");
  d[kVolDescStructureVersion] = 1;
  Zeros(d, 883, 914);
  Spaces(d, 915, 1023);
  std::memcpy(d + 1024, "CD-XA001", 8);
  Spaces(d, 1032, 1138);
  // Each zero range is laid down before the single bytes set inside it; swapping the two calls
  // would wipe those bytes.
  Zeros(d, 1139, 1170);
  PutBytes(d, {{1147, 8}, {1149, 36}, {1152, 1}, {1153, 10}, {1159, 37}, {1163, 37}});
  Spaces(d, 1171, 1207);
  Zeros(d, 1208, 1234);
  PutBytes(d, {{1211, 8},
               {1216, 1},
               {1217, 15},
               {1219, 0x70},
               {1220, 0xE4},
               {1221, 0x47},
               {1223, 0x20},
               {1227, 0x20},
               {1231, 1}});
  Spaces(d, 1235, 1266);
  Zeros(d, 1267, 1298);
  PutBytes(d, {{1275, 20}, {1277, 8}, {1280, 1}, {1281, 31}, {1287, 0x80}, {1291, 0x80}});
  Spaces(d, 1299, 1394);
}
