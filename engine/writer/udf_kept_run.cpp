#include "engine/writer/udf_kept_run.h"

#include <algorithm>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/udf_volume.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

// Allocation descriptor forms (ICB tag flags) and extent types (the top two
// bits of an extent length).
constexpr uint32_t kShortAllocation = 0;
constexpr uint32_t kLongAllocation = 1;
constexpr uint32_t kRecordedExtent = 0;

} // namespace

bool UdfDataLiesInOneRun(OrvekISONodeFile *node) {
  _bufferPtr<char> held(0);
  if (node->UdfAllocation.Empty() || node->ReadUdfFileEntry(held) != 0)
    return false;
  const auto *entry = reinterpret_cast<const uint8_t *>(held.GetData());
  const size_t entryBytes = size_t(held.GetSize());
  UdfEntryLayout layout;
  if (entryBytes < 36 || !UdfFileEntryLayout(entry, entryBytes, layout))
    return false;
  const uint32_t form = get_le16(entry + 34) & 7;
  if (form != kShortAllocation && form != kLongAllocation)
    return false;
  const size_t adBytes = form == kShortAllocation ? 8 : 16;
  const UdfVolume &udf = node->Image->UdfState;
  const uint16_t partition = node->UdfAllocation->PartitionRef;
  uint64_t covered = 0;
  uint64_t next = node->StartSector; // where the next extent must start
  for (size_t at = layout.AllocationOffset; covered < node->Size; at += adBytes) {
    if (at + adBytes > layout.AllocationOffset + layout.AllocationLength)
      return false;
    const uint8_t *ad = entry + at;
    const uint32_t length = get_le32(ad) & 0x3FFFFFFF;
    // A partial sector ends the run: the next extent's data would not follow
    // the bytes in front of it.
    if (length == 0 || (get_le32(ad) >> 30) != kRecordedExtent || covered % kSectorBytes != 0)
      return false;
    uint32_t sector = 0;
    if (udf.MapUdfBlock(sector, get_le32(ad + 4), adBytes == 16 ? get_le16(ad + 8) : partition) != 0 || sector != next)
      return false;
    covered += length;
    next += SectorsFor(length);
  }
  return true;
}
