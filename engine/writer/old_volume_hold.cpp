// What the image's current volume refers to on disc, held while a save in
// place writes the new one. The structures are read from the image itself
// (not from the tree, which was read through one file system only, gave its
// directories up when it read them, and has been edited since), so every
// sector that a reader of the old volume would visit is found: the ISO 9660
// and Joliet trees, the Xbox tree and the UDF volume.
#include <algorithm>
#include <deque>
#include <unordered_set>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/container_base.h"
#include "engine/image/iso_directory_record.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/writer/directory_record.h"
#include "engine/writer/save_in_place.h"
#include "engine/writer/udf_descriptors.h"
#include "engine/writer/udf_pass.h"
#include "engine/image/susp.h"
#include "engine/image/udf_tag.h"
#include "engine/image/udf_volume.h"
#include "engine/image/volume_scan.h"
#include "platform/sector_geometry.h"

namespace {

// Bounds for a hostile or broken volume: directories (or entries) visited,
// and the sectors one directory may have.
constexpr size_t kMaxVisits = size_t(1) << 20;
constexpr uint32_t kMaxDirectorySectors = 1u << 13;

// Holds an extent given by its first sector and byte length.
void HoldBytes(HeldSectors &held, uint32_t sector, uint64_t bytes) {
  const uint64_t sectors = SectorsForWide(bytes);
  if (sectors > 0 && uint64_t(sector) + sectors <= UINT32_MAX)
    held.Hold(sector, uint32_t(sectors));
}

// Reads a directory of `bytes` bytes from sector; empty when it is larger
// than any real one or unreadable.
std::vector<uint8_t> ReadDirectory(OrvekISOControl &image, uint32_t sector, uint64_t bytes) {
  const uint64_t sectors = SectorsForWide(bytes);
  std::vector<uint8_t> data;
  if (sectors == 0 || sectors > kMaxDirectorySectors)
    return data;
  data.resize(size_t(sectors) * kSectorBytes);
  if (image.ReadSectors(sector, uint32_t(sectors), data.data()) != 0)
    data.clear();
  return data;
}

// The ISO 9660 or Joliet tree of a descriptor, with its path tables and the
// Rock Ridge continuation areas of its records.
class IsoTreeWalk {
public:
  IsoTreeWalk(OrvekISOControl &image, HeldSectors &held)
      : image_(image), held_(held), read_(image.MakeSectorReader()) {}

  void Walk(uint32_t descriptorSector) {
    uint8_t descriptor[kSectorBytes];
    if (descriptorSector == 0 || image_.ReadSectors(descriptorSector, 1, descriptor) != 0)
      return;
    const uint32_t tableBytes = get_le32(descriptor + kVolDescPathTableSize);
    HoldBytes(held_, get_le32(descriptor + kVolDescPathTableL), tableBytes);
    HoldBytes(held_, get_be32(descriptor + kVolDescPathTableM), tableBytes);
    const uint8_t *root = descriptor + kVolDescRootRecord;
    std::deque<std::pair<uint32_t, uint32_t>> queue{
        {get_le32(root + kDirRecordExtent) + root[kDirRecordExtendedAttributeLength],
         get_le32(root + kDirRecordDataLength)}};
    std::unordered_set<uint32_t> seen;
    while (!queue.empty() && seen.size() < kMaxVisits) {
      const auto [sector, size] = queue.front();
      queue.pop_front();
      if (!seen.insert(sector).second)
        continue;
      HoldBytes(held_, sector, size);
      const std::vector<uint8_t> data = ReadDirectory(image_, sector, size);
      // Records never span sectors: a zero length byte or a record that
      // does not fit means the rest of the sector is padding.
      for (size_t first = 0; first < data.size(); first += kSectorBytes)
        for (size_t at = first; at < first + kSectorBytes;) {
          const uint8_t *record = data.data() + at;
          const size_t length = record[kDirRecordLength];
          if (length < kDirRecordMinimum || at + length > first + kSectorBytes ||
              kDirRecordIdentifier + record[kDirRecordIdentifierLength] > length)
            break;
          HoldRecord(record, queue);
          at += length;
        }
    }
  }

private:
  void HoldRecord(const uint8_t *record, std::deque<std::pair<uint32_t, uint32_t>> &queue) {
    std::vector<uint32_t> blocks;
    SuspContinuationBlocks(record, read_, blocks);
    for (uint32_t block : blocks)
      held_.Hold(block, 1);
    const uint32_t extent = get_le32(record + kDirRecordExtent) + record[kDirRecordExtendedAttributeLength];
    const uint32_t size = get_le32(record + kDirRecordDataLength);
    if (record[kDirRecordFlags] & RECORD_FLAG_DIRECTORY) {
      const bool dotOrParent = record[kDirRecordIdentifierLength] == 1 && record[kDirRecordIdentifier] <= 1;
      if (!dotOrParent)
        queue.emplace_back(extent, size);
      return;
    }
    HoldBytes(held_, get_le32(record + kDirRecordExtent),
              uint64_t(record[kDirRecordExtendedAttributeLength]) * kSectorBytes + size);
  }

