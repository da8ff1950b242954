// Reading a UDF volume: anchor, main volume descriptor sequence, partition
// maps with their tables and bitmaps, and the file set descriptor.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "engine/image/udf_tag.h"
#include "engine/image/udf_text.h"
#include "engine/image/udf_volume.h"
#include "platform/sector_geometry.h"

namespace {

// The anchor lies at 256, 512, or near the end; the end is searched this far.
constexpr uint32_t kBackwardScan = 512;
// A main sequence is followed through this many pointers and sectors at most,
// so a pointer that leads back into the sequence ends.
constexpr int kMaxSequencePointers = 16;
constexpr uint32_t kMaxSequenceSectors = 4096;
// A sparing table larger than this is not one.
constexpr uint32_t kMaxSparingTableBytes = 65536;
// Header of a UDF 2.x virtual allocation table; the 1.50 form has a trailer.
constexpr uint32_t kVatHeaderBytes = 152;
constexpr uint32_t kVat150TrailerBytes = 36;

// One prevailing descriptor of the main sequence and where it was read.
struct Slot {
  bool used = false;
  uint32_t sector = 0;
  std::array<uint8_t, kSectorBytes> bytes{};

  void Take(uint32_t at, const uint8_t *d) {
    used = true;
    sector = at;
    std::memcpy(bytes.data(), d, kSectorBytes);
  }
  uint32_t Sequence() const { return get_le32(bytes.data() + 16); }
  bool Same(const uint8_t *d, size_t at, size_t length) const {
    return std::memcmp(bytes.data() + at, d + at, length) == 0;
  }
  // Taken when empty; replaced by a later one that `same` says describes
  // the same thing and that has a higher sequence number.
  void Offer(uint32_t at, const uint8_t *d, bool same) {
    if (!used || (same && get_le32(d + 16) > Sequence()))
      Take(at, d);
  }
};

bool AllZero(const uint8_t *d, size_t n) {
  return std::all_of(d, d + n, [](uint8_t b) { return b == 0; });
}

bool StartsWith(const uint8_t *bytes, const char *text) { return std::memcmp(bytes, text, std::strlen(text)) == 0; }

template <typename T> bool TryResize(std::vector<T> &v, size_t n, T fill = T()) {
  try {
    v.assign(n, fill);
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

} // namespace

namespace {

using SectorBuffer = std::array<uint8_t, kSectorBytes>;

// The prevailing descriptor of each kind in the main volume descriptor
// sequence.
struct SequenceSlots {
  Slot primary, logical, implementation, partition;
};

// Finds the anchor volume descriptor pointer: at 256, at 512, else scanning
// back from the last sector. true with the anchor in `sector`.
bool FindAnchor(UdfVolume &volume, const SectorReader &read, uint64_t last, SectorBuffer &sector) {
  enum class Probe { Found, Absent, Unreadable };
  auto probe_anchor = [&](uint64_t at) {
    volume.ClearUdfDiagnostic();
    if (read(uint32_t(at), 1, sector.data()) != 0)
      return Probe::Unreadable;
    return volume.CheckUdfTag(sector.data(), kSectorBytes, uint32_t(at), UDF_TAG_ANCHOR, 16, 496) < 210 ? Probe::Found
                                                                                                        : Probe::Absent;
  };
  bool anchored =
      (last >= 257 && probe_anchor(256) == Probe::Found) || (last >= 513 && probe_anchor(512) == Probe::Found);
  for (uint64_t at = last, tried = 0; !anchored && at >= 16 && tried < kBackwardScan; --at, ++tried) {
    Probe p = probe_anchor(at);
    if (p == Probe::Unreadable)
      break;
    anchored = p == Probe::Found;
  }
  return anchored;
}

// Walks the main volume descriptor sequence of `length` sectors from
// `location`, following its pointers, and keeps the prevailing descriptors.
// 0, 5 (read) or 250 + the kind of a failed tag check.
int ReadMainSequence(UdfVolume &volume, const SectorReader &read, uint64_t location, uint64_t length,
                     SectorBuffer &sector, SequenceSlots &slots) {
  Slot &primary = slots.primary, &logical = slots.logical, &implementation = slots.implementation,
       &partition = slots.partition;
  int pointers = 0;
  uint32_t visited = 0;
  for (uint64_t i = 0; i < length && visited < kMaxSequenceSectors; ++i, ++visited) {
    uint64_t at = location + i;
    if (at > 0xFFFFFFFFu)
      return ISO_ERR_READ;
    volume.ClearUdfDiagnostic();
    if (read(uint32_t(at), 1, sector.data()) != 0)
      return ISO_ERR_READ;
    const uint8_t *d = sector.data();
    if (!AllZero(d, kSectorBytes)) {
      volume.CheckUdfTag(d, kSectorBytes, uint32_t(at), -1, 0, 496);
      if (volume.UdfDiagnostic.Kind != 0)
        return int(250 + volume.UdfDiagnostic.Kind);
    }
    uint16_t id = get_le16(d);
    if (id == 0 || id == UDF_TAG_TERMINATING)
      break;
    switch (id) {
    case UDF_TAG_PRIMARY_VOLUME:
      primary.Offer(uint32_t(at), d, primary.Same(d, 24, 32) && primary.Same(d, 72, 128) && primary.Same(d, 200, 64));
      break;
    case UDF_TAG_VOLUME_POINTER:
      if (++pointers > kMaxSequencePointers)
        i = length; // ends the sequence
      else {
        location = get_le32(d + 24);
        length = get_le32(d + 20) / kSectorBytes;
        i = uint64_t(-1); // the loop step makes it 0
      }
      break;
    case UDF_TAG_IMPLEMENTATION_USE:
      if (CheckUdfRegid(d + 20, "*UDF LV Info") == 0)
        implementation.Offer(uint32_t(at), d, true);
      break;
    case UDF_TAG_PARTITION:
      partition.Offer(uint32_t(at), d, get_le16(d + 22) == get_le16(partition.bytes.data() + 22));
      break;
    case UDF_TAG_LOGICAL_VOLUME:
      logical.Offer(uint32_t(at), d, logical.Same(d, 84, 128) && logical.Same(d, 20, 64));
      break;
    default: break; // unallocated space and unknown descriptors are not used
    }
  }
  return 0;
}

// The partition maps of a logical volume descriptor, each inside the map
// table and the descriptor, as rows (at most map_count).
void ReadPartitionMaps(const uint8_t *lvd, uint32_t map_count, std::vector<_sPart_Info> &partitions) {
  size_t maps_end = std::min<uint64_t>(440 + uint64_t(get_le32(lvd + 264)), kSectorBytes);
  size_t pos = 440;
  for (uint32_t k = 0; k < map_count && pos + 2 <= maps_end; ++k) {
    const uint8_t *map = lvd + pos;
    size_t map_length = map[1];
    if (map_length < 2 || pos + map_length > maps_end)
      break;
    _sPart_Info row;
    if (map[0] == 1 && map_length >= 6) {
      row.Kind = UDF_PARTITION_PHYSICAL;
      row.PartitionNumber = get_le16(map + 4);
    } else if (map[0] == 2 && map_length >= 64) {
      row.PartitionNumber = get_le16(map + 38);
      if (StartsWith(map + 5, "*UDF Virtual Partition")) {
        row.Kind = UDF_PARTITION_VIRTUAL;
      } else if (StartsWith(map + 5, "*UDF Sparable Partition")) {
        row.Kind = UDF_PARTITION_SPARABLE;
        row.Sparing.PacketLength = get_le16(map + 40);
        row.Sparing.TableCount = map[42];
        row.Sparing.TableSize = get_le32(map + 44);
        for (int t = 0; t < 4; ++t)
          row.Sparing.TableLocations[t] = get_le32(map + 48 + 4 * t);
      }
    }
    partitions.push_back(std::move(row));
    pos += map_length;
  }
}

// The allocation table of the first virtual partition: the file whose entry
// was written last, near the end of the image. 0, 217 (no usable table),
// 218 (no memory) or the code of reading the table's data.
int ReadVirtualTable(UdfVolume &volume, const SectorReader &read, uint64_t last, uint64_t image_bytes,
                     SectorBuffer &sector) {
  for (size_t v = 0; v < volume.Partitions.size(); ++v) {
    _sPart_Info &row = volume.Partitions[v];
    if (row.Kind != UDF_PARTITION_VIRTUAL)
      continue;
    bool found = false;
    for (uint64_t at = last, tried = 0; !found && at >= 16 && tried < kBackwardScan; --at, ++tried) {
      if (at < row.Start)
        break;
      volume.ClearUdfDiagnostic();
      if (read(uint32_t(at), 1, sector.data()) != 0)
        break;
      uint16_t id = get_le16(sector.data());
      found =
          (id == kTagFileEntry || id == kTagExtendedFileEntry) &&
          volume.CheckUdfTag(sector.data(), kSectorBytes, uint32_t(at - row.Start), id, 20, volume.UdfBlockSize) < 210;
    }
    if (!found)
      return ISO_ERR_UDF_VAT;
    const uint8_t *fe = sector.data();
    uint8_t file_type = fe[27];
    uint64_t vat_length = get_le64(fe + 56);
    // Type 0 is the UDF 1.50 table (entries, then a trailer); type 248 the
    // UDF 2.x table (a header, then entries).
    if ((file_type != 0 && file_type != 248) || vat_length > image_bytes || vat_length > 0xFFFFFFFFu)
      return ISO_ERR_UDF_VAT;
    std::vector<uint8_t> vat;
    if (!TryResize(vat, size_t(vat_length)))
      return ISO_ERR_UDF_VAT_MEMORY;
    std::array<uint8_t, kSectorBytes> entry = sector;
    int code = volume.ReadUdfFileData(read, vat.data(), vat.size(), entry.data(), entry.size(), row.PartitionNumber, 0,
                                      uint32_t(vat_length), nullptr);
    if (code != 0)
      return code;
    size_t table_at = 0, table_bytes = 0;
    if (file_type == 0) {
      if (vat_length < kVat150TrailerBytes)
        return ISO_ERR_UDF_VAT;
      table_bytes = size_t(vat_length) - kVat150TrailerBytes;
    } else {
      uint32_t header = vat_length >= 2 ? get_le16(vat.data()) : 0;
      if (vat_length < kVatHeaderBytes || header < kVatHeaderBytes || header > vat_length)
        return ISO_ERR_UDF_VAT;
      table_at = header;
      table_bytes = size_t(vat_length) - header;
    }
    size_t entries = table_bytes / 4;
    if (!TryResize(row.VirtualTable, entries))
      return ISO_ERR_UDF_VAT_MEMORY;
    for (size_t e = 0; e < entries; ++e)
      row.VirtualTable[e] = get_le32(vat.data() + table_at + 4 * e);
    row.Length = uint32_t(entries);
    return 0; // the first virtual map only
  }
  return 0;
}

// The sparing table of the first sparable partition. A failed table only
// means reading without it; the diagnostic says why.
void ReadSparingTable(UdfVolume &volume, const SectorReader &read, uint64_t image_bytes) {
  for (_sPart_Info &row : volume.Partitions) {
    if (row.Kind != UDF_PARTITION_SPARABLE)
      continue;
    UdfSparingRecord &sparing = row.Sparing;
    auto note = [&](uint32_t kind) {
      if (volume.UdfDiagnostic.Kind == 0)
        volume.UdfDiagnostic = {kind, sparing.TableLocations[0], 0, 0};
    };
    uint32_t size = sparing.TableSize;
    std::vector<uint8_t> table;
    if (size < 56 || size > kMaxSparingTableBytes || size > image_bytes) {
      note(UDF_CHECK_SPARING_TABLE);
      return;
    }
    uint32_t sectors = (size + kSectorBytes - 1) / kSectorBytes;
    if (!TryResize(table, size_t(sectors) * kSectorBytes)) {
      note(UDF_CHECK_SPARING_MEMORY);
      return;
    }
    if (read(sparing.TableLocations[0], sectors, table.data()) != 0) {
      note(UDF_CHECK_SPARING_TABLE);
      return;
    }
    if (volume.CheckUdfTag(table.data(), table.size(), sparing.TableLocations[0], UDF_TAG_SPARING_TABLE, 0, 16384) != 0)
      return;
    if (CheckUdfRegid(table.data() + 16, "*UDF Sparing Table") != 0) {
      note(UDF_CHECK_SPARING_TABLE);
      return;
    }
    size_t count = get_le16(table.data() + 48);
    if (56 + count * 8 > table.size()) {
      note(UDF_CHECK_SPARING_TABLE);
      return;
    }
    sparing.Entries.resize(count);
    for (size_t e = 0; e < count; ++e)
      sparing.Entries[e] = {get_le32(table.data() + 56 + 8 * e), get_le32(table.data() + 60 + 8 * e)};
    sparing.TableSize = uint32_t(count);
    return; // the first sparable map only
  }
}

// The space bitmaps of the partitions that have one; an unreadable or broken
// bitmap leaves that partition's bitmap clear. 0 or 41 (no memory).
int ReadSpaceBitmaps(UdfVolume &volume, const SectorReader &read) {
  for (size_t p = 0; p < volume.Partitions.size(); ++p) {
    _sPart_Info &row = volume.Partitions[p];
    if (row.BitmapPosition < 0)
      continue;
    uint32_t blocks = (row.BitmapBytes + volume.UdfBlockSize - 1) / volume.UdfBlockSize;
    std::vector<uint8_t> bitmap;
    if (!TryResize(bitmap, size_t(blocks) * volume.UdfBlockSize))
      return ISO_ERR_NO_MEMORY;
    if (volume.ReadUdfBlocks(read, bitmap.data(), uint32_t(row.BitmapPosition), uint32_t(p), blocks) != 0)
      continue;
    if (volume.CheckUdfTag(bitmap.data(), bitmap.size(), uint32_t(row.BitmapPosition), UDF_TAG_SPACE_BITMAP, 0,
                           row.BitmapBytes) >= 210)
      continue;
    uint32_t bytes = get_le32(bitmap.data() + 20);
    if (bytes < row.BitmapBytes && 24 + uint64_t(bytes) <= bitmap.size())
      std::memcpy(row.Bitmap.data(), bitmap.data() + 24, bytes);
  }
  return 0;
}

} // namespace

int UdfVolume::ReadVolume(const SectorReader &read, uint64_t sectorCount, UdfVolumeInfo &info) {
  MainVdsLocation = MainVdsLength = ReserveVdsLocation = ReserveVdsLength = 0;
  Partitions.clear();
  info = UdfVolumeInfo();
  if (sectorCount == 0)
    return ISO_ERR_UDF_NO_ANCHOR;
  const uint64_t last = sectorCount - 1;
  const uint64_t image_bytes = sectorCount * kSectorBytes;
  std::array<uint8_t, kSectorBytes> sector{};

  // Anchor volume descriptor pointer.
  const bool anchored = FindAnchor(*this, read, last, sector);
  if (!anchored)
    return ISO_ERR_UDF_NO_ANCHOR;
  MainVdsLength = get_le32(sector.data() + 16);
  MainVdsLocation = get_le32(sector.data() + 20);
  ReserveVdsLength = get_le32(sector.data() + 24);
  ReserveVdsLocation = get_le32(sector.data() + 28);
  if (MainVdsLocation == 0)
    return ISO_ERR_UDF_NO_ANCHOR;

  // Main volume descriptor sequence: the prevailing descriptor of each kind.
  SequenceSlots slots;
  int sequence = ReadMainSequence(*this, read, MainVdsLocation, MainVdsLength / kSectorBytes, sector, slots);
  if (sequence != 0)
    return sequence;
  const Slot &logical = slots.logical, &partition = slots.partition;

  // Logical volume.
  if (!logical.used)
    return ISO_ERR_UDF_UNEXPECTED_TAG;
  const uint8_t *lvd = logical.bytes.data();
  int check = CheckUdfTag(lvd, kSectorBytes, logical.sector, UDF_TAG_LOGICAL_VOLUME, 424, kSectorBytes);
  if (check >= 210)
    return check;
  info.Label = UdfDStringToText(lvd + 84, 128);
  uint32_t block_size = get_le32(lvd + 212);
  // Only 2048-byte blocks are read; the caller falls back to ISO 9660.
  if (block_size != kSectorBytes)
    return ISO_ERR_FAILED;
  UdfBlockSize = block_size;
  UdfBlockMask = block_size - 1;
  UdfSectorsPerBlock = block_size / kSectorBytes;

  uint32_t fileset_length = get_le32(lvd + 248) & 0x3FFFFFFF;
  uint32_t fileset_block = get_le32(lvd + 252);
  uint16_t fileset_partition = get_le16(lvd + 256);
  if (fileset_length == 0)
    return ISO_ERR_UDF_BAD_FILESET;
  uint32_t map_count = get_le32(lvd + 268);
  if (map_count > 4)
    return ISO_ERR_UDF_TOO_MANY_PARTITIONS;
  if (map_count == 0)
    return ISO_ERR_UDF_NO_PARTITION;

  // Partition maps, each inside the map table and the descriptor.
  ReadPartitionMaps(lvd, map_count, Partitions);
  if (Partitions.empty())
    return ISO_ERR_UDF_NO_PARTITION;

  // Partition descriptor: where the partition lies and its space bitmap.
  if (!partition.used)
    return ISO_ERR_UDF_UNEXPECTED_TAG;
  const uint8_t *pd = partition.bytes.data();
  check = CheckUdfTag(pd, kSectorBytes, partition.sector, UDF_TAG_PARTITION, 496, 496);
  if (check >= 210)
    return check;
  for (_sPart_Info &row : Partitions) {
    if (row.PartitionNumber != get_le16(pd + 22))
      continue;
    row.Start = get_le32(pd + 188);
    row.Length = get_le32(pd + 192);
    uint32_t bitmap_length = get_le32(pd + 64) & 0x3FFFFFFF;
    // A bitmap holds one bit per block behind a 24-byte header; anything
    // larger than the partition, or than the image, is not one.
    uint64_t blocks = std::min<uint64_t>(row.Length, sectorCount);
    uint64_t limit = std::min<uint64_t>(image_bytes, 24 + (blocks + 7) / 8 + kSectorBytes);
    if (bitmap_length != 0 && bitmap_length <= limit) {
      row.BitmapPosition = int32_t(get_le32(pd + 68) & 0x7FFFFFFF);
      row.BitmapBytes = bitmap_length;
      if (!TryResize(row.Bitmap, bitmap_length) || !TryResize<uint8_t>(row.FreeBitmap, bitmap_length, 0xFF))
        return ISO_ERR_NO_MEMORY;
    }
  }

  // Virtual partition: the allocation table is the file whose entry was
  // written last, near the end of the image.
  check = ReadVirtualTable(*this, read, last, image_bytes, sector);
  if (check != 0)
    return check;

  // Sparable partition: a failed sparing table only means reading without it.
  ReadSparingTable(*this, read, image_bytes);

  // Space bitmaps of the partitions that have one.
  check = ReadSpaceBitmaps(*this, read);
  if (check != 0)
    return check;

  // File set descriptor: the root directory's ICB.
  std::vector<uint8_t> fileset(UdfBlockSize);
  if (ReadUdfBlocks(read, fileset.data(), fileset_block, fileset_partition, 1) != 0)
    return ISO_ERR_READ;
  check = CheckUdfTag(fileset.data(), fileset.size(), fileset_block, UDF_TAG_FILE_SET, 496, 496);
  if (check >= 210)
    return check;
  std::memcpy(info.RootIcb, fileset.data() + 400, sizeof info.RootIcb);
  return 0;
}
