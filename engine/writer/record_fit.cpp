#include "engine/writer/record_fit.h"

#include <algorithm>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/image/image_node.h"

namespace {

bool IsHighSurrogate(const uint8_t *unit) { return unit[0] >= 0xD8 && unit[0] <= 0xDB; }

} // namespace

uint32_t IsoLevelLimit(int isoLevel) {
  if (isoLevel <= 0)
    return 12;
  return isoLevel == 1 ? 32 : 207;
}

size_t CutUtf8(const char *text, size_t length, size_t limit) {
  if (length <= limit)
    return length;
  size_t cut = limit;
  // Step back over continuation bytes (10xxxxxx) to the start of the
  // character that would be split.
  while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
    --cut;
  return cut;
}

size_t CutUcs2Be(const uint8_t *text, size_t bytes, size_t limit) {
  bytes &= ~size_t(1);
  if (bytes <= limit)
    return bytes;
  size_t cut = limit & ~size_t(1);
  if (cut >= 2 && IsHighSurrogate(text + cut - 2))
    cut -= 2;
  return cut;
}

uint32_t IsoIdentifierRoom(bool xaField, bool rockRidge) {
  // 33 + n, plus a pad byte when n is even, is always even; the largest n
  // that fits is therefore odd: budget - 33 - fields.
  const uint32_t budget = rockRidge ? kSystemUseRecordLimit : kMaxRecordLength;
  return budget - kRecordFixedBytes - (xaField ? kXaFieldBytes : 0);
}

std::string MakeIsoIdentifier(const OrvekISONodeObject *node, bool versioned, uint32_t room) {
  const _bufferPtr<char> levelName = GetIsoLevelName(node);
  const _bufferPtr<char> cased = ConvertNameCase(node, levelName.GetData());
  std::string name = cased.GetData() ? cased.GetData() : "";
  std::replace(name.begin(), name.end(), ';', '_');
  const char *suffix = versioned ? ";1" : "";
  const size_t suffixBytes = std::strlen(suffix);
  const size_t limit = std::min<size_t>(IsoLevelLimit(node->Image->IsoLevel) + suffixBytes, room);
  const size_t keep = CutUtf8(name.data(), name.size(), limit > suffixBytes ? limit - suffixBytes : 0);
  return name.substr(0, keep) + suffix;
}

std::string MakeIsoIdentifier(OutputRunState &run, const OrvekISONodeObject *node, bool versioned, uint32_t) {
  return run.IsoNames.Of(node) + (versioned ? ";1" : "");
}

std::string MakeJolietIdentifier(const OrvekISONodeObject *node) {
  const _bufferPtr<char16_t> wide = ConvertAnsiToUcs2Be(node->Name.GetData());
  const auto *bytes = reinterpret_cast<const uint8_t *>(wide.GetData());
  size_t length = 0;
  while (length + 1 < size_t(wide.GetSize()) * 2 && (bytes[length] | bytes[length + 1]) != 0)
    length += 2;
  const size_t keep = CutUcs2Be(bytes, length, kJolietIdentifierBytes);
  return std::string(reinterpret_cast<const char *>(bytes), keep);
}
