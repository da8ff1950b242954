#include "engine/image/susp.h"

#include <array>
#include <cstring>

#include "engine/image/iso_directory_record.h"
#include "platform/byte_order.h"
#include "platform/text.h"

namespace {

// "SP" carries the check bytes BE EF; without them the area is not SUSP.
bool IsValidSp(const uint8_t *entry, size_t length) { return length >= 7 && entry[4] == 0xBE && entry[5] == 0xEF; }

// Calls visit(entry, length) for each entry of [data, data + size) while it
// answers true; an entry shorter than its header or running past the area,
// or an "ST" entry, ends the area. Returns false when visit stopped.
template <typename Visit> bool WalkArea(const uint8_t *data, size_t size, Visit &&visit) {
  size_t pos = 0;
  while (size - pos >= kSuspEntryHeader) {
    const uint8_t *entry = data + pos;
    size_t length = entry[2];
    if (length < kSuspEntryHeader || length > size - pos || SuspEntryIs(entry, "ST"))
      return true;
    if (!visit(entry, length))
      return false;
    pos += length;
  }
  return true;
}

// How the walk of a record's areas ended.
struct ChainEnd {
  bool stopped = false; // the visitor stopped it
  int readError = 0;    // a continuation area could not be read
};

// The areas of one record: its own system use area, then the continuation
// area the last valid "CE" of each area names. A chain is cut at
// kMaxContinuationAreas and at an area seen before, so a CE pointing at
// itself or back up the chain ends the walk. followed(area) hears of each
// continuation area once it is read.
template <typename Visit, typename Followed>
ChainEnd WalkChain(const uint8_t *record, const SectorReader &read, Visit &&visit, Followed &&followed) {
  ChainEnd end;
  size_t begin, stop;
  if (!SuspEntryBounds(record, begin, stop))
    return end;
  std::array<uint8_t, kSectorBytes> block; // filled by each read before it is looked at
  std::vector<ContinuationArea> visited;
  const uint8_t *data = record + begin;
  size_t size = stop - begin;
  for (;;) {
    bool have_next = false;
    ContinuationArea next{};
    end.stopped = !WalkArea(data, size, [&](const uint8_t *entry, size_t length) {
      ContinuationArea area;
      if (SuspEntryIs(entry, "CE") && ParseContinuationEntry(entry, length, area))
        next = area, have_next = true;
      return visit(entry, length);
    });
    if (end.stopped || !have_next || visited.size() >= size_t(kMaxContinuationAreas))
      return end;
    for (const ContinuationArea &seen : visited)
      if (seen.Block == next.Block && seen.Offset == next.Offset)
        return end;
    visited.push_back(next);
    if ((end.readError = read(next.Block, 1, block.data())) != 0)
      return end;
    followed(next);
    data = block.data() + next.Offset;
    size = next.Length;
  }
}

void NoteNothing(const ContinuationArea &) {}

bool IsCapital(uint8_t c) { return c >= 'A' && c <= 'Z'; }

} // namespace

bool SystemUseBounds(const uint8_t *record, size_t &begin, size_t &end) {
  size_t length = record[kDirRecordLength];
  if (length < kDirRecordMinimum)
    return false;
  size_t start = kDirRecordIdentifier + size_t(record[kDirRecordIdentifierLength]);
  start += start & 1;
  if (start > length)
    return false;
  begin = start;
  end = length;
  return true;
}

bool SuspEntryBounds(const uint8_t *record, size_t &begin, size_t &end) {
  if (!SystemUseBounds(record, begin, end))
    return false;
  begin += SuspXaFieldBytes(record + begin, end - begin);
  return true;
}

size_t SuspXaFieldBytes(const uint8_t *area, size_t size) {
  // Records are read one at a time, not with the skip count of the root's
  // "SP" at hand, so the CD-XA field is recognised by itself. Images whose
  // "SP" forgets the skip read the same way.
  constexpr size_t kXaField = 14;
  if (size >= kXaField && area[6] == 'X' && area[7] == 'A' && !(IsCapital(area[0]) && IsCapital(area[1])))
    return kXaField;
  return 0;
}

