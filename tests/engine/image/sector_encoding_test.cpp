// The encoders are checked against a bit-serial model of the code equations
// (support/raw_sector_check), never against their own tables.
#include "platform/sector_encoding.h"

#include "platform/byte_order.h"
#include "support/raw_sector_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Sector = std::array<uint8_t, kRawSectorBytes>;

using testsupport::BitSerialEdc;

// Checks the parity of a whole raw sector with the separate model, not with the encoder's tables.
bool ParityHolds(const Sector &s) { return testsupport::RawParityHolds(s.data()); }

Sector RandomSector(std::mt19937 &rng) {
  Sector s;
  for (auto &b : s)
    b = uint8_t(rng());
  return s;
}

// The register starts at zero, and zero bytes keep it there. So an empty input and 4099 zero bytes
// both give 0.
TEST(SectorEncoding, EdcTableEntriesAndZeroInput) {
  const uint8_t one = 1, two = 2;
  EXPECT_EQ(ComputeEdc(&one, 1), 0x90910101u);
  EXPECT_EQ(ComputeEdc(&two, 1), 0x91210201u);
  EXPECT_EQ(ComputeEdc(nullptr, 0), 0u);
  std::vector<uint8_t> zeros(4099, 0);
  EXPECT_EQ(ComputeEdc(zeros.data(), zeros.size()), 0u);
}

TEST(SectorEncoding, EdcMatchesBitSerialCrcForEveryLengthAndAlignment) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(2400);
  for (auto &b : data)
    b = uint8_t(rng());
  // Starts 0 to 3 cover every alignment. Lengths 2064, 2056 and 2332 are the EDC spans of the
  // three whole-sector encoders below.
  for (size_t start = 0; start < 4; ++start)
    for (size_t len : {0, 1, 2, 3, 4, 5, 7, 8, 63, 2056, 2064, 2332})
      EXPECT_EQ(ComputeEdc(data.data() + start, len), BitSerialEdc(data.data() + start, len))
          << "start " << start << " length " << len;
}

TEST(SectorEncoding, ZeroDataGivesZeroParity) {
  Sector s;
  // The 0xAA fill stays behind in any parity byte the encoders skip, so the test can tell a
  // skipped byte from a zero one.
  s.fill(0xAA);
  std::memset(s.data() + 12, 0, 2064);
  ComputeEccP(s.data() + 12);
  ComputeEccQ(s.data() + 12);
  for (size_t i = 2076; i < kRawSectorBytes; ++i)
    ASSERT_EQ(s[i], 0) << "byte " << i;
}

TEST(SectorEncoding, ParityOfRandomSectorsSatisfiesBothSyndromes) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round) {
    Sector s = RandomSector(rng);
    Sector before = s;
    ComputeEccP(s.data() + 12);
    ComputeEccQ(s.data() + 12);
    ASSERT_TRUE(ParityHolds(s)) << "round " << round;
    // Only the parity area is written.
    ASSERT_EQ(0, std::memcmp(s.data(), before.data(), 2076));
  }
}

TEST(SectorEncoding, SparseSectorsSatisfyBothSyndromes) {
  // Mostly-zero sectors exercise the zero symbols in every position.
  std::mt19937 rng(99);
  for (int round = 0; round < 20; ++round) {
    Sector s{};
    for (int i = 0; i <= round; ++i)
      s[12 + rng() % 2064] = uint8_t(rng() | 1);
    ComputeEccP(s.data() + 12);
    ComputeEccQ(s.data() + 12);
    ASSERT_TRUE(ParityHolds(s)) << "round " << round;
  }
}

TEST(SectorEncoding, OneFlippedByteBreaksTheSyndromes) {
  std::mt19937 rng(5);
  Sector s = RandomSector(rng);
  EncodeMode1Sector(s.data());
  ASSERT_TRUE(ParityHolds(s));
  // The positions sit on both sides of 2076, where parity begins, and of 2248, as well as at the
  // first and last bytes.
  for (size_t at : {size_t(12), size_t(1000), size_t(2075), size_t(2076), size_t(2247), size_t(2248), size_t(2351)}) {
    Sector bad = s;
    bad[at] ^= 0x40;
    EXPECT_FALSE(ParityHolds(bad)) << "byte " << at;
  }
}

