/*
 * Builds one record's system-use area as a flat byte list with the start of each entry kept beside
 * it. The constructor opens the list with an "RR" entry whose flags byte later steps update.
 * GatherSourceEntries copies the node's stored record and walks its entries and continuation areas
 * through the image's sector reader. It hands each entry to KeepSourceEntry, which drops the kinds
 * the writer makes anew or that name the old tree, and keeps the rest while setting the matching
 * "RR" flag.
 */
#include "engine/writer/system_use_entries.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/image_node.h"
#include "engine/writer/rock_ridge.h"
#include "engine/image/susp.h"
#include "engine/image/system_use_copy.h"

namespace {

// Keeps one entry of a source area in entries, or drops it; "CE" entries
// are followed by the walk itself.
void KeepSourceEntry(SystemUseEntries &entries, const uint8_t *entry, size_t length) {
  // Keeps the entry only if it is at least minimum bytes long and, for kinds kept once, only while
  // its flag is still clear; a flag of 0 keeps every copy and sets nothing.
  const auto keep = [&](size_t minimum, uint8_t flag, bool once) {
    if (length < minimum || (once && (entries.Flags() & flag)))
      return;
    entries.Add(entry, uint32_t(length));
    entries.Flags() |= flag; // after Add: the bytes may have moved
  };
  if (SuspEntryIs(entry, "RR") || SuspEntryIs(entry, "NM") || SuspEntryIs(entry, "SP") || SuspEntryIs(entry, "CE") ||
      SuspEntryIs(entry, "CL") || SuspEntryIs(entry, "PL") || SuspEntryIs(entry, "RE") ||
      SuspNamesRockRidge(entry, length)) {
    // Made anew, framing, or meaningless once the tree is laid out again.
  } else if (SuspEntryIs(entry, "PX")) {
    keep(kRockRidgePXBytes, RR_HAS_PX, true);
  } else if (SuspEntryIs(entry, "PN")) {
    keep(20, RR_HAS_PN, true);
  } else if (SuspEntryIs(entry, "TF")) {
    keep(5, RR_HAS_TF, false);
  } else if (SuspEntryIs(entry, "SL")) {
    keep(5, RR_HAS_SL, false);
  } else {
    keep(kSuspEntryHeader, 0, false);
  }
}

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
  // The last entry has no next start, so its end is the area's size: starts 0 and 5 with 20 bytes
  // in all give entry 1 a length of 15.
  const uint32_t end = i + 1 < Count() ? starts_[i + 1] : uint32_t(bytes_.size());
  return end - starts_[i];
}

int GatherSourceEntries(OrvekISONodeObject *node, SystemUseEntries &entries) {
  const _bufferPtr<unsigned char> &source = node->SystemUse;
  std::array<uint8_t, kSystemUseRecordBytes> record;
  if (!RecordOfSystemUseCopy(source.GetData(), size_t(source.GetSize()), record.data()))
    return 0;
  return SuspForEachEntry(record.data(), node->Image->MakeSectorReader(), [&](const uint8_t *entry, size_t bytes) {
    KeepSourceEntry(entries, entry, bytes);
    return true;
  });
}
