#include <gtest/gtest.h>

#include "engine/image/bcd.h"

namespace {

uint8_t ToBcd(int n) { return uint8_t(((n / 10) << 4) | (n % 10)); }

TEST(BcdIncrement, StepsEveryTwoDigitValueAndWrapsAfter99) {
  for (int n = 0; n <= 99; ++n)
    EXPECT_EQ(BcdIncrement(ToBcd(n)), ToBcd((n + 1) % 100)) << n;
}

TEST(BcdIncrement, CarriesOutOfInvalidDigitsTheSameWay) {
  struct Case {
    uint8_t in, out;
  };
  const Case cases[] = {
      {0x0A, 0x10}, // low digit past 9 carries
      {0x9F, 0xA0}, // +1 gives a clean low digit, so no carry is looked at
      {0x9A, 0x00}, // carry out of the top digit wraps to 0
      {0xFF, 0x00},
  };
  for (const Case &c : cases)
    EXPECT_EQ(BcdIncrement(c.in), c.out) << std::hex << int(c.in);
}

} // namespace
