#pragma once
// Small file helpers the track-table readers share: reading a descriptor
// file whole, measuring a data file, and the number tokens of text
// descriptors.
#include <cstdint>
#include <string>
#include <vector>

// Paths are held in 1024-byte buffers: longer ones are refused.
inline constexpr size_t kMaxImagePathBytes = 1023;

// The whole file at path, when it is a regular file of at most maxBytes.
bool ReadWholeDescriptor(const std::string &path, size_t maxBytes, std::vector<uint8_t> &bytes);
// The length of the regular file at path; false when it is missing, not a
// regular file (a pipe or device would block the reader) or cannot be opened.
bool MeasureDataFile(const std::string &path, uint64_t &length);
// path with the text from its last '.' on replaced by extension (".img");
// appended when there is no '.'.
std::string ReplaceExtension(const std::string &path, const char *extension);
// A number token: hexadecimal after "0x" or "0X", else decimal.
bool ParseNumber(const char *token, int64_t &value);
