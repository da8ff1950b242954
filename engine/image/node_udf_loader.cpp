// Filling a node from UDF: its file entry (reached through the ICB of a file
// identifier descriptor, or the root ICB) and the extents of its data, which
// stay reserved in the image's allocator while the node holds them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "platform/byte_order.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "engine/image/iso_file_time.h"
#include "engine/image/udf_text.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint16_t kTagIndirectEntry = 259;
constexpr uint16_t kTagAllocationExtent = 258;
// File entries are read up to this many bytes.
constexpr uint32_t kMaxEntryBytes = 65536;
// Indirect entries followed, and allocation extent descriptors chained, at most.
constexpr int kMaxIndirections = 16;
constexpr int kMaxAllocationExtents = 4096;
// Key space of allocation extent descriptor blocks among the image's loaded
// directory keys (the folder loaders use spaces 1 to 6).
constexpr uint64_t kChainKey = uint64_t(7) << 60;
// Allocation descriptor forms (ICB tag flags & 7) and extent types.
constexpr uint32_t kShortForm = 0;
constexpr uint32_t kLongForm = 1;
constexpr uint32_t kEmbeddedForm = 3;
constexpr uint32_t kNextExtentType = 3;
constexpr uint32_t kUnallocatedType = 2;
// File identifier descriptor fields.
constexpr int kFidCharacteristics = 18;
constexpr int kFidIdentifierLength = 19;
constexpr int kFidIcb = 20;
constexpr int kFidImplementationLength = 36;
constexpr int kFidFixedBytes = 38;
constexpr uint8_t kFidDirectory = 0x02;
// Modification time in a file entry, and in an extended file entry.
constexpr int kFileEntryModified = 84;
constexpr int kExtendedEntryModified = 92;

// A long allocation descriptor: extent length (with its type bits), block, partition.
struct LongAd {
  uint32_t Length;
  uint32_t Block;
  uint16_t Partition;
};

LongAd ReadLongAd(const uint8_t *ad) { return {get_le32(ad), get_le32(ad + 4), get_le16(ad + 8)}; }

// Reservations made while loading, undone when the load fails. Sectors
// past the image's end are not there to be kept: a descriptor that claims
// them is refused, so that a save never reserves (and writes) up to them.
class Reservations {
public:
  Reservations(OrvekISOMemMgr &allocator, uint64_t imageSectors) : allocator_(allocator), imageSectors_(imageSectors) {}
  ~Reservations() {
    for (_SECTOR_EXTENT *extent : held_)
      allocator_.Release(extent);
  }
  int Reserve(uint32_t sector, uint64_t bytes, _SECTOR_EXTENT **out) {
    if (imageSectors_ != 0 && uint64_t(sector) + (bytes + kSectorBytes - 1) / kSectorBytes > imageSectors_)
      return ISO_ERR_PAST_IMAGE_END;
    _SECTOR_EXTENT *extent = nullptr;
    const int reserved = allocator_.AllocateAtBytes(&extent, sector, bytes);
    if (reserved != 0 || !extent)
      return reserved != 0 ? reserved : ISO_ERR_NO_SPACE;
    held_.push_back(extent);
    if (out)
      *out = extent;
    return 0;
  }
  // The node keeps them from here on.
  std::vector<_SECTOR_EXTENT *> Keep() { return std::exchange(held_, {}); }

private:
  OrvekISOMemMgr &allocator_;
  uint64_t imageSectors_;
  std::vector<_SECTOR_EXTENT *> held_;
};

// Follows the ICB `icb` (through indirect entries) to the file entry, read
// whole into `entry`; icb ends as the entry's own. 0 or the code of the
// failed read or tag check.
int FollowIcb(UdfVolume &udf, const SectorReader &read, uint32_t blockSize, LongAd &icb, std::vector<uint8_t> &entry,
              uint32_t &entryLength) {
  for (int hop = 0;; ++hop) {
    if (hop > kMaxIndirections)
      return ISO_ERR_UDF_UNEXPECTED_TAG;
    entryLength = std::min(icb.Length & 0x3FFFFFFFu, kMaxEntryBytes);
    const uint32_t blocks = std::max<uint32_t>(1, (entryLength + blockSize - 1) / blockSize);
    entry.assign(size_t(blocks) * blockSize, 0);
    const int got = udf.ReadUdfBlocks(read, entry.data(), icb.Block, icb.Partition, blocks);
    if (got != 0)
      return got;
    const uint16_t tag = get_le16(entry.data());
    if (tag == kTagFileEntry || tag == kTagExtendedFileEntry) {
      const int check = udf.CheckUdfTag(entry.data(), entry.size(), icb.Block, tag, 0, uint32_t(entry.size()) - 16);
      if (check >= 210)
        return check;
      break;
    }
    udf.ClearUdfDiagnostic();
    const int check =
        udf.CheckUdfTag(entry.data(), entry.size(), icb.Block, kTagIndirectEntry, 0, uint32_t(entry.size()) - 16);
    if (check >= 210)
      return check;
    icb = ReadLongAd(entry.data() + 36);
  }
  return 0;
}

