/*
 * Table tests for the tokenizer. SkipSpaces, ParseQuotedString and ParseIdentifier read from a
 * position in the text and move it forward, and the two token parsers copy into a buffer of given
 * capacity, terminator included. ParseFloat, ParseHex and ParseDecimal take the whole text and
 * refuse any character left over. ExpectTokens and ExpectNumbers run each table, and every parser
 * refuses null text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <string>

#include "engine/image/tokenizer.h"

namespace {

TEST(SkipSpaces, StopsAtTheFirstOtherCharacter) {
  struct Case {
    const char *text;
    size_t from, to;
  };
  // Spaces and tabs are skipped, but a newline is not: in "a\nb" from position 1 the position
  // stays at 1.
  const Case cases[] = {{" \t x", 0, 3}, {"x  ", 0, 0}, {"x  ", 1, 3}, {"", 0, 0}, {"a\nb", 1, 1}};
  for (const Case &c : cases) {
    size_t pos = c.from;
    SkipSpaces(c.text, pos);
    EXPECT_EQ(pos, c.to) << c.text;
  }
}

struct TokenCase {
  const char *text;
  size_t from;
  // The capacity counts the terminator, so a capacity of 4 holds three characters.
  size_t capacity;
  bool ok;
  const char *dest;
  size_t to;
};

using TokenParser = bool (*)(const char *, char *, size_t, size_t &);

void ExpectTokens(TokenParser parse, std::initializer_list<TokenCase> cases) {
  for (const TokenCase &c : cases) {
    char dest[64];
    // Any character the parser did not write stays 'x', so a missing terminator makes the compared
    // string longer.
    std::fill(std::begin(dest), std::end(dest), 'x'); // shows a missing terminator
    size_t pos = c.from;
    EXPECT_EQ(parse(c.text, dest, c.capacity, pos), c.ok) << c.text;
    EXPECT_STREQ(dest, c.dest) << c.text;
    EXPECT_EQ(pos, c.to) << c.text;
  }
}

template <typename T> struct NumberCase {
  std::string text;
  bool ok;
  T value;
};

template <typename T> void ExpectNumbers(bool (*parse)(const char *, T &), std::initializer_list<NumberCase<T>> cases) {
  for (const NumberCase<T> &c : cases) {
    T value{};
    EXPECT_EQ(parse(c.text.c_str(), value), c.ok) << c.text;
    // The value is only compared when parsing succeeds, because a failed parse may leave anything
    // in it.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ParseQuotedString, Table) {
  // A backslash copies the next character literally. An unclosed string returns false, keeps what
  // was copied and moves to the end. Text with no opening quote returns false and leaves the
  // position unchanged. A string too long for its buffer is cut to capacity - 1 and returns false,
  // but the position still passes the closing quote, as with 8 in "'abcdef' x".
  ExpectTokens(ParseQuotedString, {
                                      {"'it\\'s' rest", 0, 64, true, "it's", 7},
                                      {"\"abc", 0, 64, false, "abc", 4},
                                      {"abc", 0, 64, false, "", 0}, // no quote: nothing consumed
                                      {"x \"a'b\" y", 2, 64, true, "a'b", 7},
                                      {"'a\\\\b'", 0, 64, true, "a\\b", 6},
                                      {"'ab\\", 0, 64, false, "ab", 4}, // a backslash at the end
                                      {"''", 0, 64, true, "", 2},
                                      {"'abc'", 0, 4, true, "abc", 5},       // exactly fits with its terminator
                                      {"'abcdef' x", 0, 4, false, "abc", 8}, // cut, but the string is passed over
                                      {"'a'", 0, 1, false, "", 3},           // room for the terminator only
                                  });
}

TEST(ParseIdentifier, Table) {
  // An identifier is a run of letters, digits and underscores. An empty run succeeds without
  // moving. A run that does not fit is cut to capacity - 1 and returns false, but the whole run is
  // passed over.
  ExpectTokens(ParseIdentifier, {
                                    {"abc_12 def", 0, 64, true, "abc_12", 6},
                                    {" abc", 0, 64, true, "", 0},
                                    {"a-b", 0, 64, true, "a", 1},
                                    {"x.Y9", 2, 64, true, "Y9", 4},
                                    {"TRACK", 0, 6, true, "TRACK", 5},
                                    {"abcd =", 0, 3, false, "ab", 4}, // cut, but the whole run is passed over
                                });
}

TEST(ParseFloat, Table) {
  // Blanks may lead the text, and may follow a '-' only when it is the first character. Empty text
  // and a lone '-' give 0 and succeed. There is no exponent and no '+', and 400 nines overflow a
  // double.
  ExpectNumbers<double>(ParseFloat, {
                                        {"-3.5", true, -3.5},
                                        {"- \t3.5", true, -3.5},
                                        {"42", true, 42},
                                        {"3.", true, 3},
                                        {".25", true, 0.25},
                                        {"  2", true, 2},
                                        {"", true, 0},
                                        {"-", true, 0},
                                        {"1.2.3", false, 0},
                                        {" -1", false, 0}, // a '-' counts only as the first character
                                        {"1 ", false, 0},
                                        {"--1", false, 0},
                                        {"+1", false, 0},
                                        {"1e5", false, 0},
                                        {std::string(400, '9'), false, 0}, // beyond any double
                                    });
}

TEST(ParseHex, Table) {
  // The 0x prefix is required in either case, and leading zeros are skipped before the eight-digit
  // limit is counted. A negative value wraps to unsigned: -0x10 gives 2^32 - 16 = 0xFFFFFFF0.
  ExpectNumbers<uint32_t>(ParseHex, {
                                        {"0x1F", true, 31},
                                        {"0X1f", true, 31},
                                        {"-0x10", true, 0xFFFFFFF0u},
                                        {"- 0x10", true, 0xFFFFFFF0u},
                                        {"0x", true, 0},
                                        {"0xFFFFFFFF", true, 0xFFFFFFFFu},
                                        {"0x0000000012345678", true, 0x12345678u}, // leading zeros are not significant
                                        {"0x100000000", false, 0},                 // nine significant digits
                                        {"1F", false, 0},
                                        {" 0x1", true, 1},   // blanks may lead the text
                                        {" -0x1", false, 0}, // but not a '-'
                                        {"0x1 ", false, 0},
                                        {"0xG", false, 0},
                                    });
}

TEST(ParseDecimal, Table) {
  // Values are held to the int32_t range on both ends: 2147483648 and -2147483649 both fail.
  ExpectNumbers<int32_t>(ParseDecimal, {
                                           {"12", true, 12},
                                           {"- 12", true, -12},
                                           {"0012", true, 12},
                                           {" \t12", true, 12},
                                           {"", true, 0},
                                           {"-", true, 0},
                                           {"2147483647", true, INT32_MAX},
                                           {"-2147483648", true, INT32_MIN},
                                           {"2147483648", false, 0},
                                           {"-2147483649", false, 0},
                                           {"99999999999999999999999", false, 0},
                                           {" -12", false, 0},
                                           {"12 ", false, 0},
                                           {"1a", false, 0},
                                           {"+1", false, 0},
                                       });
}

// All five parsers refuse null text and return false instead of reading it.
TEST(Tokenizer, NullTextIsRefused) {
  double d;
  uint32_t h;
  int32_t i;
  char dest[4];
  size_t pos = 0;
  EXPECT_FALSE(ParseFloat(nullptr, d));
  EXPECT_FALSE(ParseHex(nullptr, h));
  EXPECT_FALSE(ParseDecimal(nullptr, i));
  EXPECT_FALSE(ParseQuotedString(nullptr, dest, sizeof dest, pos));
  EXPECT_FALSE(ParseIdentifier(nullptr, dest, sizeof dest, pos));
}

} // namespace
