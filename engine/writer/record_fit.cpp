/*
 * Decides how many bytes each directory-record text may take, and builds those texts. ISO 9660
 * identifiers are mapped to allowed characters and cut on UTF-8 boundaries to the level limit and
 * the record's room. Joliet identifiers are turned into big-endian UCS-2 and cut without splitting
 * a surrogate pair. The overloads that take the run use the names its tables hold for a node
 * instead of building them from the node's own name.
 */
#include "engine/writer/record_fit.h"

#include <algorithm>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/image/image_node.h"
#include "platform/text.h"

namespace {

// Only the high byte of a big-endian unit is checked: 0xD8 to 0xDB marks a high surrogate.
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
  // Example: "abcdé" is 6 bytes with limit 5. text[5] is 0xA9, a continuation byte, so the cut
  // drops to 4 and keeps "abcd". text[cut] is always inside the text because cut < length.
  size_t cut = limit;
  // Step back over continuation bytes (10xxxxxx) to the start of the
  // character that would be split.
  while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
    --cut;
  return cut;
}

size_t CutUcs2Be(const uint8_t *text, size_t bytes, size_t limit) {
  // An odd trailing byte is dropped first, so half a unit never counts.
  bytes &= ~size_t(1);
  if (bytes <= limit)
    return bytes;
  // Example: limit 7 gives a cut of 6. If bytes 4 and 5 hold a high surrogate, the cut moves back
  // to 4, so that half is not left without its low one.
  size_t cut = limit & ~size_t(1);
  if (cut >= 2 && IsHighSurrogate(text + cut - 2))
    cut -= 2;
  return cut;
}

uint32_t IsoIdentifierRoom(bool xaField, bool rockRidge) {
  // 33 + n, plus a pad byte when n is even, is always even; the largest n
  // that fits is therefore odd: budget - 33 - fields.
  const uint32_t budget = rockRidge ? kSystemUseRecordLimit : kMaxRecordLength;
  // With Rock Ridge and the XA field: 226 - 33 - 14 = 179 bytes. With neither: 254 - 33 = 221.
  return budget - kRecordFixedBytes - (xaField ? kXaFieldBytes : 0);
}

std::string MakeIsoIdentifier(const OrvekISONodeObject *node, bool versioned, uint32_t room) {
  const _bufferPtr<char> levelName = GetIsoLevelName(node);
  const _bufferPtr<char> cased = ConvertNameCase(node, levelName.GetData());
  const std::string name = MapIsoCharacters(cased.GetData() ? cased.GetData() : "");
  const char *suffix = versioned ? ";1" : "";
  const size_t suffixBytes = std::strlen(suffix);
  // The level limit grows by the suffix, so ";1" does not eat into the name; room then caps both.
  // Example: level 1, versioned, room 221 gives min(34, 221) = 34, leaving 32 name bytes.
  const size_t limit = std::min<size_t>(IsoLevelLimit(node->Image->IsoLevel) + suffixBytes, room);
  // If the limit leaves no more than the suffix, no name bytes are kept and only the suffix
  // remains.
  const size_t keep = CutUtf8(name.data(), name.size(), limit > suffixBytes ? limit - suffixBytes : 0);
  return name.substr(0, keep) + suffix;
}

std::string MakeIsoIdentifier(OutputRunState &run, const OrvekISONodeObject *node, bool versioned, uint32_t) {
  return run.IsoNames.Of(node) + (versioned ? ";1" : "");
}

std::string MapIsoCharacters(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const uint8_t c = uint8_t(text[at]);
    if (c < 0x80) {
      const bool refused = c < 0x20 || c == 0x7F || std::strchr(";/\\*?:\"<>|", char(c)) != nullptr;
      out += refused ? '_' : char(c);
      ++at;
      continue;
    }
    // One '_' for the whole sequence: its lead byte and the continuation
    // bytes behind it (a stray continuation byte is a sequence of its own).
    out += '_';
    ++at;
    if ((c & 0xC0) == 0xC0)
      while (at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80)
        ++at;
  }
  return out;
}

std::string Ucs2NamePrefix(const OrvekISONodeObject *node, size_t characters) {
  const std::u16string wide = platform::Utf8ToUcs2(node->Name.GetData() ? node->Name.GetData() : "");
  return platform::Ucs2ToUtf8(wide.substr(0, characters));
}

std::string JolietName(const OrvekISONodeObject *node) { return Ucs2NamePrefix(node, kJolietIdentifierBytes / 2); }

namespace {

std::string Ucs2BeBytes(const std::string &text) {
  const std::u16string wide = platform::Utf8ToUcs2(text);
  std::string bytes(wide.size() * 2, '\0');
  platform::Ucs2ToBigEndian(wide, reinterpret_cast<uint8_t *>(bytes.data()));
  // The cut is made on the encoded bytes, so names taken from the run's table are held to 206
  // bytes as well.
  bytes.resize(CutUcs2Be(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), kJolietIdentifierBytes));
  return bytes;
}

} // namespace

std::string MakeJolietIdentifier(const OrvekISONodeObject *node) { return Ucs2BeBytes(JolietName(node)); }

std::string MakeJolietIdentifier(OutputRunState &run, const OrvekISONodeObject *node) {
  return Ucs2BeBytes(run.JolietNames.Of(node));
}
