#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "volume_serial.h"

namespace {

TEST(VolumeSerial, LanesCountFromTheLastByte) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  // Byte 4 and byte 0 share lane 0; bytes 3, 2, 1 fill lanes 1, 2, 3.
  EXPECT_EQ(ComputeVolumeSerial(bytes, 5), 0x02030406u);
  EXPECT_EQ(ComputeVolumeSerial(bytes, 0), 0u);
  const std::vector<uint8_t> zeros(2048, 0);
  EXPECT_EQ(ComputeVolumeSerial(zeros.data(), zeros.size()), 0u);
  const std::vector<uint8_t> full(8, 0xFF);
  EXPECT_EQ(ComputeVolumeSerial(full.data(), full.size()), 0xFEFEFEFEu); // lanes wrap modulo 256
}

TEST(VolumeSerial, ForceBelowFourBytesWritesNothing) {
  uint8_t bytes[3] = {9, 9, 9};
  EXPECT_EQ(ForceVolumeSerial(bytes, 3, 0x12345678), 0u);
  EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 27);
}

// Any buffer, any length from 4 on (not only whole descriptors), any
// wanted serial: forcing then computing gives the serial back, and only the
// last four bytes change.
TEST(VolumeSerial, ForceThenComputeRoundTrips) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 300; ++round) {
    const size_t length = round < 100 ? 2048 : 4 + random() % 3000;
    std::vector<uint8_t> bytes(length);
    for (auto &b : bytes)
      b = uint8_t(random());
    const std::vector<uint8_t> before = bytes;
    const uint32_t wanted = uint32_t(random());
    const uint32_t written = ForceVolumeSerial(bytes.data(), length, wanted);
    ASSERT_EQ(ComputeVolumeSerial(bytes.data(), length), wanted) << length;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end() - 4, before.begin()));
    EXPECT_EQ(written, uint32_t(bytes[length - 1]) | uint32_t(bytes[length - 2]) << 8 |
                           uint32_t(bytes[length - 3]) << 16 | uint32_t(bytes[length - 4]) << 24);
  }
}

} // namespace
