#pragma once
// Text conversions. Text inside the program is UTF-8; on disc, Joliet and UDF
// names are UCS-2 big-endian, held here as char16_t (never wchar_t).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// UTF-8 -> UCS-2. Characters outside the basic plane and malformed bytes
// become '_' (UCS-2 cannot hold them).
std::u16string Utf8ToUcs2(const std::string &utf8);
// UCS-2 -> UTF-8. Lone surrogates become U+FFFD.
std::string Ucs2ToUtf8(const std::u16string &ucs2);
// Big-endian byte forms, as on disc. Decoding reads n/2 characters and
// stops at a NUL character when stop_at_nul is set.
void Ucs2ToBigEndian(const std::u16string &text, uint8_t *out);
std::u16string Ucs2FromBigEndian(const uint8_t *data, size_t bytes, bool stop_at_nul = false);

// Byte length of the longest prefix of s that is at most max_bytes long and
// ends on a UTF-8 character boundary.
size_t Utf8PrefixLength(const std::string &s, size_t max_bytes);

// A byte as a message shows it where the byte itself cannot stand: "\xNN"
// (upper-case hex digits).
std::string HexEscapedByte(unsigned char byte);
// Text from outside the program (a name from an image or a disk, a text a
// file holds) as a message shows it: control characters (C0, DEL and C1,
// the last as the UTF-8 forms of U+0080..U+009F) and bytes that are not part
// of valid UTF-8 become \xNN byte by byte, so what is printed cannot drive
// the terminal it is printed on. Every other character, of any script,
// stays as it is.
std::string ShownText(const std::string &text);

// ASCII-only case rules (the names the engine compares are ASCII-cased).
// Inline: name comparisons call these once per character of every name.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string AsciiUpper(const std::string &s);
std::string AsciiLower(const std::string &s);
// Compares ignoring ASCII case: <0, 0, >0 like strcmp.
int AsciiCompareNoCase(const std::string &a, const std::string &b);
bool AsciiEqualNoCase(const std::string &a, const std::string &b);

} // namespace platform