  OrvekISOControl &image_;
  HeldSectors &held_;
  SectorReader read_;
};

// The Xbox tree named by the header at sector 32.
void HoldXboxTree(OrvekISOControl &image, HeldSectors &held) {
  constexpr uint32_t kHeader = 32, kEntryFixed = 14;
  uint8_t header[kSectorBytes];
  if (image.ReadSectors(kHeader, 1, header) != 0 || !IsXboxHeader(header))
    return;
  std::deque<std::pair<uint32_t, uint32_t>> queue{{get_le32(header + 20), get_le32(header + 24)}};
  std::unordered_set<uint32_t> seen;
  while (!queue.empty() && seen.size() < kMaxVisits) {
    const auto [sector, size] = queue.front();
    queue.pop_front();
    if (!seen.insert(sector).second)
      continue;
    HoldBytes(held, sector, size);
    const std::vector<uint8_t> data = ReadDirectory(image, sector, size);
    // Entries in the order they lie; 0xFF pads a sector behind its last one.
    for (size_t at = 0; at + kEntryFixed <= data.size();) {
      const uint8_t *entry = data.data() + at;
      if (entry[0] == 0xFF && entry[1] == 0xFF) {
        at = (at / kSectorBytes + 1) * kSectorBytes;
        continue;
      }
      const size_t end = at + kEntryFixed + entry[13];
      if (end > data.size() || (end - 1) / kSectorBytes != at / kSectorBytes)
        break;
      if (entry[12] & 0x10)
        queue.emplace_back(get_le32(entry + 4), get_le32(entry + 8));
      else
        HoldBytes(held, get_le32(entry + 4), get_le32(entry + 8));
      at = (end + 3) & ~size_t(3);
    }
  }
}

// The first logical volume descriptor of the main sequence, read into d.
bool ReadLogicalVolume(OrvekISOControl &image, const UdfVolume &udf, uint8_t *d) {
  const uint64_t sectors = std::min<uint64_t>(SectorsForWide(udf.MainVdsLength), 64);
  for (uint64_t i = 0; i < sectors; ++i) {
    if (image.ReadSectors(uint32_t(udf.MainVdsLocation + i), 1, d) != 0)
      return false;
    if (get_le16(d) == UDF_TAG_LOGICAL_VOLUME)
      return true;
  }
  return false;
}

// The UDF volume: its descriptor sequences, integrity sequence, file set,
// and every file entry, directory stream and file extent below the root.
// Everything but the files' data is also noted as the volume's structures.
class UdfWalk {
public:
  UdfWalk(OrvekISOControl &image, HeldSectors &held, std::vector<SectorSpan> *structures)
      : image_(image), held_(held), read_(image.MakeSectorReader()), structures_(structures) {}

