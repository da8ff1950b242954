#pragma once
// The line format shared by the drives file and the medium state file:
// space-separated words, each either a bare word or key=value; a value with
// spaces is written in double quotes ("" inside stands for one quote). A '#'
// outside quotes starts a comment.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace platform::emu {

struct Word {
  std::string key;   // the bare word, or the part before '='
  std::string value; // after '=' (unquoted), empty for a bare word
  bool has_value = false;
};

// Splits one line. False, with *error set, on an unterminated quote.
bool SplitWords(const std::string &line, std::vector<Word> &out, std::string *error);
// A key as an error message shows it: bytes outside printable ASCII (the
// files may hold anything) become \xNN inside quotes, so a message cannot
// drive the terminal it is printed on; a long key is cut.
std::string ShownKey(const std::string &key);
// A value as SplitWords reads it back: quoted when empty or holding spaces,
// quotes or '#'.
std::string QuoteValue(const std::string &value);

// Decimal, or hexadecimal with 0x; the whole text must be the number and it
// must fit. False otherwise.
bool ParseNumber(const std::string &text, uint64_t &out);
bool ParseNumber32(const std::string &text, uint32_t &out);
// A flag: a bare word, or =1/0, yes/no, true/false, on/off.
bool ParseFlag(const Word &word, bool &out);

// Reads a whole text file of at most max_bytes. False when it cannot be read
// or is larger.
bool ReadTextFile(const std::string &path, int64_t max_bytes, std::string &out);
// The same for a file already open.
bool ReadOpenTextFile(File &file, int64_t max_bytes, std::string &out);

} // namespace platform::emu
