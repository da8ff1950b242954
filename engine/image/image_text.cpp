// Text and date conversions the engine shares: names and identifiers between
// the program's UTF-8 and the big-endian UCS-2 of Joliet, and node dates.
#include <cstring>
#include <ctime>

#include "engine/image/Torvekisoobject.h"
#include "platform/byte_order.h"
#include "platform/text.h"

namespace {

// Every converted text fits a 1024-element buffer with its terminator.
constexpr int kTextCapacity = 1024;

// Copies the longest prefix of text that platform::Utf8PrefixLength allows within 1023 bytes, then
// ends it with a terminator at that length. The 1024th element stays free, so the terminator
// always fits. Bytes past the terminator are left as the buffer held them.
_bufferPtr<char> TextBuffer(const std::string &text) {
  _bufferPtr<char> out(kTextCapacity);
  const size_t length = platform::Utf8PrefixLength(text, kTextCapacity - 1);
  std::memcpy(out.GetData(), text.data(), length);
  out[int(length)] = 0;
  return out;
}

} // namespace

uint32_t SwapBytes32(uint32_t value) { return swap32(value); }

uint16_t SwapBytes16(uint16_t value) { return swap16(value); }

// The whole buffer is zeroed first, so a null text returns all-zero units and any shorter result
// is already terminated. A text of 1500 UCS-2 units is cut to 1023, which leaves unit 1023 zero as
// its terminator.
_bufferPtr<char16_t> ConvertAnsiToUcs2Be(const char *text) {
  _bufferPtr<char16_t> out(kTextCapacity);
  std::memset(out.GetData(), 0, sizeof(char16_t) * kTextCapacity);
  if (!text)
    return out;
  std::u16string wide = platform::Utf8ToUcs2(text);
  if (wide.size() > size_t(kTextCapacity - 1))
    wide.resize(kTextCapacity - 1);
  platform::Ucs2ToBigEndian(wide, reinterpret_cast<uint8_t *>(out.GetData()));
  return out;
}

// Masking with ~1 drops an odd last byte, so 7 bytes decode as 6 bytes, three UCS-2 units. A null
// text gives an empty string.
_bufferPtr<char> ConvertUcs2BeToAnsi(const void *text, size_t byteCount) {
  if (!text)
    return TextBuffer("");
  return TextBuffer(platform::Ucs2ToUtf8(
      platform::Ucs2FromBigEndian(static_cast<const uint8_t *>(text), byteCount & ~size_t(1), true)));
}

// 2046 bytes is the 1023 units of a full buffer from ConvertAnsiToUcs2Be.
_bufferPtr<char> ConvertUcs2BeToAnsi(const void *text) {
  return ConvertUcs2BeToAnsi(text, 2 * size_t(kTextCapacity - 1));
}

// Writes six bytes in UTC, so date must hold at least six; the result is always 0.
int ConvertFileTimeToIsoDate(const platform::FileTime &time, uint8_t *date) {
  const std::time_t seconds = std::time_t(time.seconds);
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  date[0] = uint8_t(fields.tm_year); // years since 1900, kept modulo 256
  date[1] = uint8_t(fields.tm_mon + 1);
  date[2] = uint8_t(fields.tm_mday);
  date[3] = uint8_t(fields.tm_hour);
  date[4] = uint8_t(fields.tm_min);
  date[5] = uint8_t(fields.tm_sec);
  return 0;
}

// Null bytes or a negative length become length 0, giving a one-byte empty text. JolietPresent 1
// without Rock Ridge read decodes big-endian UCS-2. Any JolietPresent other than 0 or 1 gives
// empty text. Otherwise the bytes are copied raw into a buffer of length+1 with a terminator.
_bufferPtr<char> OrvekISOControl::ConvertImageText(const uint8_t *bytes, int length) {
  if (!bytes || length < 0)
    length = 0;
  if (JolietPresent == 1 && RockRidgeRead != 1)
    return ConvertUcs2BeToAnsi(bytes, size_t(length));
  if (JolietPresent != 0 && JolietPresent != 1)
    return TextBuffer("");
  _bufferPtr<char> out(length + 1);
  if (length > 0)
    std::memcpy(out.GetData(), bytes, size_t(length));
  out[length] = 0;
  return out;
}
