/*
 * Scanners for short NUL-terminated texts. The two string scanners copy into caller buffers
 * through BoundedWriter, which cuts the text short and keeps it terminated, while pos still moves
 * over the whole token. The three number parsers strip an optional sign with SkipSign. They then
 * accept only their own digits up to the terminator, and write their output only on success.
 */
#include "engine/image/tokenizer.h"

#include <charconv>
#include <cmath>

namespace {

// Only ASCII letters count, so any byte of a UTF-8 sequence ends an identifier.
bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int HexDigitValue(char c) {
  if (IsDigit(c))
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

namespace {

// Appends to a bounded, always-terminated destination and remembers whether
// anything had to be dropped.
class BoundedWriter {
public:
  // A zero size or a null destination leaves size_ at 0, so nothing is ever written and Complete
  // stays false.
  BoundedWriter(char *dest, size_t size) : dest_(size ? dest : nullptr), size_(dest ? size : 0) { Terminate(); }
  void Put(char c) {
    // One byte is kept for the terminator: with size 4, three characters are stored and a fourth
    // only sets overflow_.
    if (written_ + 1 < size_)
      dest_[written_++] = c;
    else
      overflow_ = true;
    Terminate();
  }
  // True when every character fit and the text could be terminated.
  bool Complete() const { return size_ > 0 && !overflow_; }

private:
  void Terminate() {
    if (size_ > 0)
      dest_[written_] = '\0';
  }
  char *dest_;
  size_t size_;
  size_t written_ = 0;
  bool overflow_ = false;
};

// A '-' counts only as the very first character; blanks after it (or
// leading the text) are skipped. Returns the text after both.
const char *SkipSign(const char *text, bool &negative) {
  // Only text[0] is tested, so " -5" fails later in the digit loop, while "- 5" reads as -5.
  negative = text[0] == '-';
  size_t pos = negative ? 1 : 0;
  SkipSpaces(text, pos);
  return text + pos;
}

} // namespace

void SkipSpaces(const char *text, size_t &pos) {
  if (text == nullptr)
    return;
  while (text[pos] == ' ' || text[pos] == '\t')
    ++pos;
}

bool ParseQuotedString(const char *text, char *dest, size_t destSize, size_t &pos) {
  BoundedWriter out(dest, destSize);
  if (text == nullptr)
    return false;
  const char quote = text[pos];
  if (quote != '\'' && quote != '"')
    return false;
  ++pos;
  for (;;) {
    char c = text[pos];
    // Reaching the terminator before the closing quote fails with pos on the terminator.
    if (c == '\0')
      return false;
    if (c == quote) {
      ++pos;
      return out.Complete();
    }
    // A backslash just before the terminator moves pos onto the terminator, never past it.
    if (c == '\\') {
      c = text[pos + 1];
      if (c == '\0') {
        ++pos;
        return false;
      }
      ++pos;
    }
    out.Put(c);
    ++pos;
  }
}

bool ParseIdentifier(const char *text, char *dest, size_t destSize, size_t &pos) {
  BoundedWriter out(dest, destSize);
  if (text == nullptr)
    return false;
  while (IsIdentifierChar(text[pos]))
    out.Put(text[pos++]);
  return out.Complete();
}

bool ParseFloat(const char *text, double &value) {
  if (text == nullptr)
    return false;
  bool negative;
  const char *rest = SkipSign(text, negative);
  size_t length = 0;
  bool sawPoint = false, sawDigit = false;
  for (; rest[length] != '\0'; ++length) {
    const char c = rest[length];
    if (c == '.' && !sawPoint)
      sawPoint = true;
    else if (IsDigit(c))
      sawDigit = true;
    else
      return false;
  }
  double magnitude = 0;
  if (sawDigit) {
    // from_chars, unlike strtod, ignores the locale's decimal separator.
    auto [end, error] = std::from_chars(rest, rest + length, magnitude, std::chars_format::fixed);
    // Requiring end to reach the text's end means from_chars left nothing unread; a value beyond
    // the double range fails through the error code or the finiteness test.
    if (error != std::errc() || end != rest + length || !std::isfinite(magnitude))
      return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool ParseHex(const char *text, uint32_t &value) {
  if (text == nullptr)
    return false;
  bool negative;
  const char *rest = SkipSign(text, negative);
  // The prefix must follow the sign and blanks directly: "- 0x1" passes, "0 x1" fails.
  if (rest[0] != '0' || (rest[1] != 'x' && rest[1] != 'X'))
    return false;
  uint32_t result = 0;
  int significant = 0;
  for (const char *p = rest + 2; *p != '\0'; ++p) {
    const int digit = HexDigitValue(*p);
    if (digit < 0)
      return false;
    // Leading zeros are not counted, so "0x00000000FF" passes. A ninth significant digit fails
    // before the multiply could overflow 32 bits.
    if (result != 0 || digit != 0)
      ++significant;
    if (significant > 8)
      return false;
    result = result * 16 + uint32_t(digit);
  }
  // Negation wraps modulo 2^32: "-0x1" gives 0xFFFFFFFF.
  value = negative ? uint32_t(0) - result : result;
  return true;
}

bool ParseDecimal(const char *text, int32_t &value) {
  if (text == nullptr)
    return false;
  bool negative;
  const char *rest = SkipSign(text, negative);
  // The magnitude of INT32_MIN is one more than INT32_MAX.
  const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
  uint64_t magnitude = 0;
  for (const char *p = rest; *p != '\0'; ++p) {
    if (!IsDigit(*p))
      return false;
    magnitude = magnitude * 10 + uint64_t(*p - '0');
    // Testing after each digit keeps magnitude within 10 x 2^31 + 9, far inside 64 bits, however
    // long the text is.
    if (magnitude > limit)
      return false;
  }
  // For "-2147483648" the magnitude equals the limit, and the 64-bit negation gives INT32_MIN
  // exactly.
  value = int32_t(negative ? -int64_t(magnitude) : int64_t(magnitude));
  return true;
}
