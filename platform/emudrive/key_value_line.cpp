/*
 * Reads and writes the word lines of the drives file and the medium state file. SplitWords cuts a
 * line into key and value words, and QuoteValue writes values that SplitWords reads back
 * unchanged. The Parse helpers turn values into numbers and flags, ShownKey makes keys fit for
 * error messages, and the two readers load a whole file under a size cap.
 */
#include "platform/emudrive/key_value_line.h"

#include <cstdio>
#include <limits>

#include "platform/file.h"
#include "platform/text.h"

namespace platform::emu {

// Looks at no more than the first 64 bytes and adds "..." when more follow. Quotes go around the
// result only when some byte was escaped, so a plain key such as capacity is shown as it stands.
std::string ShownKey(const std::string &key) {
  constexpr size_t kMaxShown = 64;
  std::string shown;
  bool escaped = false;
  for (size_t i = 0; i < key.size() && i < kMaxShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      shown += HexEscapedByte(c);
      escaped = true;
    } else {
      shown += char(c);
    }
  }
  if (key.size() > kMaxShown)
    shown += "...";
  return escaped ? "\"" + shown + "\"" : shown;
}

// Scans once with index i. A '#' ends the line only where a word would begin, so in a#b or k=#x it
// is kept as text. A word that starts with '=' gets an empty key.
bool SplitWords(const std::string &line, std::vector<Word> &out, std::string *error) {
  out.clear();
  size_t i = 0;
  const size_t n = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < n) {
    while (i < n && blank(line[i]))
      ++i;
    if (i >= n || line[i] == '#')
      break;
    Word word;
    while (i < n && !blank(line[i]) && line[i] != '=')
      word.key += line[i++];
    if (i < n && line[i] == '=') {
      word.has_value = true;
      ++i;
      // Inside quotes, blanks are kept and a doubled quote gives one quote. After the closing
      // quote the outer loop starts a new word at once, so k="a"b gives the word k=a and then a
      // bare word b.
      if (i < n && line[i] == '"') {
        ++i;
        bool closed = false;
        while (i < n) {
          if (line[i] == '"') {
            if (i + 1 < n && line[i + 1] == '"') {
              word.value += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          word.value += line[i++];
        }
        if (!closed) {
          if (error)
            *error = "unterminated quote after " + ShownKey(word.key) + "=";
          return false;
        }
      } else {
        while (i < n && !blank(line[i]))
          word.value += line[i++];
      }
    }
    out.push_back(std::move(word));
  }
  return true;
}

std::string QuoteValue(const std::string &value) {
  // For example, a b becomes "a b", and say "hi" becomes "say ""hi""".
  bool plain = !value.empty() && value.find_first_of(" \t\r\"#=") == std::string::npos;
  if (plain)
    return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool ParseNumber(const std::string &text, uint64_t &out) {
  size_t i = 0;
  unsigned base = 10;
  // A bare "0x" is only two characters long, so it stays decimal and then fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= text.size())
    return false;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = AsciiLower(text[i]);
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = unsigned(c - 'a' + 10);
    else
      return false;
    // Refuses before multiplying when value * base + digit would pass 2^64 - 1. In base 10, the
    // value 1844674407370955161 takes the digit 5, which gives exactly the maximum, but not 6.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / base)
      return false;
    value = value * base + digit;
  }
  out = value;
  return true;
}

bool ParseNumber32(const std::string &text, uint32_t &out) {
  uint64_t value = 0;
  if (!ParseNumber(text, value) || value > std::numeric_limits<uint32_t>::max())
    return false;
  out = uint32_t(value);
  return true;
}

bool ParseFlag(const Word &word, bool &out) {
  if (!word.has_value) {
    out = true;
    return true;
  }
  // A value that is present but empty, as in k=, matches none of the spellings and fails.
  std::string value = AsciiLower(word.value);
  if (value == "1" || value == "yes" || value == "true" || value == "on") {
    out = true;
    return true;
  }
  if (value == "0" || value == "no" || value == "false" || value == "off") {
    out = false;
    return true;
  }
  return false;
}

bool ReadTextFile(const std::string &path, int64_t max_bytes, std::string &out) {
  File file;
  return file.Open(path, OpenMode::Read) && ReadOpenTextFile(file, max_bytes, out);
}

bool ReadOpenTextFile(File &file, int64_t max_bytes, std::string &out) {
  // A closed file gets size -1, so it fails the same way as a file larger than max_bytes; a short
  // read also returns false.
  int64_t size = file.IsOpen() ? file.Size() : -1;
  if (size < 0 || size > max_bytes)
    return false;
  out.assign(size_t(size), '\0');
  return file.ReadAt(0, out.data(), out.size()) == out.size();
}

} // namespace platform::emu
