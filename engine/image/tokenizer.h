#pragma once
// The small text tokenizer shared by the CUE and CCD readers, the descriptor
// number parser and the language-file parser. Texts are NUL-terminated;
// positions are byte indexes into them. Destinations are bounded by their
// capacity in bytes (terminator included) and are always terminated when the
// capacity is at least 1.
#include <cstddef>
#include <cstdint>

// The value of a hexadecimal digit (either case); -1 for another character.
int HexDigitValue(char c);

// Advances pos over blanks and tabs.
void SkipSpaces(const char *text, size_t &pos);

// Reads a string in single or double quotes starting at pos; a backslash
// takes the next character literally. On success pos stands after the
// closing quote. False, with pos unchanged and dest empty, when no quote is
// at pos. False with pos at the end of the text when the closing quote or
// the character after a final backslash is missing (dest then holds what
// was read). False when the string does not fit in dest: dest holds the part
// that fits and pos stands after the closing quote.
bool ParseQuotedString(const char *text, char *dest, size_t destSize, size_t &pos);

// Copies the run of letters, digits and '_' at pos into dest and advances pos
// over it (dest is empty when none qualifies). False when the run does not
// fit: dest holds the part that fits and pos stands after the whole run.
bool ParseIdentifier(const char *text, char *dest, size_t destSize, size_t &pos);

// The parsers below take the whole text and accept nothing after the number.
// Blanks may lead the number; an optional '-' counts only as the very first
// character, before those blanks. A text with no digits at all (empty, a
// lone '-', "0x") reads as 0.

// Digits with at most one '.'; false on anything else or when the value is
// too large for a double.
bool ParseFloat(const char *text, double &value);
// "0x" or "0X" and hex digits; false without the prefix, on any other
// character, or with more than 8 significant digits. A '-' gives the 32-bit
// two's complement.
bool ParseHex(const char *text, uint32_t &value);
// Decimal digits; false on any other character or when the value falls
// outside the signed 32-bit range.
bool ParseDecimal(const char *text, int32_t &value);
