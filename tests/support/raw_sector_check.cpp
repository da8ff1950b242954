/*
 * Checks raw CD sectors without using the encoder's tables. BitSerialEdc derives its CRC
 * polynomial by multiplying two factors with ClMul and bit-reversing the product. RawParityHolds
 * splits the sector into two byte planes, gathers each P column and Q diagonal as a code word, and
 * tests it with SyndromesZero, which multiplies in GF(2^8) by shift and xor. The mode checks
 * combine sync, mode byte, EDC and parity, and HeaderAddress turns the BCD header into a sector
 * count.
 */
#include "support/raw_sector_check.h"

#include "platform/byte_order.h"

#include <array>
#include <cstring>
#include <vector>

namespace testsupport {

namespace {

constexpr uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

// Carry-less product of two polynomials over GF(2).
uint64_t ClMul(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i)
    if (b >> i & 1)
      r ^= a << i;
  return r;
}

// Bit i moves to bit 31 - i, so 1 becomes 0x80000000; the CRC below shifts right and needs the
// polynomial in that order.
uint32_t Reflect32(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i)
    r |= ((v >> i) & 1u) << (31 - i);
  return r;
}

// Doubles a each round and adds it when b's low bit is set. For example, GfMul(0x80, 2) first
// turns a into 0x1D through the reduction and then adds it, giving 0x1D.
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

// Both syndromes of a code word: sum v(i) and sum v(i) * alpha^(n-1-i),
// evaluated by Horner's rule.
bool SyndromesZero(const std::vector<uint8_t> &v) {
  // For v = {1, 2}, s0 ends as 3 while s1 goes to 1 and then to GfMul(1, 2) ^ 2 = 0, so both sums
  // must vanish for the word to pass.
  uint8_t s0 = 0, s1 = 0;
  for (uint8_t symbol : v) {
    s0 ^= symbol;
    s1 = uint8_t(GfMul(s1, 2) ^ symbol);
  }
  return s0 == 0 && s1 == 0;
}

// 0x59 gives 59, but 0x5A gives -1 because a nibble above 9 is not a decimal digit.
int FromBcd(uint8_t v) { return (v >> 4) < 10 && (v & 15) < 10 ? (v >> 4) * 10 + (v & 15) : -1; }

} // namespace

uint32_t BitSerialEdc(const uint8_t *data, size_t count) {
  // (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), without its x^32 term.
  const uint64_t product = ClMul((1u << 16) | (1u << 15) | (1u << 2) | 1u, (1u << 16) | (1u << 2) | (1u << 1) | 1u);
  // Both factors have degree 16, so the product has degree 32, and the uint32_t cast drops exactly
  // its x^32 term.
  const uint32_t reflected = Reflect32(uint32_t(product));
  uint32_t crc = 0;
  for (size_t i = 0; i < count; ++i)
    for (int bit = 0; bit < 8; ++bit) {
      // Data bits enter from the least significant one, matching the right-shifting register.
      const bool feedback = ((crc ^ (data[i] >> bit)) & 1u) != 0;
      crc >>= 1;
      if (feedback)
        crc ^= reflected;
    }
  return crc;
}

bool RawParityHolds(const uint8_t *sector) {
  // Skipping the 12 sync bytes leaves 2340 bytes, or 1170 two-byte words. Plane 0 is the even
  // bytes and plane 1 the odd ones.
  const uint8_t *w = sector + 12;
  for (int plane = 0; plane < 2; ++plane) {
    for (int c = 0; c < 43; ++c) {
      std::vector<uint8_t> v;
      for (int i = 0; i < 26; ++i)
        v.push_back(w[2 * (c + 43 * i) + plane]);
      if (!SyndromesZero(v))
        return false;
    }
    for (int k = 0; k < 26; ++k) {
      std::vector<uint8_t> v;
      for (int i = 0; i < 43; ++i)
        v.push_back(w[2 * ((43 * k + 44 * i) % 1118) + plane]);
      v.push_back(w[2 * (1118 + k) + plane]);
      v.push_back(w[2 * (1144 + k) + plane]);
      if (!SyndromesZero(v))
        return false;
    }
  }
  return true;
}

bool Mode1SectorVerifies(const uint8_t *sector) {
  static const uint8_t zeros[8] = {};
  return std::memcmp(sector, kSync, sizeof kSync) == 0 && sector[15] == 1 &&
         get_le32(sector + 2064) == BitSerialEdc(sector, 2064) && std::memcmp(sector + 2068, zeros, 8) == 0 &&
         RawParityHolds(sector);
}

bool Mode2Form1SectorVerifies(const uint8_t *sector) {
  // Byte 18 with bit 0x20 clear and bytes 16-19 repeated at 20-23 form the Form 1 subheader this
  // check requires.
  if (std::memcmp(sector, kSync, sizeof kSync) != 0 || sector[15] != 2 || (sector[18] & 0x20) ||
      std::memcmp(sector + 16, sector + 20, 4) != 0 || get_le32(sector + 2072) != BitSerialEdc(sector + 16, 2056))
    return false;
  // Parity is checked with the header as zero, so bytes 12-15 are cleared on a copy and the
  // caller's sector stays untouched.
  std::array<uint8_t, 2352> copy;
  std::memcpy(copy.data(), sector, copy.size());
  std::memset(copy.data() + 12, 0, 4);
  return RawParityHolds(copy.data());
}

long HeaderAddress(const uint8_t *sector) {
  const int m = FromBcd(sector[12]), s = FromBcd(sector[13]), f = FromBcd(sector[14]);
  // A second above 59 or a frame above 74 is rejected; 00:02:00 gives (0 * 60 + 2) * 75 + 0 = 150.
  if (m < 0 || s < 0 || f < 0 || s > 59 || f > 74)
    return -1;
  return (long(m) * 60 + s) * 75 + f;
}

} // namespace testsupport
