#include "platform/sector_encoding.h"

#include <array>
#include <cstring>

#include "platform/byte_order.h"

namespace {

// ---- EDC ------------------------------------------------------------------

// (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1) with its bits reversed, since
// the code is computed least significant bit first.
constexpr uint32_t kEdcPolynomial = 0xD8018001;

// Four tables so that the loop consumes four bytes per step; table 0 alone is
// the classic byte-at-a-time table.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeEdcTables() {
  std::array<std::array<uint32_t, 256>, 4> t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t crc = b;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ ((crc & 1) ? kEdcPolynomial : 0);
    t[0][b] = crc;
  }
  for (int k = 1; k < 4; ++k)
    for (uint32_t b = 0; b < 256; ++b)
      t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}
constexpr auto kEdc = MakeEdcTables();
static_assert(kEdc[0][1] == 0x90910101 && kEdc[0][2] == 0x91210201);

// ---- GF(2^8) over x^8 + x^4 + x^3 + x^2 + 1, alpha = 2 ----------------------

constexpr uint8_t TimesAlpha(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1D : 0)); }

struct GaloisTables {
  std::array<uint8_t, 256> times_alpha{};
  std::array<uint8_t, 256> times_alpha2{};
  std::array<uint8_t, 256> over_1_plus_alpha{};
};

constexpr GaloisTables MakeGaloisTables() {
  GaloisTables g;
  std::array<uint8_t, 255> antilog{};
  std::array<int, 256> log{};
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    antilog[i] = x;
    log[x] = i;
    x = TimesAlpha(x);
  }
  const int log_1_plus_alpha = log[1 ^ 2];
  for (int v = 0; v < 256; ++v) {
    g.times_alpha[v] = TimesAlpha(uint8_t(v));
    g.times_alpha2[v] = TimesAlpha(TimesAlpha(uint8_t(v)));
    g.over_1_plus_alpha[v] = v ? antilog[(log[v] - log_1_plus_alpha + 255) % 255] : 0;
  }
  return g;
}
constexpr GaloisTables kGf = MakeGaloisTables();

// The ECMA-130 parity pair of one code word v(0) .. v(n-1), data first and
// the two parity symbols last, makes both sum v(i) and sum v(i) * alpha^(n-1-i)
// zero. With s = sum of the data and h = sum d(i) * alpha^(n-3-i) (Horner,
// one multiply by alpha per symbol), the pair is p0 = (s + alpha^2 h) / (1 + alpha)
// and p1 = s + p0.
struct ParityPair {
  uint8_t p0, p1;
};
inline ParityPair SolveParity(uint8_t sum, uint8_t horner) {
  uint8_t p0 = kGf.over_1_plus_alpha[sum ^ kGf.times_alpha2[horner]];
  return {p0, uint8_t(sum ^ p0)};
}

// Multiplies each of eight packed bytes by alpha.
inline uint64_t TimesAlpha8(uint64_t x) {
  uint64_t high = (x >> 7) & 0x0101010101010101ull;
  return ((x & 0x7F7F7F7F7F7F7F7Full) << 1) ^ (high * 0x1D);
}

// Sector bytes from byte 12 on: 1170 words of two bytes, each byte in its own plane.
constexpr size_t kPRowBytes = 86;      // 43 columns x 2 planes
constexpr size_t kPDataRows = 24;
constexpr size_t kPParityOffset = 2064; // word 1032
constexpr size_t kQDiagonals = 26;
constexpr size_t kQDataSymbols = 43;
constexpr size_t kQWordSpan = 1118;     // data and P parity, in words
constexpr size_t kQParityOffset = 2236; // word 1118

const uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

uint8_t ToBcd(int64_t v) { return uint8_t((v / 10) << 4 | (v % 10)); }

} // namespace

uint32_t ComputeEdc(const uint8_t *data, size_t count) {
  uint32_t crc = 0;
  for (; count >= 4; data += 4, count -= 4) {
    crc ^= get_le32(data);
    crc = kEdc[3][crc & 0xFF] ^ kEdc[2][(crc >> 8) & 0xFF] ^ kEdc[1][(crc >> 16) & 0xFF] ^ kEdc[0][crc >> 24];
  }
  for (; count > 0; ++data, --count)
    crc = (crc >> 8) ^ kEdc[0][(crc ^ *data) & 0xFF];
  return crc;
}