// Reserves the sectors of an entry's data, following its allocation extent
// descriptors (each chained block is reserved too), into `dataExtents`;
// `dataStart` is the first data sector, left alone when the data is
// embedded. Chained blocks go into `loadedChains` (the root's into a set of
// its own). `described` gets the bytes the descriptors account for, holes
// included (all bytes for a form not read here). 0 or the code of the
// first failure.
int ReserveDataExtents(UdfVolume &udf, const SectorReader &read, uint32_t blockSize, const std::vector<uint8_t> &entry,
                       const UdfEntryLayout &layout, const LongAd &icb, bool isRoot,
                       std::unordered_set<uint64_t> &loadedChains, Reservations &reservations,
                       std::vector<_SECTOR_EXTENT *> &dataExtents, uint32_t &dataStart, bool &haveStart,
                       uint64_t &described) {
  const uint32_t form = get_le16(entry.data() + 34) & 7;
  described = form == kEmbeddedForm ? layout.AllocationLength : UINT64_MAX;
  int result = 0;
  if (form == kShortForm || form == kLongForm) {
    described = 0;
    const size_t adSize = form == kShortForm ? 8 : 16;
    std::vector<uint8_t> area(entry.begin() + layout.AllocationOffset,
                              entry.begin() + layout.AllocationOffset + layout.AllocationLength);
    std::vector<uint8_t> block; // sized when a chained block is first met: most entries have none
    int chained = 0;
    // Blocks of allocation extent descriptors belong to one file entry each.
    // Claimed for the whole tree being loaded, they are walked once per
    // load: a chain that loops, or one that thousands of identifiers of one
    // crafted entry would each walk again, is refused. The root, loaded
    // before its tree's claims are reset, keeps its own.
    std::unordered_set<uint64_t> rootChain;
    std::unordered_set<uint64_t> &chainBlocks = isRoot ? rootChain : loadedChains;
    size_t at = 0;
    while (at + adSize <= area.size()) {
      const uint8_t *ad = area.data() + at;
      at += adSize;
      const uint32_t raw = get_le32(ad);
      const uint32_t length = raw & 0x3FFFFFFF;
      const uint32_t type = raw >> 30;
      const uint32_t adBlock = get_le32(ad + 4);
      const uint16_t partition = adSize == 16 ? get_le16(ad + 8) : icb.Partition;
      // A zero length ends the list (ECMA-167 4/12); what follows is padding.
      if (length == 0)
        break;
      if (type != kNextExtentType)
        described += length;
      if (type == kUnallocatedType)
        continue; // a hole: no sectors behind it
      uint32_t sector = 0;
      result = udf.MapUdfBlock(sector, adBlock, partition);
      if (result != 0)
        return result;
      if (type == kNextExtentType) {
        const uint64_t key = kChainKey | (uint64_t(partition) << 32) | adBlock;
        if (++chained > kMaxAllocationExtents || !chainBlocks.insert(key).second)
          return ISO_ERR_UDF_BAD_ADDRESS;
        block.resize(blockSize);
        result = udf.ReadUdfBlocks(read, block.data(), adBlock, partition, 1);
        if (result != 0)
          return result;
        result = udf.CheckUdfTag(block.data(), block.size(), adBlock, kTagAllocationExtent, 8, blockSize - 16);
        if (result >= 210)
          return result;
        _SECTOR_EXTENT *extent = nullptr;
        result = reservations.Reserve(sector, blockSize, &extent);
        if (result != 0)
          return result;
        dataExtents.push_back(extent);
        const uint32_t inner = std::min<uint32_t>(get_le32(block.data() + 20), blockSize - 24);
        area.assign(block.begin() + 24, block.begin() + 24 + (inner - inner % adSize));
        at = 0;
        continue;
      }
      _SECTOR_EXTENT *extent = nullptr;
      result = reservations.Reserve(sector, length, &extent);
      if (result != 0)
        return result;
      dataExtents.push_back(extent);
      if (!haveStart) {
        dataStart = sector;
        haveStart = true;
      }
    }
  }
  return 0;
}

// The modification time of a file entry as the node's date, in UTC: a
// local time with its offset from Greenwich (in minutes, 12 bits signed;
// -2047 for none) is moved.
void ReadModificationDate(const std::vector<uint8_t> &entry, uint8_t *date) {
  const uint8_t *stamp =
      entry.data() + (get_le16(entry.data()) == kTagExtendedFileEntry ? kExtendedEntryModified : kFileEntryModified);
  date[0] = uint8_t(get_le16(stamp + 2) - 1900);
  std::memcpy(date + 1, stamp + 4, 5);
  const uint16_t typeAndZone = get_le16(stamp);
  const int zone = int(typeAndZone & 0x0FFF) - ((typeAndZone & 0x0800) ? 0x1000 : 0);
  if ((typeAndZone >> 12) == 1 && zone != 0 && zone >= -1440 && zone <= 1440) {
    const uint8_t recorded[7] = {date[0], date[1], date[2], date[3], date[4], date[5], 0};
    platform::FileTime time;
    if (ConvertIsoDateToFileTime(recorded, &time) == 0) {
      time.seconds -= int64_t(zone) * 60;
      ConvertFileTimeToIsoDate(time, date);
    }
  }
}

} // namespace

