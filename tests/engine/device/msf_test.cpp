/*
 * Tests of the MSF helpers: BCD encoding, block-to-minute:second:frame conversion into three bytes
 * or bytes 1 to 3 of a four-byte field, and adding blocks to such a field, at 75 frames per second
 * and 60 seconds per minute.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/device/msf.h"

TEST(Msf, EncodeBcdPutsTensInTheHighNibble) {
  EXPECT_EQ(EncodeBcd(0), 0x00);
  EXPECT_EQ(EncodeBcd(9), 0x09);
  EXPECT_EQ(EncodeBcd(10), 0x10);
  EXPECT_EQ(EncodeBcd(59), 0x59);
  EXPECT_EQ(EncodeBcd(99), 0x99);
}

// No 150-block lead-in offset is added: LBA 150 gives 0:2:0, and 4500 = 60 * 75 gives 1:0:0.
TEST(Msf, LbaToMsfAddsNoOffset) {
  struct Case {
    uint32_t n;
    uint8_t m, s, f;
  } cases[] = {{0, 0, 0, 0},      {74, 0, 0, 74},  {75, 0, 1, 0},     {150, 0, 2, 0},
               {4499, 0, 59, 74}, {4500, 1, 0, 0}, {333000, 74, 0, 0}};
  for (const Case &c : cases) {
    // The 0xEE fill shows that each of the three bytes is overwritten.
    uint8_t three[3] = {0xEE, 0xEE, 0xEE};
    LbaToMsf(three, c.n);
    EXPECT_EQ(three[0], c.m) << c.n;
    EXPECT_EQ(three[1], c.s) << c.n;
    EXPECT_EQ(three[2], c.f) << c.n;
    uint8_t four[4] = {0xAB, 0, 0, 0};
    LbaToMsfField(four, c.n);
    EXPECT_EQ(four[0], 0xAB) << "byte 0 is left alone";
    EXPECT_EQ(four[1], c.m) << c.n;
    EXPECT_EQ(four[2], c.s) << c.n;
    EXPECT_EQ(four[3], c.f) << c.n;
  }
}

TEST(Msf, AddBlocksCarriesFramesAndSeconds) {
  struct Case {
    uint8_t m, s, f;
    uint32_t n;
    uint8_t em, es, ef;
  } cases[] = {
      {0, 59, 74, 1, 1, 0, 0}, // both carries at once
      {0, 0, 74, 1, 0, 1, 0},  // frame carry only
      {1, 30, 40, 4500 + 75 * 29 + 34, 2, 59, 74},
      {1, 30, 40, 4500 + 75 * 29 + 35, 3, 0, 0},
      {0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    uint8_t field[4] = {0x55, c.m, c.s, c.f};
    AddBlocksToMsf(field, c.n);
    EXPECT_EQ(field[0], 0x55);
    EXPECT_EQ(field[1], c.em) << int(c.m) << ":" << int(c.s) << ":" << int(c.f) << " + " << c.n;
    EXPECT_EQ(field[2], c.es) << int(c.m) << ":" << int(c.s) << ":" << int(c.f) << " + " << c.n;
    EXPECT_EQ(field[3], c.ef) << int(c.m) << ":" << int(c.s) << ":" << int(c.f) << " + " << c.n;
  }
}

// Adding n to the field of start must equal converting start + n directly, across frame, second
// and minute carries.
TEST(Msf, AddBlocksMatchesConvertingTheSum) {
  for (uint32_t start : {0u, 74u, 4499u, 123456u})
    for (uint32_t n : {1u, 75u, 4500u, 99999u}) {
      uint8_t added[4] = {};
      LbaToMsfField(added, start);
      AddBlocksToMsf(added, n);
      uint8_t direct[4] = {};
      LbaToMsfField(direct, start + n);
      EXPECT_EQ(0, std::memcmp(added, direct, 4)) << start << " + " << n;
    }
}
