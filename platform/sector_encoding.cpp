#include "platform/sector_encoding.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

// ---- EDC ------------------------------------------------------------------

// (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1) with its bits reversed, since
// the code is computed least significant bit first.
constexpr uint32_t kEdcPolynomial = 0xD8018001;

// Eight tables so that the loop consumes eight bytes per step (slicing by
// eight); table 0 alone is the classic byte-at-a-time table, and table k
// carries a byte through k further zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeEdcTables() {
  std::array<std::array<uint32_t, 256>, 8> t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t crc = b;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ ((crc & 1) ? kEdcPolynomial : 0);
    t[0][b] = crc;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t b = 0; b < 256; ++b)
      t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}
constexpr auto kEdc = MakeEdcTables();
static_assert(kEdc[0][1] == 0x90910101 && kEdc[0][2] == 0x91210201);

// ---- GF(2^8) over x^8 + x^4 + x^3 + x^2 + 1, alpha = 2 ----------------------

constexpr uint8_t TimesAlpha(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1D : 0)); }

// Powers of alpha and their logarithms, for building the tables below.
struct LogTables {
  std::array<uint8_t, 255> antilog{};
  std::array<int, 256> log{};
};
constexpr LogTables MakeLogTables() {
  LogTables l;
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    l.antilog[i] = x;
    l.log[x] = i;
    x = TimesAlpha(x);
  }
  return l;
}

struct GaloisTables {
  std::array<uint8_t, 256> times_alpha{};
  std::array<uint8_t, 256> times_alpha2{};
  std::array<uint8_t, 256> over_1_plus_alpha{};
};

constexpr GaloisTables MakeGaloisTables() {
  GaloisTables g;
  const auto [antilog, log] = MakeLogTables();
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

// The Q parity as a table: both parity symbols of a code word are linear in
// its data, symbol d(i) adding c d(i) to p0 with c = (1 + alpha^(44-i)) /
// (1 + alpha), and d(i) + c d(i) to p1 (p1 = sum + p0). One lookup per symbol
// gives both, p0 in the low byte and p1 in the high byte.
constexpr size_t kQSymbols = 43;
constexpr std::array<std::array<uint16_t, 256>, kQSymbols> MakeQWeights() {
  const auto [antilog, log] = MakeLogTables();
  std::array<std::array<uint16_t, 256>, kQSymbols> t{};
  for (size_t i = 0; i < kQSymbols; ++i) {
    const uint8_t weight = uint8_t(1 ^ antilog[(44 - i) % 255]);
    const int log_coefficient = (log[weight] - log[1 ^ 2] + 255) % 255;
    for (int d = 1; d < 256; ++d) {
      const uint8_t p0 = antilog[(log[d] + log_coefficient) % 255];
      t[i][d] = uint16_t(p0 | (d ^ p0) << 8);
    }
  }
  return t;
}
constexpr auto kQWeights = MakeQWeights();

// Multiplies each of eight packed bytes by alpha.
inline uint64_t TimesAlpha8(uint64_t x) {
  uint64_t high = (x >> 7) & 0x0101010101010101ull;
  return ((x & 0x7F7F7F7F7F7F7F7Full) << 1) ^ (high * 0x1D);
}

// Sector bytes from byte 12 on: 1170 words of two bytes, each byte in its own plane.
constexpr size_t kPRowBytes = 86; // 43 columns x 2 planes
constexpr size_t kPDataRows = 24;
constexpr size_t kPParityOffset = 2064; // word 1032
constexpr size_t kQDiagonals = 26;
constexpr size_t kQDataSymbols = 43;
constexpr size_t kQWordSpan = 1118;     // data and P parity, in words
constexpr size_t kQParityOffset = 2236; // word 1118

uint8_t ToBcd(int64_t v) { return uint8_t((v / 10) << 4 | (v % 10)); }

} // namespace

uint32_t ComputeEdc(const uint8_t *data, size_t count) {
  uint32_t crc = 0;
  for (; count >= 8; data += 8, count -= 8) {
    uint32_t low = crc ^ get_le32(data);
    uint32_t high = get_le32(data + 4);
    crc = kEdc[7][low & 0xFF] ^ kEdc[6][(low >> 8) & 0xFF] ^ kEdc[5][(low >> 16) & 0xFF] ^ kEdc[4][low >> 24] ^
          kEdc[3][high & 0xFF] ^ kEdc[2][(high >> 8) & 0xFF] ^ kEdc[1][(high >> 16) & 0xFF] ^ kEdc[0][high >> 24];
  }
  for (; count > 0; ++data, --count)
    crc = (crc >> 8) ^ kEdc[0][(crc ^ *data) & 0xFF];
  return crc;
}