  void Walk() {
    UdfVolumeInfo info;
    const uint64_t sectors = image_.Reader ? image_.Reader->Length / kSectorBytes : 0;
    if (udf_.ReadVolume(read_, sectors, info) != 0)
      return;
    HoldStructure(udf_.MainVdsLocation, udf_.MainVdsLength);
    HoldStructure(udf_.ReserveVdsLocation, udf_.ReserveVdsLength);
    HoldLogicalVolume();
    NoteAnchors(sectors);
    Visit(Icb{get_le32(info.RootIcb + 4), get_le16(info.RootIcb + 8)});
    while (!queue_.empty() && seen_.size() < kMaxVisits) {
      const Icb icb = queue_.front();
      queue_.pop_front();
      Visit(icb);
    }
  }

private:
  struct Icb {
    uint32_t block;
    uint16_t partition;
  };

  // Holds an extent of the volume's own structures and notes it.
  void HoldStructure(uint32_t sector, uint64_t bytes) {
    HoldBytes(held_, sector, bytes);
    const uint64_t count = SectorsForWide(bytes);
    if (structures_ && count > 0 && uint64_t(sector) + count <= UINT32_MAX)
      structures_->push_back(SectorSpan{sector, uint32_t(count)});
  }

  // True when sector holds a sound descriptor with identifier tag that
  // names sector (or, with location set, that block) as its place.
  bool DescriptorAt(uint32_t sector, uint16_t tag, uint32_t location) {
    uint8_t d[kSectorBytes];
    if (image_.ReadSectors(sector, 1, d) != 0 || get_le16(d + kUdfTagIdentifier) != tag ||
        UdfTagChecksum(d) != d[kUdfTagChecksum] || get_le32(d + kUdfTagLocation) != location)
      return false;
    const uint16_t crcLength = get_le16(d + kUdfTagCrcLength);
    return crcLength <= kSectorBytes - kUdfTagBytes && UdfCrc(d + kUdfTagBytes, crcLength) == get_le16(d + kUdfTagCrc);
  }

  // The anchors a reader finds: at 256 and 512, and behind the volume's end
  // (the last sector, 256 before it, and the run of anchors that ends at the
  // last sector). Noted: the new volume writes its own at the fixed places,
  // and the old one is found through the one at 256 until then. The first
  // of the run is also held: some readers take the volume to end where the
  // run starts and refuse it when that sector holds data (as it would once
  // the new files' data went there), where data further on only draws a
  // warning.
  void NoteAnchors(uint64_t sectors) {
    constexpr uint32_t kAnchor = kUdfFirstAnchor, kSecondAnchor = 512, kEndRunLimit = 512;
    if (!structures_ || sectors == 0 || sectors > UINT32_MAX)
      return;
    const uint32_t last = uint32_t(sectors - 1);
    for (const uint32_t sector : {kAnchor, kSecondAnchor})
      if (sector <= last && DescriptorAt(sector, UDF_TAG_ANCHOR, sector))
        structures_->push_back(SectorSpan{sector, 1});
    if (last > kAnchor && DescriptorAt(last - kAnchor, UDF_TAG_ANCHOR, last - kAnchor))
      structures_->push_back(SectorSpan{last - kAnchor, 1});
    uint32_t first = last + 1;
    while (first > kAnchor + 1 && last + 1 - first < kEndRunLimit && DescriptorAt(first - 1, UDF_TAG_ANCHOR, first - 1))
      --first;
    if (first <= last) {
      // Noted from behind 512 on: that one is a fixed place of the new volume.
      const uint32_t noted = std::max(first, kSecondAnchor + 1);
      if (noted <= last)
        structures_->push_back(SectorSpan{noted, last - noted + 1});
      held_.Hold(first, 1);
    }
  }

  // The integrity sequence and the file set that the logical volume
  // descriptor of the main sequence names.
  void HoldLogicalVolume() {
    uint8_t d[kSectorBytes];
    if (!ReadLogicalVolume(image_, udf_, d))
      return;
    HoldStructure(get_le32(d + 436), get_le32(d + 432));
    const uint32_t block = get_le32(d + 252);
    uint32_t sector = 0, next = 0;
    if (udf_.MapUdfBlock(sector, block, get_le16(d + 256)) == 0)
      HoldStructure(sector, kSectorBytes);
    // The terminator of the file set sequence, where one follows.
    if (sector != 0 && udf_.MapUdfBlock(next, block + 1, get_le16(d + 256)) == 0 && next == sector + 1 &&
        DescriptorAt(next, UDF_TAG_TERMINATING, block + 1))
      HoldStructure(next, kSectorBytes);
  }