bool ParseContinuationEntry(const uint8_t *entry, size_t length, ContinuationArea &area) {
  if (length < 28)
    return false;
  area.Block = get_le32(entry + 4);
  area.Offset = get_le32(entry + 12);
  area.Length = get_le32(entry + 20);
  // An area never spans blocks; one that would is refused rather than read
  // past the block it names.
  return area.Offset < kSectorBytes && area.Length <= kSectorBytes - area.Offset;
}

int SuspForEachEntry(const uint8_t *record, const SectorReader &read, const SuspVisitor &visit) {
  return WalkChain(record, read, visit, NoteNothing).readError;
}

bool SuspNamesRockRidge(const uint8_t *entry, size_t length) {
  if (length < 8 || !SuspEntryIs(entry, "ER"))
    return false;
  size_t id_length = entry[4];
  if (8 + id_length > length)
    return false;
  std::string id(reinterpret_cast<const char *>(entry + 8), id_length);
  return id == "RRIP_1991A" || id == "IEEE_P1282" || id == "IEEE_1282";
}

bool SuspDetectRockRidge(const uint8_t *dotRecord, const SectorReader &read, bool *badSp) {
  bool first = true, found = false, spFailed = false;
  WalkChain(
      dotRecord, read,
      [&](const uint8_t *entry, size_t length) {
        bool leading = first;
        first = false;
        if (leading && SuspEntryIs(entry, "SP")) {
          spFailed = !IsValidSp(entry, length);
          // The walk goes on behind a failed "SP" only to tell damage.
          return !spFailed || badSp != nullptr;
        }
        found = SuspEntryIs(entry, "RR") || SuspNamesRockRidge(entry, length);
        return !found;
      },
      NoteNothing);
  if (badSp)
    *badSp = spFailed && found;
  return found && !spFailed;
}

const char *RockRidgeExtensionText(uint8_t id) {
  return id == ER_IEEE_P1282 ? "IEEE_P1282" : id == ER_IEEE_1282 ? "IEEE_1282" : "RRIP_1991A";
}

RockRidgeForm SuspRockRidgeForm(const uint8_t *dotRecord, const SectorReader &read) {
  RockRidgeForm form;
  bool named = false, px = false;
  WalkChain(
      dotRecord, read,
      [&](const uint8_t *entry, size_t length) {
        if (!named && SuspNamesRockRidge(entry, length)) {
          named = true;
          const std::string id(reinterpret_cast<const char *>(entry + 8), entry[4]);
          for (uint8_t known : {ER_RRIP_1991A, ER_IEEE_P1282, ER_IEEE_1282})
            if (id == RockRidgeExtensionText(known))
              form.ExtensionId = known;
        } else if (!px && SuspEntryIs(entry, "PX")) {
          px = true;
          form.Serials = length >= kPxSerialBytes;
        }
        return !(named && px);
      },
      NoteNothing);
  if (!px)
    form.Serials = form.ExtensionId != ER_RRIP_1991A;
  return form;
}

bool SuspPxSerial(const uint8_t *record, const SectorReader &read, uint32_t &serial) {
  bool found = false;
  WalkChain(
      record, read,
      [&](const uint8_t *entry, size_t length) {
        if (!SuspEntryIs(entry, "PX"))
          return true;
        found = length >= kPxSerialBytes;
        if (found)
          serial = get_le32(entry + kPxBytes);
        return false; // the first "PX" counts
      },
      NoteNothing);
  return found;
}

bool DetectRockRidgeAtRoot(const uint8_t *rootRecord, const SectorReader &read, RockRidgeForm *form,
                           RootRecordDamage *damage) {
  RootRecordDamage scratch;
  RootRecordDamage &found = damage ? *damage : scratch;
  found = RootRecordDamage::None;
  std::array<uint8_t, kSectorBytes> sector{};
  uint32_t location = get_le32(rootRecord + kDirRecordExtent) + rootRecord[kDirRecordExtendedAttributeLength];
  if (read(location, 1, sector.data()) != 0) {
    found = RootRecordDamage::Unreadable;
    return false;
  }
  // The "." record must lie whole inside the sector before it is looked at.
  if (sector[0] < kDirRecordMinimum || kDirRecordIdentifier + size_t(sector[kDirRecordIdentifierLength]) > sector[0]) {
    found = RootRecordDamage::Unreadable;
    return false;
  }
  bool badSp = false;
  if (!SuspDetectRockRidge(sector.data(), read, &badSp)) {
    if (badSp)
      found = RootRecordDamage::BadSpCheck;
    return false;
  }
  if (form)
    *form = SuspRockRidgeForm(sector.data(), read);
  return true;
}