void ComputeEccP(uint8_t *from_header) {
  // Column c's i-th symbol is word c + 43 i, so row i of all 43 columns and
  // both planes is one run of 86 bytes: run the Horner steps on eight lanes
  // at a time. The last lane of each row reads two bytes past it (the next
  // row's, or for the last row the first two P parity bytes, still inside
  // the sector); they land in lane bytes that are never used.
  constexpr size_t kLanes = (kPRowBytes + 7) / 8;
  static_assert(kPDataRows * kPRowBytes + 8 * kLanes - kPRowBytes <= kPParityOffset + 2 * kPRowBytes);
  uint64_t sum[kLanes] = {};
  uint64_t horner[kLanes] = {};
  for (size_t row = 0; row < kPDataRows; ++row) {
    const uint8_t *src = from_header + row * kPRowBytes;
    for (size_t lane = 0; lane < kLanes; ++lane) {
      uint64_t v;
      std::memcpy(&v, src + 8 * lane, 8);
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
  // Diagonal k's i-th symbol is word 43 k + 44 i, taken modulo the 1118 words
  // of data and P parity: 43 words a row, it is row k + i, column i. Each
  // diagonal runs down to the last row and wraps to the first, up to twice.
  constexpr size_t kRows = kQWordSpan / kQDataSymbols;
  uint8_t *first = from_header + kQParityOffset;
  uint8_t *second = first + 2 * kQDiagonals;
  for (size_t k = 0; k < kQDiagonals; ++k) {
    uint16_t p = 0, q = 0; // plane 0 and plane 1, each p0 | p1 << 8
    for (size_t i = 0, row = k; i < kQDataSymbols; row = 0) {
      const size_t end = std::min(kQDataSymbols, i + kRows - row);
      const uint8_t *word = from_header + 2 * (kQDataSymbols * row + i);
      for (; i < end; ++i, word += 2 * (kQDataSymbols + 1)) {
        p ^= kQWeights[i][word[0]];
        q ^= kQWeights[i][word[1]];
      }
    }
    first[2 * k] = uint8_t(p);
    second[2 * k] = uint8_t(p >> 8);
    first[2 * k + 1] = uint8_t(q);
    second[2 * k + 1] = uint8_t(q >> 8);
  }
}

bool WriteSyncAndHeader(uint8_t *sector, int64_t lba, uint8_t mode, int64_t offset) {
  constexpr int64_t kMsfRange = 100 * 60 * 75;
  int64_t address = lba + offset;
  if (address < 0)
    address += kMsfRange;
  if (address < 0 || address >= kMsfRange)
    return false;
  std::memcpy(sector, kSectorSync, sizeof kSectorSync);
  sector[12] = ToBcd(address / 4500);
  sector[13] = ToBcd(address / 75 % 60);
  sector[14] = ToBcd(address % 75);
  sector[15] = mode;
  return true;
}

bool ReadSyncAndHeader(const uint8_t *sector, int64_t &lba) {
  if (std::memcmp(sector, kSectorSync, sizeof kSectorSync) != 0)
    return false;
  int64_t parts[3];
  for (int i = 0; i < 3; ++i) {
    const uint8_t bcd = sector[12 + i];
    if ((bcd >> 4) > 9 || (bcd & 15) > 9)
      return false;
    parts[i] = (bcd >> 4) * 10 + (bcd & 15);
  }
  if (parts[1] >= 60 || parts[2] >= 75)
    return false;
  constexpr int64_t kMsfRange = 100 * 60 * 75;
  int64_t address = (parts[0] * 60 + parts[1]) * 75 + parts[2];
  if (parts[0] >= 90)
    address -= kMsfRange;
  lba = address - kLbaToMsfOffset;
  return true;
}

void EncodeMode1Sector(uint8_t *sector) {
  put_le32(sector + 2064, ComputeEdc(sector, 2064));
  std::memset(sector + 2068, 0, 8);
  ComputeEccP(sector + 12);
  ComputeEccQ(sector + 12);
}

void EncodeMode2Form1Sector(uint8_t *sector) {
  put_le32(sector + 2072, ComputeEdc(sector + 16, kForm1CheckedBytes));
  // The parity of a Form 1 sector does not cover the header, so that it
  // stays valid wherever the sector is placed.
  uint8_t header[4];
  std::memcpy(header, sector + 12, 4);
  std::memset(sector + 12, 0, 4);
  ComputeEccP(sector + 12);
  ComputeEccQ(sector + 12);
  std::memcpy(sector + 12, header, 4);
}

void EncodeMode2Form2Sector(uint8_t *sector) { put_le32(sector + 2348, ComputeEdc(sector + 16, 2332)); }