void ComputeEccP(uint8_t *from_header) {
  // Column c's i-th symbol is word c + 43 i, so row i of all 43 columns and
  // both planes is one run of 86 bytes: run the Horner steps on eight lanes
  // at a time.
  constexpr size_t kLanes = (kPRowBytes + 7) / 8;
  uint64_t sum[kLanes] = {};
  uint64_t horner[kLanes] = {};
  for (size_t row = 0; row < kPDataRows; ++row) {
    const uint8_t *src = from_header + row * kPRowBytes;
    for (size_t lane = 0; lane < kLanes; ++lane) {
      uint64_t v = 0;
      size_t take = lane + 1 < kLanes ? 8 : kPRowBytes - 8 * lane;
      std::memcpy(&v, src + 8 * lane, take);
      sum[lane] ^= v;
      horner[lane] = TimesAlpha8(horner[lane]) ^ v;
    }
  }
  uint8_t s[kLanes * 8], h[kLanes * 8];
  std::memcpy(s, sum, sizeof s);
  std::memcpy(h, horner, sizeof h);
  uint8_t *first = from_header + kPParityOffset;
  uint8_t *second = first + kPRowBytes;
  for (size_t b = 0; b < kPRowBytes; ++b) {
    ParityPair p = SolveParity(s[b], h[b]);
    first[b] = p.p0;
    second[b] = p.p1;
  }
}

void ComputeEccQ(uint8_t *from_header) {
  uint8_t *first = from_header + kQParityOffset;
  uint8_t *second = first + 2 * kQDiagonals;
  for (size_t k = 0; k < kQDiagonals; ++k) {
    uint8_t s0 = 0, s1 = 0, h0 = 0, h1 = 0;
    size_t word = 43 * k;
    for (size_t i = 0; i < kQDataSymbols; ++i) {
      uint8_t d0 = from_header[2 * word], d1 = from_header[2 * word + 1];
      s0 ^= d0;
      s1 ^= d1;
      h0 = kGf.times_alpha[h0] ^ d0;
      h1 = kGf.times_alpha[h1] ^ d1;
      word += 44;
      if (word >= kQWordSpan)
        word -= kQWordSpan;
    }
    ParityPair p = SolveParity(s0, h0), q = SolveParity(s1, h1);
    first[2 * k] = p.p0;
    second[2 * k] = p.p1;
    first[2 * k + 1] = q.p0;
    second[2 * k + 1] = q.p1;
  }
}

bool WriteSyncAndHeader(uint8_t *sector, int64_t lba, uint8_t mode, int64_t offset) {
  constexpr int64_t kMsfRange = 100 * 60 * 75;
  int64_t address = lba + offset;
  if (address < 0)
    address += kMsfRange;
  if (address < 0 || address >= kMsfRange)
    return false;
  std::memcpy(sector, kSync, sizeof kSync);
  sector[12] = ToBcd(address / 4500);
  sector[13] = ToBcd(address / 75 % 60);
  sector[14] = ToBcd(address % 75);
  sector[15] = mode;
  return true;
}

void EncodeMode1Sector(uint8_t *sector) {
  put_le32(sector + 2064, ComputeEdc(sector, 2064));
  std::memset(sector + 2068, 0, 8);
  ComputeEccP(sector + 12);
  ComputeEccQ(sector + 12);
}

void EncodeMode2Form1Sector(uint8_t *sector) {
  put_le32(sector + 2072, ComputeEdc(sector + 16, 2056));
  // The parity of a Form 1 sector does not cover the header, so that it
  // stays valid wherever the sector is placed.
  uint8_t header[4];
  std::memcpy(header, sector + 12, 4);
  std::memset(sector + 12, 0, 4);
  ComputeEccP(sector + 12);
  ComputeEccQ(sector + 12);
  std::memcpy(sector + 12, header, 4);
}

void EncodeMode2Form2Sector(uint8_t *sector) {
  put_le32(sector + 2348, ComputeEdc(sector + 16, 2332));
}
