// The 32-byte directory entry: 8.3 names, the long-name checksum, DOS times
// and which names need long-name entries.
#include "Torvekfatimage.h"

#include <cstring>
#include <string>

#include "platform/byte_order.h"
#include "platform/text.h"

// Blank-fills 11 bytes, then upper-cases characters before the first dot into 0..7 and those after
// it into 8..10. Extra characters are dropped and at most 12 input characters are read, so
// "readme.txt" becomes "README  TXT". A first byte of 0xE5 would read as a deleted entry, so it is
// stored as 0x05.
void PackShortName(const char *text, uint8_t name[11]) {
  std::memset(name, ' ', 11);
  if (!text)
    return;
  int at = 0;
  int used = 0;
  bool extension = false;
  for (const char *p = text; *p && used < 12; ++p, ++used) {
    if (*p == '.' && !extension) {
      extension = true;
      at = 8;
      continue;
    }
    if ((!extension && at < 8) || (extension && at < 11))
      name[at++] = uint8_t(platform::AsciiUpper(*p));
  }
  if (name[0] == 0xE5)
    name[0] = 0x05;
}

// Trailing blanks and NULs are trimmed from both parts, and 0x05 turns back into 0xE5. Case bit
// 0x08 lowers the base and 0x10 lowers the extension. out needs 13 bytes: 8, the dot, 3, and the
// terminator.
void UnpackShortName(const uint8_t *entry, char out[13], uint8_t caseFlags) {
  int length = 8;
  while (length > 0 && (entry[length - 1] == ' ' || entry[length - 1] == 0))
    --length;
  int k = 0;
  for (int i = 0; i < length; ++i) {
    char c = char(entry[i]);
    if (i == 0 && entry[0] == 0x05)
      c = char(0xE5);
    out[k++] = (caseFlags & 0x08) ? platform::AsciiLower(c) : c;
  }
  int extension = 3;
  while (extension > 0 && (entry[8 + extension - 1] == ' ' || entry[8 + extension - 1] == 0))
    --extension;
  if (extension > 0) {
    out[k++] = '.';
    for (int i = 0; i < extension; ++i)
      out[k++] = (caseFlags & 0x10) ? platform::AsciiLower(char(entry[8 + i])) : char(entry[8 + i]);
  }
  out[k] = 0;
}

// Each step rotates the sum right by one bit and adds the next byte modulo 256. Long-name entries
// carry this value to tie them to their short entry.
uint8_t ShortNameChecksum(const uint8_t name[11]) {
  uint8_t sum = name[0];
  for (int i = 1; i < 11; ++i)
    sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + name[i]);
  return sum;
}

// Years outside 1980..2107 leave out untouched. Seconds are halved, so 13:45:31 on 2024-03-09
// gives time 15 | 45<<5 | 13<<11 = 28079 and date 9 | 3<<5 | 44<<9 = 22633.
void EncodeDosDateTime(const SYSTEMTIME &time, uint8_t out[4]) {
  if (time.wYear < 1980 || time.wYear > 2107)
    return;
  put_le16(out, uint16_t((time.wSecond / 2) | (time.wMinute << 5) | (time.wHour << 11)));
  put_le16(out + 2, uint16_t(time.wDay | (time.wMonth << 5) | ((time.wYear - 1980) << 9)));
}

// The hundredths count adds whole seconds and milliseconds. Any second value of 60 or more wraps
// to 0.
SYSTEMTIME DecodeDosDateTime(uint16_t time, uint16_t date, uint32_t hundredths) {
  SYSTEMTIME t;
  t.wYear = uint16_t((date >> 9) + 1980);
  t.wMonth = uint16_t((date >> 5) & 0x0F);
  t.wDay = uint16_t(date & 0x1F);
  t.wHour = uint16_t(time >> 11);
  t.wMinute = uint16_t((time >> 5) & 0x3F);
  t.wSecond = uint16_t((time & 0x1F) * 2);
  if (hundredths != 0) {
    t.wSecond = uint16_t(t.wSecond + hundredths / 100);
    t.wMilliseconds = uint16_t((hundredths % 100) * 10);
  }
  if (t.wSecond >= 60)
    t.wSecond = 0;
  return t;
}

bool IsShortNameChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The base must be 1 to 8 characters and the extension at most 3, and a dot with nothing after it
// fails. Only the first dot splits the name, so a second dot fails the character check.
bool IsLegalShortName(const char *name, bool ignoreCase) {
  const size_t length = std::strlen(name);
  const char *dot = std::strchr(name, '.');
  const size_t base = dot ? size_t(dot - name) : length;
  const size_t extension = dot ? length - base - 1 : 0;
  if (base == 0 || base > 8 || extension > 3 || (dot && extension == 0))
    return false;
  for (size_t i = 0; i < length; ++i) {
    if (name + i == dot)
      continue;
    const unsigned char c = ignoreCase ? uint8_t(platform::AsciiUpper(name[i])) : uint8_t(name[i]);
    if (!IsShortNameChar(c))
      return false;
  }
  return true;
}

bool NeedsLongName(const char *name) {
  // An upper-case name that is a legal 8.3 name stands alone; anything else
  // (lower case, blanks, more dots, other characters, longer parts) keeps
  // its exact form in long-name entries.
  return !name || !IsLegalShortName(name, false);
}

// Each long-name entry holds 13 UCS-2 units, rounded up, so 14 units need 2 entries and an empty
// name needs 0.
uint32_t LongNameEntryCount(const char *name) {
  const size_t units = platform::Utf8ToUcs2(name ? name : "").size();
  return uint32_t((units + 12) / 13);
}
