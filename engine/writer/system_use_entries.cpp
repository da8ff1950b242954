#include "system_use_entries.h"

#include <array>
#include <cstring>
#include <string>

#include "Torvekisoobject.h"
#include "image_node.h"
#include "record_fit.h"
#include "rock_ridge.h"
#include "susp.h"

namespace {

constexpr size_t kEntryHeader = 4;

bool Is(const uint8_t *entry, const char *signature) {
  return entry[0] == uint8_t(signature[0]) && entry[1] == uint8_t(signature[1]);
}

bool IsUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// An "ER" entry naming a Rock Ridge version (RRIP 1.09, 1.10, 1.12): the
// root gets one of its own.
bool NamesRockRidge(const uint8_t *entry, size_t length) {
  if (length < 8 || 8 + size_t(entry[4]) > length)
    return false;
  const std::string id(reinterpret_cast<const char *>(entry + 8), entry[4]);
  return id == kRockRidgeExtensionId || id == "IEEE_P1282" || id == "IEEE_1282";
}

// What to do with one entry of a source area.
class SourceFilter {
public:
  explicit SourceFilter(SystemUseEntries &entries) : entries_(entries) {}

  // Takes the entries of one area, up to a malformed entry or "ST".
  void Walk(const uint8_t *data, size_t size) {
    size_t pos = 0;
    while (size - pos >= kEntryHeader) {
      const uint8_t *entry = data + pos;
      const size_t length = entry[2];
      if (length < kEntryHeader || length > size - pos || Is(entry, "ST"))
        return;
      Take(entry, uint32_t(length));
      pos += length;
    }
  }

  // The continuation named by the last valid "CE" of the areas walked since
  // the previous call, if any.
  bool TakeNext(ContinuationArea &next) {
    next = next_;
    const bool have = have_next_;
    have_next_ = false;
    return have;
  }

private:
  void Take(const uint8_t *entry, uint32_t length) {
    const auto keep = [&](uint32_t minimum, uint8_t flag, bool once) {
      if (length < minimum || (once && (entries_.Flags() & flag)))
        return;
      entries_.Add(entry, length);
      entries_.Flags() |= flag; // after Add: the bytes may have moved
    };
    if (Is(entry, "CE")) {
      ContinuationArea area;
      if (ParseContinuationEntry(entry, length, area)) {
        next_ = area;
        have_next_ = true;
      }
    } else if (Is(entry, "RR") || Is(entry, "NM") || Is(entry, "SP") || Is(entry, "CL") || Is(entry, "PL") ||
               Is(entry, "RE") || (Is(entry, "ER") && NamesRockRidge(entry, length))) {
      // Made anew, or meaningless once the tree is laid out again.
    } else if (Is(entry, "PX")) {
      keep(kRockRidgePXBytes, RR_HAS_PX, true);
    } else if (Is(entry, "PN")) {
      keep(20, RR_HAS_PN, true);
    } else if (Is(entry, "TF")) {
      keep(5, RR_HAS_TF, false);
    } else if (Is(entry, "SL")) {
      keep(5, RR_HAS_SL, false);
    } else {
      keep(kEntryHeader, 0, false);
    }
  }

  SystemUseEntries &entries_;
  ContinuationArea next_{};
  bool have_next_ = false;
};

} // namespace

SystemUseEntries::SystemUseEntries() {
  bytes_.reserve(1024);
  uint8_t rr[kRockRidgeRRBytes];
  FillRockRidgeRR(rr);
  Add(rr, sizeof rr);
}

void SystemUseEntries::Add(const uint8_t *entry, uint32_t length) {
  starts_.push_back(uint32_t(bytes_.size()));
  bytes_.insert(bytes_.end(), entry, entry + length);
}

uint32_t SystemUseEntries::EntryLength(uint32_t i) const {
  const uint32_t end = i + 1 < Count() ? starts_[i + 1] : uint32_t(bytes_.size());
  return end - starts_[i];
}

int GatherSourceEntries(OrvekISONodeObject *node, SystemUseEntries &entries) {
  const _bufferPtr<unsigned char> &source = node->SystemUse;
  if (source.GetSize() < 34 || !source.GetData())
    return 0;
  // The record as kept, its length byte bounded by the copy's size.
  std::array<uint8_t, 256> record{};
  const size_t length = std::min<size_t>(source[0], size_t(source.GetSize()));
  std::memcpy(record.data(), source.GetData(), length);
  record[0] = uint8_t(length);
  size_t begin, end;
  if (!SystemUseBounds(record.data(), begin, end))
    return 0;
  // A CD-XA field ("XA" at its bytes 6 and 7) opens the area, entries follow;
  // SUSP signatures are two capitals, its group id is not.
  if (end - begin >= kXaFieldBytes && record[begin + 6] == 'X' && record[begin + 7] == 'A' &&
      !(IsUpper(record[begin]) && IsUpper(record[begin + 1])))
    begin += kXaFieldBytes;

  SourceFilter filter(entries);
  filter.Walk(record.data() + begin, end - begin);
  std::array<uint8_t, kLogicalSectorBytes> block{};
  std::vector<ContinuationArea> visited;
  ContinuationArea next;
  while (filter.TakeNext(next)) {
    if (visited.size() >= size_t(kMaxContinuationAreas))
      break;
    bool seen = false;
    for (const ContinuationArea &area : visited)
      seen = seen || (area.Block == next.Block && area.Offset == next.Offset);
    if (seen)
      break;
    visited.push_back(next);
    const int code = node->Image->ReadSectors(next.Block, 1, block.data());
    if (code != 0)
      return code;
    filter.Walk(block.data() + next.Offset, next.Length);
  }
  return 0;
}