TEST(SectorEncoding, SyncAndHeaderCarryTheBcdAddress) {
  struct Case {
    int64_t lba, offset;
    uint8_t m, s, f;
  };
  // The address counts lba + offset frames, with 75 frames to a second. For example, 4500 frames
  // is 60 s, which is 01:00:00, and 449849 + 150 is 99:59:74. Negative totals wrap: -151 + 150 =
  // -1 becomes 99:59:74, and -45000 becomes 90:00:00.
  const Case cases[] = {
      {0, 150, 0x00, 0x02, 0x00},    {16, 150, 0x00, 0x02, 0x16},   {74, 0, 0x00, 0x00, 0x74},
      {75, 0, 0x00, 0x01, 0x00},     {4500, 0, 0x01, 0x00, 0x00},   {449849, 150, 0x99, 0x59, 0x74},
      {-150, 150, 0x00, 0x00, 0x00}, {-151, 150, 0x99, 0x59, 0x74}, {-45150, 150, 0x90, 0x00, 0x00},
  };
  for (const Case &c : cases) {
    Sector s{};
    ASSERT_TRUE(WriteSyncAndHeader(s.data(), c.lba, 2, c.offset)) << c.lba;
    // Twelve sync bytes, then minute, second and frame in BCD, then the mode byte.
    const uint8_t want[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, c.m, c.s, c.f, 2};
    EXPECT_EQ(0, std::memcmp(s.data(), want, 16)) << c.lba;
  }
  Sector s{};
  // With the default offset, both addresses fall outside the encodable range. The call fails and
  // writes nothing, so s stays all zero.
  EXPECT_FALSE(WriteSyncAndHeader(s.data(), 449850, 1));
  EXPECT_FALSE(WriteSyncAndHeader(s.data(), -450151, 1));
  EXPECT_EQ(s, Sector{});
}

TEST(SectorEncoding, WholeSectorEncodersFillEdcAndParity) {
  struct Case {
    const char *name;
    void (*encode)(uint8_t *);
    size_t edc_from, edc_at;
    bool parity;
  };
  // Each entry gives where the encoder's EDC span starts, where the EDC is stored, and whether P
  // and Q parity follow it.
  const Case cases[] = {
      {"mode 1", EncodeMode1Sector, 0, 2064, true},
      {"mode 2 form 1", EncodeMode2Form1Sector, 16, 2072, true},
      {"mode 2 form 2", EncodeMode2Form2Sector, 16, 2348, false},
  };
  std::mt19937 rng(11);
  for (const Case &c : cases) {
    Sector s = RandomSector(rng);
    // The header is written first, because the check at 584 expects the encoder to leave it
    // untouched.
    ASSERT_TRUE(WriteSyncAndHeader(s.data(), 16, c.encode == EncodeMode1Sector ? 1 : 2));
    const Sector before = s;
    c.encode(s.data());
    EXPECT_EQ(0, std::memcmp(s.data(), before.data(), c.edc_at)) << c.name << ": sync, header or data changed";
    // The EDC is stored little-endian right after the span it covers.
    EXPECT_EQ(get_le32(s.data() + c.edc_at), BitSerialEdc(s.data() + c.edc_from, c.edc_at - c.edc_from)) << c.name;
    if (!c.parity) {
      EXPECT_EQ(0, std::memcmp(s.data() + c.edc_at + 4, before.data() + c.edc_at + 4, kRawSectorBytes - c.edc_at - 4))
          << c.name << ": no parity expected";
      continue;
    }
    // Mode 1 pads the EDC with eight zero bytes; Form 1 parity leaves the header out.
    Sector checked = s;
    // Mode 1 keeps bytes 2068 to 2075 zero. Form 1 parity is computed as if the four header bytes
    // were zero, so a copy with them cleared is checked.
    if (c.encode == EncodeMode1Sector)
      for (size_t i = 2068; i < 2076; ++i)
        EXPECT_EQ(s[i], 0) << c.name << " byte " << i;
    else
      std::memset(checked.data() + 12, 0, 4);
    EXPECT_TRUE(ParityHolds(checked)) << c.name;
  }
}

} // namespace