  void Visit(const Icb &icb) {
    if (!seen_.insert((uint64_t(icb.partition) << 32) | icb.block).second)
      return;
    uint32_t sector = 0;
    std::vector<uint8_t> entry(udf_.UdfBlockSize);
    if (udf_.MapUdfBlock(sector, icb.block, icb.partition) != 0 ||
        udf_.ReadUdfBlocks(read_, entry.data(), icb.block, icb.partition, 1) != 0)
      return;
    HoldStructure(sector, kSectorBytes);
    const uint16_t tag = get_le16(entry.data());
    UdfEntryLayout layout;
    if ((tag != UDF_TAG_FILE_ENTRY && tag != UDF_TAG_EXTENDED_FILE_ENTRY) ||
        !UdfFileEntryLayout(entry.data(), entry.size(), layout))
      return;
    // A directory's stream is the volume's own; a file's data is the user's.
    HoldAllocation(entry.data() + layout.AllocationOffset, layout.AllocationLength, get_le16(entry.data() + 34) & 7,
                   icb.partition, entry[27] == 4);
    if (entry[27] == 4) // a directory: its children's entries are visited too
      QueueChildren(entry, icb.partition);
  }

  // Short (0) and long (1) allocation descriptors; embedded data (3) lies
  // in the entry itself.
  void HoldAllocation(const uint8_t *ads, size_t length, uint32_t form, uint16_t partition, bool structure) {
    const size_t size = form == 0 ? 8 : form == 1 ? 16 : 0;
    for (size_t at = 0; size && at + size <= length; at += size) {
      const uint32_t extent = get_le32(ads + at);
      const uint32_t bytes = extent & 0x3FFFFFFF;
      if (bytes == 0)
        break;
      const uint32_t block = get_le32(ads + at + 4);
      const uint16_t map = form == 1 ? get_le16(ads + at + 8) : partition;
      uint32_t sector = 0;
      // Extents that are not allocated take no sectors.
      if ((extent >> 30) == 2 || udf_.MapUdfBlock(sector, block, map) != 0)
        continue;
      const uint64_t held = (extent >> 30) == 3 ? kSectorBytes : bytes;
      if (structure)
        HoldStructure(sector, held);
      else
        HoldBytes(held_, sector, held);
    }
  }

  void QueueChildren(std::vector<uint8_t> &entry, uint16_t partition) {
    const uint64_t length = get_le64(entry.data() + 56);
    if (length == 0 || length > uint64_t(kMaxDirectorySectors) * kSectorBytes)
      return;
    std::vector<uint8_t> stream(static_cast<size_t>(length));
    if (udf_.ReadUdfFileData(read_, stream.data(), stream.size(), entry.data(), entry.size(), partition, 0,
                             uint32_t(length), nullptr) != 0)
      return;
    constexpr size_t kFixed = 38;
    for (size_t at = 0; at + kFixed <= stream.size();) {
      const uint8_t *fid = stream.data() + at;
      if (get_le16(fid) != UDF_TAG_FILE_IDENTIFIER)
        break;
      const size_t size = (kFixed + get_le16(fid + 36) + fid[19] + 3) & ~size_t(3);
      // Neither the parent entry nor a deleted one names a child.
      if ((fid[18] & 0x0C) == 0)
        queue_.push_back(Icb{get_le32(fid + 24), get_le16(fid + 28)});
      at += size;
    }
  }

