/*
 * Checks the text helpers against tables of exact inputs and outputs: conversion between UTF-8 and
 * 16-bit UCS-2 strings, the big-endian byte form of UCS-2, cutting UTF-8 to a byte limit on
 * character boundaries, escaping text for display, and ASCII-only case mapping and comparison.
 * Malformed input is covered as closely as valid input, since each helper must turn bad bytes into
 * a fixed, predictable result rather than fail.
 */
#include "platform/text.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Overlong forms, encoded surrogates, values past U+10FFFF and stray or invalid bytes become one
// '_' per byte, while a well-formed character beyond the basic plane or a sequence cut short
// becomes a single '_'; an embedded NUL is kept.
TEST(Text, Utf8ToUcs2) {
  struct Case {
    std::string utf8;
    std::u16string ucs2;
  } cases[] = {
      {"", u""},
      {"ABC", u"ABC"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"a\xF0\x9F\x98\x80"
       "b",
       u"a_b"},                      // outside the basic plane
      {"\xC0\xAF", u"__"},           // overlong '/'
      {"\xE0\x80\xAF", u"___"},      // overlong, three bytes
      {"\xED\xA0\x80", u"___"},      // encoded surrogate
      {"\xF4\x90\x80\x80", u"____"}, // past U+10FFFF
      {"\xFF"
       "x",
       u"_x"},
      {"\xE2\x82", u"_"},   // cut short at the end
      {"\xE2\x82x", u"_x"}, // cut short before ASCII
      {"\x80\xBF", u"__"},  // stray continuation bytes
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Utf8ToUcs2(c.utf8), c.ucs2) << c.utf8;
}

// A surrogate pair joins into one four-byte character; each unpaired surrogate, including a low
// one before a high one, becomes the same three-byte sequence.
TEST(Text, Ucs2ToUtf8) {
  struct Case {
    std::u16string ucs2;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"x\u00E9\u20AC", "x\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"}, // a surrogate pair
      {std::u16string(1, char16_t(0xD800)) + u"a", "\xEF\xBF\xBD"
                                                   "a"},
      {u"a" + std::u16string(1, char16_t(0xDC00)), "a\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Ucs2ToUtf8(c.ucs2), c.utf8);
}

// The surrogate range is skipped because a lone surrogate cannot round-trip; code point 0 is
// covered by the embedded-NUL case above.
TEST(Text, RoundTripOfEveryBasicPlaneCharacter) {
  for (char32_t cp = 1; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF)
      continue;
    std::u16string one(1, static_cast<char16_t>(cp));
    ASSERT_EQ(Utf8ToUcs2(Ucs2ToUtf8(one)), one) << std::hex << static_cast<uint32_t>(cp);
  }
}

TEST(Text, BigEndianForms) {
  std::u16string text = u"A\u00E9\u20AC";
  uint8_t bytes[6];
  // Each unit is written high byte first, so 'A' becomes 00 41.
  Ucs2ToBigEndian(text, bytes);
  const uint8_t expected[] = {0x00, 0x41, 0x00, 0xE9, 0x20, 0xAC};
  EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
  EXPECT_EQ(Ucs2FromBigEndian(bytes, 6), text);
  EXPECT_EQ(Ucs2FromBigEndian(bytes, 5), u"A\u00E9") << "an odd last byte is ignored";

  const uint8_t padded[] = {0x00, 0x41, 0x00, 0x00, 0x00, 0x42};
  // With true, reading stops at the first 00 00 unit; with false that unit is kept as a character.
  EXPECT_EQ(Ucs2FromBigEndian(padded, 6, true), u"A");
  EXPECT_EQ(Ucs2FromBigEndian(padded, 6, false), std::u16string(u"A\0B", 3));
  EXPECT_EQ(Ucs2FromBigEndian(padded, 0), u"");
}

// The result is the longest prefix of at most max bytes that does not split a character: with max
// 5, a and é take 3 bytes and € would end at 6, so the answer is 3.
TEST(Text, Utf8PrefixCutsOnCharacterBoundaries) {
  const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a é € 😀: 1+2+3+4
  struct Case {
    std::string s;
    size_t max, len;
  } cases[] = {
      {mixed, 0, 0},
      {mixed, 1, 1},
      {mixed, 2, 1},
      {mixed, 3, 3},
      {mixed, 4, 3},
      {mixed, 5, 3},
      {mixed, 6, 6},
      {mixed, 7, 6},
      {mixed, 9, 6},
      {mixed, 10, 10},
      {mixed, 99, 10},
      {"abc", 2, 2},
      {"\x80\x80\x80\x80\x80", 3, 3}, // stray continuation bytes cut anywhere
      {"\xFF\xFF\xFF", 1, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Utf8PrefixLength(c.s, c.max), c.len) << "max " << c.max;
}

// What a terminal would act on is shown as \xNN byte by byte; characters of
// any script, whose continuation bytes may lie in 0x80..0x9F, stay.
TEST(Text, ShownTextEscapesControlsOnly) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"\x1B[2J", "\\x1B[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\tline\n", "tab\\x09line\\x0A"},
      {"\x7F", "\\x7F"},
      {"\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"}, // C1 as UTF-8
      {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},     // just past C1
      {"\x9B"
       "1m",
       "\\x9B1m"},                                                                      // a lone C1 byte
      {"\xE2\x82", "\\xE2\\x82"},                                                       // cut short
      {"\xC0\xAF\xFF", "\\xC0\\xAF\\xFF"},                                              // overlong, never UTF-8
      {"\xD0\x9A\xE6\x97\xA5\xF0\x9F\x98\x80", "\xD0\x9A\xE6\x97\xA5\xF0\x9F\x98\x80"}, // Cyrillic, CJK, emoji
  };
  for (const Case &c : cases)
    EXPECT_EQ(ShownText(c.text), c.shown) << c.shown;
}

TEST(Text, AsciiCase) {
  // Only a–z and A–Z change; bytes of 0x80 and above pass through.
  EXPECT_EQ(AsciiUpper("abc-XYZ_\xC3\xA9"), "ABC-XYZ_\xC3\xA9") << "non-ASCII bytes kept";
  EXPECT_EQ(AsciiLower("ABC-xyz@["), "abc-xyz@[");
  // '`' and '@' sit just beside the letters in ASCII and stay unchanged.
  EXPECT_EQ(AsciiUpper('`'), '`');
  EXPECT_EQ(AsciiLower('@'), '@');
  struct Case {
    const char *a, *b;
    int sign;
  } cases[] = {{"abc", "ABC", 0}, {"abc", "abd", -1}, {"ABD", "abc", 1}, {"ab", "abc", -1},
               {"", "", 0},       {"_", "a", -1},     {"_", "A", -1},    {"\xE9", "a", 1}};
  // "_" sorts before both "a" and "A", so letters are folded to lower case before comparing, since
  // folded to upper "_" would sort after "A"; "\xE9" above "a" shows bytes compare as unsigned.
  for (const Case &c : cases) {
    int got = AsciiCompareNoCase(c.a, c.b);
    // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(AsciiEqualNoCase(c.a, c.b), c.sign == 0);
  }
}

} // namespace