namespace {

// The length of text without a UTF-8 sequence cut short at its end, as a
// name whose last "NM" piece was lost leaves it.
size_t WithoutCutCharacter(const std::string &text) {
  size_t start = text.size();
  while (start > 0 && text.size() - start < 3 && (uint8_t(text[start - 1]) & 0xC0) == 0x80)
    --start;
  if (start == 0)
    return text.size();
  const uint8_t lead = uint8_t(text[start - 1]);
  const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return text.size() - (start - 1) < need ? start - 1 : text.size();
}

} // namespace

int SuspReadName(const uint8_t *record, const SectorReader &read, std::string &name) {
  name.clear();
  bool overflow = false;
  const ChainEnd end = WalkChain(
      record, read,
      [&](const uint8_t *entry, size_t length) {
        if (SuspEntryIs(entry, "RR"))
          return length >= 5 && (entry[4] & 0x08);
        if (SuspEntryIs(entry, "SP"))
          return IsValidSp(entry, length);
        if (SuspEntryIs(entry, "RE"))
          return false;
        // Only plain pieces (CONTINUE at most) make up the name; "." and
        // ".." entries are the CURRENT and PARENT flags.
        if (SuspEntryIs(entry, "NM") && length >= 5 && (entry[4] & ~0x01) == 0 && !overflow) {
          name.append(reinterpret_cast<const char *>(entry + 5), length - 5);
          if (name.size() >= kRockRidgeNameLimit) {
            name.resize(platform::Utf8PrefixLength(name, kRockRidgeNameLimit - 1));
            overflow = true;
          }
        }
        return true;
      },
      NoteNothing);
  if (end.stopped)
    name.clear();
  name.resize(WithoutCutCharacter(name));
  // A name is had when some NM content was assembled; a chain that ends in
  // an area without NM entries, or at a read error, keeps what the earlier
  // areas gave.
  return name.empty() ? 1 : 0;
}

int SuspContinuationBlocks(const uint8_t *record, const SectorReader &read, std::vector<uint32_t> &blocks) {
  blocks.clear();
  const ChainEnd end = WalkChain(
      record, read,
      [](const uint8_t *entry, size_t length) { return !SuspEntryIs(entry, "SP") || IsValidSp(entry, length); },
      [&](const ContinuationArea &area) { blocks.push_back(area.Block); });
  return end.stopped ? 1 : end.readError;
}

RelocationLinks SuspRelocationLinks(const uint8_t *record, const SectorReader &read) {
  RelocationLinks links;
  WalkChain(
      record, read,
      [&](const uint8_t *entry, size_t length) {
        if (SuspEntryIs(entry, "CL") && length >= 12 && !links.ChildLink) {
          links.ChildLink = true;
          links.ChildBlock = get_le32(entry + 4);
        }
        links.Relocated = links.Relocated || SuspEntryIs(entry, "RE");
        return true;
      },
      NoteNothing);
  return links;
}

void SuspStripNames(uint8_t *record) {
  size_t begin, end;
  if (!SuspEntryBounds(record, begin, end))
    return;
  size_t pos = begin;
  while (end - pos >= kSuspEntryHeader) {
    uint8_t *entry = record + pos;
    size_t length = entry[2];
    if (length == 0 || length > end - pos)
      return;
    if (SuspEntryIs(entry, "NM")) {
      std::memmove(entry, entry + length, end - pos - length);
      end -= length;
      std::memset(record + end, 0, length);
      record[0] = uint8_t(end);
      continue;
    }
    pos += length;
  }
}
