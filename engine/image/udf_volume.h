#pragma once
// The UDF volume of an open image: what reading it found (anchor extents,
// block size, partition maps with their virtual allocation table, sparing
// table and space bitmaps) and the block and file-data readers that the node
// loaders and the writers use for as long as the image is open.
//
// Everything here reads through a SectorReader and bounds what it reads by
// the image: descriptor chains are cut, tables and bitmaps may not be larger
// than the image, and every offset into a descriptor is checked against the
// bytes actually held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/sector_reader.h"
#include "engine/image/udf_tag.h"
#include "platform/sector_geometry.h"

// The first failed descriptor-tag check since it was last cleared.
struct UdfDiagnosticRecord {
  uint32_t Kind = 0;   // see UdfCheckKind
  uint32_t Sector = 0; // where the descriptor was read from (its expected location)
  uint32_t Expected = 0;
  uint32_t Found = 0;
};

// Kinds of UdfDiagnosticRecord.
enum UdfCheckKind : uint32_t {
  UDF_CHECK_IDENTIFIER = 1,
  UDF_CHECK_LOCATION = 2,
  UDF_CHECK_CHECKSUM = 3,
  UDF_CHECK_CRC = 4,
  UDF_CHECK_CRC_LENGTH = 14,
  UDF_CHECK_VERSION = 19,
  UDF_CHECK_SPARING_MEMORY = 20,
  UDF_CHECK_SPARING_TABLE = 21,
};

// Kinds of partition map.
enum UdfPartitionKind : uint32_t {
  UDF_PARTITION_UNKNOWN = 0,
  UDF_PARTITION_PHYSICAL = 1,
  UDF_PARTITION_VIRTUAL = 2,
  UDF_PARTITION_SPARABLE = 3,
};

// One relocated packet of a sparable partition.
struct UdfSparingEntry {
  uint32_t SourceBlock = 0;  // first block of the original packet
  uint32_t MappedSector = 0; // where that packet now lies
};

// What a sparable partition map says, and the sparing table once loaded.
struct UdfSparingRecord {
  uint32_t TableSize = 0;    // bytes, from the map
  uint32_t TableCount = 0;   // number of table copies
  uint32_t PacketLength = 0; // blocks per packet
  uint32_t TableLocations[4] = {};
  std::vector<UdfSparingEntry> Entries; // empty when the table did not load
};

// One partition map of the logical volume, in map order.
struct _sPart_Info {
  uint32_t Kind = UDF_PARTITION_UNKNOWN;
  uint16_t PartitionNumber = 0;
  uint32_t Start = 0;          // first sector, from the partition descriptor
  uint32_t Length = 0;         // blocks; for a virtual partition, its table entries
  int32_t BitmapPosition = -1; // block of the unallocated space bitmap, -1 none
  uint32_t BitmapBytes = 0;
  std::vector<uint32_t> VirtualTable; // virtual: block -> physical block
  UdfSparingRecord Sparing;           // sparable
  std::vector<uint8_t> Bitmap;        // the bitmap bytes as read
  std::vector<uint8_t> FreeBitmap;    // all 0xFF at load
};

// Tag identifiers of the two kinds of file entry.
inline constexpr uint16_t kTagFileEntry = UDF_TAG_FILE_ENTRY;
inline constexpr uint16_t kTagExtendedFileEntry = UDF_TAG_EXTENDED_FILE_ENTRY;

// Where a file entry's allocation descriptors lie.
struct UdfEntryLayout {
  size_t AllocationOffset = 0; // behind the fixed part and the extended attributes
  size_t AllocationLength = 0;
};

// Finds the allocation descriptors of a file entry (tag 261) or an extended
// file entry (tag 266) of which `available` bytes are held. False for any
// other tag or when the lengths it records run past those bytes.
bool UdfFileEntryLayout(const uint8_t *entry, size_t available, UdfEntryLayout &layout);

// What the root loader needs once the volume has been read.
struct UdfVolumeInfo {
  std::string Label;        // logical volume identifier
  uint8_t RootIcb[16] = {}; // long allocation descriptor of the root directory's ICB
};

class UdfVolume {
public:
  uint32_t MainVdsLocation = 0;
  uint32_t MainVdsLength = 0;
  uint32_t ReserveVdsLocation = 0;
  uint32_t ReserveVdsLength = 0;
  uint32_t NsrVersion = 0;     // 2 or 3, from the recognition sequence
  uint8_t NsrVersionKnown = 0; // descriptor versions are checked against NsrVersion
  UdfDiagnosticRecord UdfDiagnostic;
  uint32_t UdfBlockSize = kSectorBytes;
  uint32_t UdfBlockMask = 2047;
  uint32_t UdfSectorsPerBlock = 1;
  std::vector<_sPart_Info> Partitions;

  // Back to the state of an image without UDF (the buffers freed).
  void Reset();
  void ClearUdfDiagnostic() { UdfDiagnostic = {}; }

  // Checks the descriptor tag at `descriptor`, of which `available` bytes
  // are held: checksum, identifier (-1: any), CRC length within [min, max]
  // and CRC over that length, location, and version against NsrVersion when
  // known. Returns 0; 201 for a wrong location, CRC length or version; 211
  // for another identifier; 212 for a bad checksum or CRC. Each descriptor
  // is checked in full whatever earlier checks found; the diagnostic keeps
  // the first failure since it was cleared.
  int CheckUdfTag(const uint8_t *descriptor, size_t available, uint32_t location, int identifier, uint32_t minCrcLength,
                  uint32_t maxCrcLength);

  // The image sector of block `block` of partition map `partition`. 0; 5 no
  // such map; 219 outside the partition or not mapped.
  int MapUdfBlock(uint32_t &sector, uint32_t block, uint32_t partition) const;

  // Reads `count` blocks from `block` of map `partition` into `buffer`
  // (count x UdfBlockSize bytes). 0 or 5.
  int ReadUdfBlocks(const SectorReader &read, uint8_t *buffer, uint32_t block, uint32_t partition,
                    uint32_t count) const;

  // Reads `count` bytes at `offset` of the file that the file entry
  // (`entryBytes` held) describes, into `buffer` (bufferBytes held; nothing
  // is written past it). Short, long and embedded allocation are followed,
  // continuation extents too (bounded); extents that are allocated but not
  // recorded read as zeros. Bytes past the file's end are left zero.
  // `firstBlock` (may be null) receives the partition block the first byte
  // came from. 0, 5 (read), 41 (no memory), 219 (bad address or
  // descriptor), or a tag check's result for a continuation extent.
  int ReadUdfFileData(const SectorReader &read, uint8_t *buffer, size_t bufferBytes, const uint8_t *fileEntry,
                      size_t entryBytes, uint32_t partition, uint64_t offset, uint32_t count, uint32_t *firstBlock);

  // Finds and reads the volume of an image of `sectorCount` sectors: the
  // anchor, the prevailing descriptors of the main sequence, the partition
  // maps with their tables and bitmaps, and the file set descriptor. Returns
  // 0 with the label and the root ICB, or the code of the first failure
  // (5, 201, 211, 212, 213 to 218, 250 + a diagnostic kind). A logical block
  // size other than 2048 is refused with 1.
  int ReadVolume(const SectorReader &read, uint64_t sectorCount, UdfVolumeInfo &info);
};