  OrvekISOControl &image_;
  HeldSectors &held_;
  SectorReader read_;
  std::vector<SectorSpan> *structures_;
  UdfVolume udf_;
  std::deque<Icb> queue_;
  std::unordered_set<uint64_t> seen_;
};

// Directories the tree still holds (after an earlier save without a
// reopen) are given up by the ISO 9660 pass before their new place is
// taken; their owner's count of used sectors goes when they are freed.
// Held after the walks, so that this is the last reference released.
void HoldDirectoryNodes(OrvekISONodeTree *folder, HeldSectors &held, int depth) {
  if (depth > OrvekISONodeTree::kMaxDepth)
    return;
  if (folder->Extent)
    held.HoldUsed(folder->Extent, folder->SectorCount);
  for (OrvekISONodeObject *child : folder->Children)
    if (child->IsFolder())
      HoldDirectoryNodes(static_cast<OrvekISONodeTree *>(child), held, depth + 1);
}

} // namespace

void HoldOldVolume(OrvekISOControl &image, HeldSectors &held, std::vector<SectorSpan> *udfStructures) {
  IsoTreeWalk iso(image, held);
  iso.Walk(image.PrimarySector);
  iso.Walk(image.SupplementarySector);
  HoldXboxTree(image, held);
  UdfWalk(image, held, udfStructures).Walk();
  if (image.Root)
    HoldDirectoryNodes(image.Root, held, 0);
  // A boot file set since the open gives the old catalog and image up
  // during the run; the old boot record still points there.
  if (image.BootCatalogExtent)
    held.HoldUsed(image.BootCatalogExtent, 1);
  if (image.BootImageExtent)
    held.HoldUsed(image.BootImageExtent, uint32_t(SectorsForWide(image.BootImageSize)));
}

uint32_t UdfDescriptorBlockInPlace(OrvekISOControl &image) {
  constexpr uint32_t kSequenceBytes = 16 * kSectorBytes;
  UdfVolume udf;
  UdfVolumeInfo info;
  const uint64_t sectors = image.Reader ? image.Reader->Length / kSectorBytes : 0;
  uint8_t anchor[kSectorBytes], d[kSectorBytes];
  if (udf.ReadVolume(image.MakeSectorReader(), sectors, info) != 0 ||
      image.ReadSectors(kUdfFirstAnchor, 1, anchor) != 0 || get_le16(anchor) != UDF_TAG_ANCHOR)
    return 0;
  const uint32_t block = get_le32(anchor + 20);
  if (block < kUdfPartitionStart || get_le32(anchor + 16) != kSequenceBytes ||
      get_le32(anchor + 24) != kSequenceBytes || get_le32(anchor + 28) != block + 16 || udf.MainVdsLocation != block ||
      !ReadLogicalVolume(image, udf, d) || get_le32(d + 436) != block + 32 ||
      uint64_t(block) + kUdfDescriptorBlockSectors > sectors)
    return 0;
  // Other writers keep a shorter integrity sequence there; the sectors
  // behind it up to the block's end must then be free of the old volume.
  const uint32_t integrity = get_le32(d + 432);
  if (integrity == 0 || integrity > 4 * kSectorBytes || integrity % kSectorBytes != 0)
    return 0;
  const uint32_t first = block + 32 + integrity / kSectorBytes, last = block + kUdfDescriptorBlockSectors - 1;
  bool taken = false;
  if (first <= last)
    image.Allocator.ForEachExtent([&taken, first, last](const _SECTOR_EXTENT &extent) {
      taken = taken || (extent.InUse && RangesOverlap(extent.Start, extent.Start + extent.Length - 1, first, last));
    });
  return taken ? 0 : block;
}

uint32_t SeparateUdfPartition(OrvekISOControl &image) {
  UdfVolume udf;
  UdfVolumeInfo info;
  const uint64_t sectors = image.Reader ? image.Reader->Length / kSectorBytes : 0;
  uint8_t d[kSectorBytes];
  if (udf.ReadVolume(image.MakeSectorReader(), sectors, info) != 0 || udf.Partitions.size() != 1 ||
      udf.Partitions[0].Kind != UDF_PARTITION_PHYSICAL || udf.Partitions[0].Start <= kUdfFirstAnchor ||
      !ReadLogicalVolume(image, udf, d) || get_le32(d + 252) != 0 || get_le16(d + 256) != 0)
    return 0;
  return udf.Partitions[0].Start;
}
