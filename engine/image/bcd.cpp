#include "engine/image/bcd.h"

uint8_t BcdIncrement(uint8_t v) {
  uint8_t w = uint8_t(v + 1);
  if ((w & 0x0F) < 10)
    return w;
  // The low digit overflowed: carry into the high digit, which wraps after 9.
  w = uint8_t((w & 0xF0) + 0x10);
  return w > 0x90 ? 0 : w;
}