int OrvekISONodeObject::LoadUdfEntry(const uint8_t *descriptor, int rootFlag) {
  if (!descriptor)
    return ISO_ERR_BAD_FILE_ENTRY;
  UdfVolume &udf = Image->UdfState;
  const SectorReader read = Image->MakeSectorReader();
  const uint32_t blockSize = udf.UdfBlockSize;
  if (blockSize == 0)
    return ISO_ERR_UDF_BAD_ADDRESS;

  // 0. The name, from the identifier, before anything can fail: an entry
  // that cannot be read is reported under it.
  if (rootFlag != 1) {
    const uint32_t identifierLength = descriptor[kFidIdentifierLength];
    const uint32_t implementationLength = get_le16(descriptor + kFidImplementationLength);
    Name = MakeText(UdfIdentifierToText(descriptor + kFidFixedBytes + implementationLength, identifierLength));
  }

  // 1. Follow the ICB (through indirect entries) to the file entry.
  LongAd icb = ReadLongAd(rootFlag == 1 ? descriptor : descriptor + kFidIcb);
  std::vector<uint8_t> entry;
  uint32_t entryLength = 0;
  const int followed = FollowIcb(udf, read, blockSize, icb, entry, entryLength);
  if (followed != 0)
    return followed;
  UdfEntryLayout layout;
  if (!UdfFileEntryLayout(entry.data(), entry.size(), layout))
    return ISO_ERR_UDF_BAD_ADDRESS;

  // 2. The file entry's own sectors.
  Reservations reservations(Image->Allocator, Image->ImageSectorCount());
  uint32_t entrySector = 0;
  int result = udf.MapUdfBlock(entrySector, icb.Block, icb.Partition);
  if (result != 0)
    return result;
  _SECTOR_EXTENT *entryExtent = nullptr;
  result = reservations.Reserve(entrySector, std::max<uint32_t>(entryLength, 1), &entryExtent);
  if (result != 0)
    return result;

  // 3. The extents of the data, following allocation extent descriptors.
  uint32_t dataStart = 0;
  bool haveStart = false;
  std::vector<_SECTOR_EXTENT *> dataExtents;
  uint64_t described = 0;
  result = ReserveDataExtents(udf, read, blockSize, entry, layout, icb, rootFlag == 1, Image->LoadedDirectories,
                              reservations, dataExtents, dataStart, haveStart, described);
  if (result != 0)
    return result;
  // 4. Data embedded in the entry lies in the entry's own sector.
  if (!haveStart)
    dataStart = entrySector;

  // 6. Sizes. A file of 4 GiB or more must fit in the image that holds it:
  // a larger length could only be a crafted one.
  const uint64_t size = get_le64(entry.data() + 56);
  if (size > 0xFFFFFFFFu && (!Image->Reader || size > uint64_t(Image->Reader->Length)))
    return ISO_ERR_FILE_TOO_LARGE;
  // A length past what the descriptors account for has no data behind its
  // end: read as the file's, it would be whatever sectors follow the last
  // extent, and zeros.
  if (size > described)
    return ISO_ERR_BAD_FILE_ENTRY;
  const uint32_t sectors = SectorsFor(size);
  // 7. The data counts as used.
  result = Image->AddUsedSectors(sectors);
  if (result != 0)
    return result;

  // 5. The node holds the reservations from here on.
  reservations.Keep();
  Extent = entryExtent;
  UdfAllocation.Clear();
  UdfAllocationRecord &record = UdfAllocation.Make();
  record.Present = true;
  record.EntryLength = entryLength;
  record.EntryBlock = icb.Block;
  record.PartitionRef = icb.Partition;
  for (_SECTOR_EXTENT *extent : dataExtents)
    record.Extents.Add(extent);
  Size = size;
  SectorCount = sectors;
  State = 0;
  StartSector = dataStart;

  // 8. Attributes (the name came first).
  if (rootFlag == 1)
    Attributes = NODE_ATTR_FOLDER;
  else
    Attributes = (descriptor[kFidCharacteristics] & kFidDirectory) ? uint32_t(NODE_ATTR_FOLDER) : 0u;

  // 9. The modification time, kept in UTC.
  ReadModificationDate(entry, Date);
  FinishRecordLoad();
  return 0;
}

int OrvekISONodeObject::ReadUdfFileEntry(_bufferPtr<char> &out) {
  if (UdfAllocation.Empty())
    return ISO_ERR_FAILED;
  const UdfVolume &udf = Image->UdfState;
  const uint32_t blockSize = udf.UdfBlockSize;
  const uint32_t length = std::min(UdfAllocation->EntryLength, kMaxEntryBytes);
  const uint32_t blocks = std::max<uint32_t>(1, (length + blockSize - 1) / blockSize);
  out = _bufferPtr<char>(int(blocks * blockSize));
  return udf.ReadUdfBlocks(Image->MakeSectorReader(), reinterpret_cast<uint8_t *>(out.GetData()),
                           UdfAllocation->EntryBlock, UdfAllocation->PartitionRef, blocks);
}
