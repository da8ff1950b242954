#include "engine/image/udf_tag.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/byte_order.h"
#include "platform/text.h"

namespace {

// CRC-CCITT (polynomial 0x1021, most significant bit first) by tables, eight
// bytes a step: every descriptor read or written is checked whole, and a bit
// at a time this was the larger part of opening a UDF tree. entry[0] is the
// CRC of one byte; entry[k] that of one byte followed by k zero bytes.
struct CrcTables {
  uint16_t entry[8][256];
  constexpr CrcTables() : entry() {
    for (int byte = 0; byte < 256; ++byte) {
      uint16_t crc = uint16_t(byte << 8);
      for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
      entry[0][byte] = crc;
    }
    for (int k = 1; k < 8; ++k)
      for (int byte = 0; byte < 256; ++byte) {
        const uint16_t before = entry[k - 1][byte];
        entry[k][byte] = uint16_t((before << 8) ^ entry[0][before >> 8]);
      }
  }
};

constexpr CrcTables kCrc;

} // namespace

uint16_t UdfCrc(const uint8_t *bytes, size_t count) {
  uint16_t crc = 0;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint8_t *b = bytes + i;
    crc = uint16_t(kCrc.entry[7][b[0] ^ (crc >> 8)] ^ kCrc.entry[6][b[1] ^ (crc & 0xFF)] ^ kCrc.entry[5][b[2]] ^
                   kCrc.entry[4][b[3]] ^ kCrc.entry[3][b[4]] ^ kCrc.entry[2][b[5]] ^ kCrc.entry[1][b[6]] ^
                   kCrc.entry[0][b[7]]);
  }
  for (; i < count; ++i)
    crc = uint16_t((crc << 8) ^ kCrc.entry[0][(crc >> 8) ^ bytes[i]]);
  return crc;
}

uint8_t UdfTagChecksum(const uint8_t *tag) {
  uint8_t sum = 0;
  for (size_t i = 0; i < kUdfTagBytes; ++i)
    if (i != kUdfTagChecksum)
      sum = uint8_t(sum + tag[i]);
  return sum;
}

int CheckUdfRegid(const uint8_t *regid, const char *text) {
  if (regid == nullptr || text == nullptr)
    return 1;
  // The identifier field is 23 bytes, zero-padded and not terminated.
  char padded[23] = {};
  std::memcpy(padded, text, std::min(std::strlen(text), sizeof padded));
  if (std::memcmp(regid + 1, padded, sizeof padded) != 0)
    return 1;
  uint16_t revision = get_le16(regid + 24);
  // Revisions up to 2.60 are accepted, since volumes of UDF 2.x are read too.
  return regid[26] <= 6 && revision >= 0x0100 && revision <= 0x0260 ? 0 : 1;
}

int MakeUdfTag(uint8_t *tag, uint32_t location, uint16_t identifier, uint16_t serial, uint32_t length) {
  std::memset(tag, 0, kUdfTagBytes);
  uint32_t body = length > kUdfTagBytes ? length - uint32_t(kUdfTagBytes) : 0;
  put_le16(tag + kUdfTagIdentifier, identifier);
  put_le16(tag + kUdfTagVersion, 2);
  put_le16(tag + kUdfTagSerial, serial);
  put_le16(tag + kUdfTagCrc, UdfCrc(tag + kUdfTagBytes, body));
  put_le16(tag + kUdfTagCrcLength, uint16_t(body));
  put_le32(tag + kUdfTagLocation, location);
  tag[kUdfTagChecksum] = UdfTagChecksum(tag);
  return 0;
}

void MakeUdfTimestamp(uint8_t *out, const std::tm &utc) {
  std::memset(out, 0, 12);
  put_le16(out + 2, uint16_t(utc.tm_year + 1900));
  out[4] = uint8_t(utc.tm_mon + 1);
  out[5] = uint8_t(utc.tm_mday);
  out[6] = uint8_t(utc.tm_hour);
  out[7] = uint8_t(utc.tm_min);
  out[8] = uint8_t(utc.tm_sec);
}

void FillDString(uint8_t *field, const char *text, size_t size, int compressionId) {
  std::memset(field, 0, size);
  if (text == nullptr)
    text = "";
  if (compressionId == 8) {
    if (size < 3)
      return;
    size_t used = platform::Utf8PrefixLength(text, size - 2);
    field[0] = 8;
    std::memcpy(field + 1, text, used);
    field[size - 1] = uint8_t(used + 1);
  } else if (compressionId == 16) {
    if (size < 4)
      return;
    std::u16string wide = platform::Utf8ToUcs2(text);
    size_t bytes = std::min(wide.size() * 2, (size - 2) & ~size_t(1));
    std::string big(wide.size() * 2, '\0');
    platform::Ucs2ToBigEndian(wide, reinterpret_cast<uint8_t *>(big.data()));
    field[0] = 16;
    std::memcpy(field + 1, big.data(), bytes);
    field[size - 1] = uint8_t(bytes + 1);
  }
}
