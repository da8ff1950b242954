/*
 * Reads descriptor files and measures data files, and parses number tokens. ReadWholeDescriptor
 * measures its file through MeasureDataFile first, so it inherits the same length and regular-file
 * checks before it applies its own byte limit.
 */
#include "engine/containers/descriptor_files.h"

#include <filesystem>

#include "engine/image/raw_file.h"
#include "engine/image/tokenizer.h"

bool ReadWholeDescriptor(const std::string &path, size_t maxBytes, std::vector<uint8_t> &bytes) {
  uint64_t length = 0;
  if (!MeasureDataFile(path, length) || length > maxBytes)
    return false;
  OrvekRAWFile *file = OpenRawFile(path.c_str(), "rb");
  if (!file)
    return false;
  bytes.resize(size_t(length));
  const bool read = ReadRawFile(bytes.data(), 1, bytes.size(), file) == bytes.size();
  CloseRawFile(file);
  return read;
}

bool MeasureDataFile(const std::string &path, uint64_t &length) {
  std::error_code error;
  if (path.empty() || path.size() > kMaxImagePathBytes || !std::filesystem::is_regular_file(path, error))
    return false;
  OrvekRAWFile *file = OpenRawFile(path.c_str(), "rb");
  if (!file)
    return false;
  // The length is the position after a seek to the end (origin 2). The file is closed before
  // either result is checked, so it is closed on both outcomes.
  const bool ok = SeekRawFile(file, 0, 2) == 0;
  const int64_t end = GetRawFilePos(file);
  CloseRawFile(file);
  if (!ok || end < 0)
    return false;
  length = uint64_t(end);
  return true;
}

std::string ReplaceExtension(const std::string &path, const char *extension) {
  const size_t dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

bool ParseNumber(const char *token, int64_t &value) {
  size_t pos = 0;
  SkipSpaces(token, pos);
  // Hex values go through a uint32_t, so they are never negative; decimal values keep the int32_t
  // range.
  if (token[pos] == '0' && (token[pos + 1] == 'x' || token[pos + 1] == 'X')) {
    uint32_t hex = 0;
    if (!ParseHex(token + pos, hex))
      return false;
    value = hex;
    return true;
  }
  int32_t decimal = 0;
  if (!ParseDecimal(token, decimal))
    return false;
  value = decimal;
  return true;
}
