#include "platform/text.h"

#include <cstdio>

namespace platform {

namespace {

constexpr char16_t kUnrepresentable = u'_';
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the UTF-8 sequence a lead byte announces; 0 for a byte that
// cannot start one (continuation bytes, C0/C1 overlong leads, F5..FF).
size_t SequenceLength(unsigned char c) {
  if (c < 0x80)
    return 1;
  if (c >= 0xC2 && c <= 0xDF)
    return 2;
  if (c >= 0xE0 && c <= 0xEF)
    return 3;
  if (c >= 0xF0 && c <= 0xF4)
    return 4;
  return 0;
}

// Decodes one character at s[i]. Sets used to the bytes consumed (at least
// 1) and returns the code point, or -1 for a malformed sequence; a malformed
// sequence consumes its lead byte and the continuation bytes that were valid.
int32_t DecodeUtf8(const std::string &s, size_t i, size_t &used) {
  auto lead = static_cast<unsigned char>(s[i]);
  size_t len = SequenceLength(lead);
  used = 1;
  if (len == 0)
    return -1;
  if (len == 1)
    return lead;
  int32_t cp = lead & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if (i + k >= s.size())
      return -1;
    auto c = static_cast<unsigned char>(s[i + k]);
    // The second byte's range also rules out overlong forms, surrogates and
    // values past U+10FFFF.
    if (k == 1) {
      unsigned char lo = 0x80, hi = 0xBF;
      if (lead == 0xE0)
        lo = 0xA0;
      else if (lead == 0xED)
        hi = 0x9F;
      else if (lead == 0xF0)
        lo = 0x90;
      else if (lead == 0xF4)
        hi = 0x8F;
      if (c < lo || c > hi)
        return -1;
    } else if (!IsContinuation(c)) {
      return -1;
    }
    cp = (cp << 6) | (c & 0x3F);
    used = k + 1;
  }
  return cp;
}

void AppendUtf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

std::u16string Utf8ToUcs2(const std::string &utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t used;
    int32_t cp = DecodeUtf8(utf8, i, used);
    out += cp < 0 || cp > 0xFFFF ? kUnrepresentable : static_cast<char16_t>(cp);
    i += used;
  }
  return out;
}

// Surrogate pairs, which other systems write into "UCS-2" names, are decoded
// as the characters they stand for.
std::string Ucs2ToUtf8(const std::u16string &ucs2) {
  std::string out;
  out.reserve(ucs2.size());
  for (size_t i = 0; i < ucs2.size(); ++i) {
    char16_t c = ucs2[i];
    if (IsHighSurrogate(c) && i + 1 < ucs2.size() && IsLowSurrogate(ucs2[i + 1])) {
      char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(ucs2[i + 1]) - 0xDC00);
      AppendUtf8(out, cp);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

void Ucs2ToBigEndian(const std::u16string &text, uint8_t *out) {
  for (char16_t c : text) {
    *out++ = static_cast<uint8_t>(c >> 8);
    *out++ = static_cast<uint8_t>(c & 0xFF);
  }
}

std::u16string Ucs2FromBigEndian(const uint8_t *data, size_t bytes, bool stop_at_nul) {
  std::u16string out;
  out.reserve(bytes / 2);
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    auto c = static_cast<char16_t>((data[i] << 8) | data[i + 1]);
    if (c == 0 && stop_at_nul)
      break;
    out += c;
  }
  return out;
}

size_t Utf8PrefixLength(const std::string &s, size_t max_bytes) {
  if (s.size() <= max_bytes)
    return s.size();
  // Find where the character holding byte max_bytes starts (a character is
  // at most 4 bytes); when it began earlier and runs past the limit, cut
  // before it. Stray continuation bytes are cut like single bytes.
  size_t start = max_bytes;
  while (start > 0 && max_bytes - start < 3 && IsContinuation(static_cast<unsigned char>(s[start])))
    --start;
  size_t len = SequenceLength(static_cast<unsigned char>(s[start]));
  if (start < max_bytes && len > 0 && start + len > max_bytes)
    return start;
  return max_bytes;
}

std::string HexEscapedByte(unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  return hex;
}

std::string ShownText(const std::string &text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t used;
    const int32_t cp = DecodeUtf8(text, i, used);
    // A terminal acts on C1 characters too, whether it reads them as UTF-8
    // or as single bytes; a malformed byte could be one of those.
    const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
    if (!control)
      shown.append(text, i, used);
    else
      for (size_t k = 0; k < used; ++k)
        shown += HexEscapedByte(static_cast<unsigned char>(text[i + k]));
    i += used;
  }
  return shown;
}

std::string AsciiUpper(const std::string &s) {
  std::string out = s;
  for (char &c : out)
    c = AsciiUpper(c);
  return out;
}

std::string AsciiLower(const std::string &s) {
  std::string out = s;
  for (char &c : out)
    c = AsciiLower(c);
  return out;
}

int AsciiCompareNoCase(const std::string &a, const std::string &b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = static_cast<unsigned char>(AsciiLower(a[i]));
    int y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y)
      return x < y ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool AsciiEqualNoCase(const std::string &a, const std::string &b) {
  return a.size() == b.size() && AsciiCompareNoCase(a, b) == 0;
}

} // namespace platform
