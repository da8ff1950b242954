// The encoders are checked against a bit-serial model of the code equations,
// never against their own tables: a CRC computed one bit at a time with the
// polynomial multiplied out here, and GF(2^8) products by shift and xor.
#include "engine/image/sector_encoding.h"

#include "engine/image/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Sector = std::array<uint8_t, kRawSectorBytes>;

// Carry-less product of two polynomials over GF(2).
uint64_t ClMul(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i)
    if (b >> i & 1)
      r ^= a << i;
  return r;
}

uint32_t Reflect32(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i)
    r |= ((v >> i) & 1u) << (31 - i);
  return r;
}

uint32_t BitSerialEdc(const uint8_t *data, size_t count) {
  // (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), without its x^32 term.
  const uint64_t product = ClMul((1u << 16) | (1u << 15) | (1u << 2) | 1u, (1u << 16) | (1u << 2) | (1u << 1) | 1u);
  const uint32_t reflected = Reflect32(uint32_t(product));
  uint32_t crc = 0;
  for (size_t i = 0; i < count; ++i)
    for (int bit = 0; bit < 8; ++bit) {
      uint32_t in = (data[i] >> bit) & 1u;
      bool feedback = ((crc ^ in) & 1u) != 0;
      crc >>= 1;
      if (feedback)
        crc ^= reflected;
    }
  return crc;
}

uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1)
      r ^= a;
    a = uint8_t((a << 1) ^ ((a & 0x80) ? 0x1D : 0)); // x^8 = x^4 + x^3 + x^2 + 1
    b >>= 1;
  }
  return r;
}

uint8_t GfPow(uint8_t a, int n) {
  uint8_t r = 1;
  while (n-- > 0)
    r = GfMul(r, a);
  return r;
}

// Both syndromes of a code word: sum v(i) and sum v(i) * alpha^(n-1-i).
bool SyndromesZero(const std::vector<uint8_t> &v) {
  uint8_t s0 = 0, s1 = 0;
  const int n = int(v.size());
  for (int i = 0; i < n; ++i) {
    s0 ^= v[i];
    s1 ^= GfMul(v[i], GfPow(2, n - 1 - i));
  }
  return s0 == 0 && s1 == 0;
}

// Every P column and Q diagonal of both planes, from sector byte 12 on.
std::vector<std::vector<uint8_t>> CodeWords(const Sector &s) {
  const uint8_t *w = s.data() + 12;
  std::vector<std::vector<uint8_t>> words;
  for (int plane = 0; plane < 2; ++plane) {
    for (int c = 0; c < 43; ++c) {
      std::vector<uint8_t> v;
      for (int i = 0; i < 26; ++i)
        v.push_back(w[2 * (c + 43 * i) + plane]);
      words.push_back(v);
    }
    for (int k = 0; k < 26; ++k) {
      std::vector<uint8_t> v;
      for (int i = 0; i < 43; ++i)
        v.push_back(w[2 * ((43 * k + 44 * i) % 1118) + plane]);
      v.push_back(w[2 * (1118 + k) + plane]);
      v.push_back(w[2 * (1144 + k) + plane]);
      words.push_back(v);
    }
  }
  return words;
}

bool ParityHolds(const Sector &s) {
  for (const auto &v : CodeWords(s))
    if (!SyndromesZero(v))
      return false;
  return true;
}

Sector RandomSector(std::mt19937 &rng) {
  Sector s;
  for (auto &b : s)
    b = uint8_t(rng());
  return s;
}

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
  for (size_t start = 0; start < 4; ++start)
    for (size_t len : {0, 1, 2, 3, 4, 5, 7, 8, 63, 2056, 2064, 2332})
      EXPECT_EQ(ComputeEdc(data.data() + start, len), BitSerialEdc(data.data() + start, len))
          << "start " << start << " length " << len;
}

TEST(SectorEncoding, ZeroDataGivesZeroParity) {
  Sector s;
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
  const Case cases[] = {
      {0, 150, 0x00, 0x02, 0x00},      {16, 150, 0x00, 0x02, 0x16},   {74, 0, 0x00, 0x00, 0x74},
      {75, 0, 0x00, 0x01, 0x00},       {4500, 0, 0x01, 0x00, 0x00},   {449849, 150, 0x99, 0x59, 0x74},
      {-150, 150, 0x00, 0x00, 0x00},   {-151, 150, 0x99, 0x59, 0x74}, {-45150, 150, 0x90, 0x00, 0x00},
  };
  for (const Case &c : cases) {
    Sector s{};
    ASSERT_TRUE(WriteSyncAndHeader(s.data(), c.lba, 2, c.offset)) << c.lba;
    const uint8_t want[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, c.m, c.s, c.f, 2};
    EXPECT_EQ(0, std::memcmp(s.data(), want, 16)) << c.lba;
  }
  Sector s{};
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
  const Case cases[] = {
      {"mode 1", EncodeMode1Sector, 0, 2064, true},
      {"mode 2 form 1", EncodeMode2Form1Sector, 16, 2072, true},
      {"mode 2 form 2", EncodeMode2Form2Sector, 16, 2348, false},
  };
  std::mt19937 rng(11);
  for (const Case &c : cases) {
    Sector s = RandomSector(rng);
    ASSERT_TRUE(WriteSyncAndHeader(s.data(), 16, c.encode == EncodeMode1Sector ? 1 : 2));
    const Sector before = s;
    c.encode(s.data());
    EXPECT_EQ(0, std::memcmp(s.data(), before.data(), c.edc_at)) << c.name << ": sync, header or data changed";
    EXPECT_EQ(get_le32(s.data() + c.edc_at), BitSerialEdc(s.data() + c.edc_from, c.edc_at - c.edc_from)) << c.name;
    if (!c.parity) {
      EXPECT_EQ(0, std::memcmp(s.data() + c.edc_at + 4, before.data() + c.edc_at + 4, kRawSectorBytes - c.edc_at - 4))
          << c.name << ": no parity expected";
      continue;
    }
    // Mode 1 pads the EDC with eight zero bytes; Form 1 parity leaves the header out.
    Sector checked = s;
    if (c.encode == EncodeMode1Sector)
      for (size_t i = 2068; i < 2076; ++i)
        EXPECT_EQ(s[i], 0) << c.name << " byte " << i;
    else
      std::memset(checked.data() + 12, 0, 4);
    EXPECT_TRUE(ParityHolds(checked)) << c.name;
  }
}

} // namespace
