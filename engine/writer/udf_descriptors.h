#pragma once
// The byte layouts of the UDF 1.50 structures a save writes (ECMA-167 as
// profiled by OSTA): the volume recognition sequence, the volume descriptor
// sequences with the integrity descriptor, the file set descriptor, the
// anchors, file entries and file identifier descriptors. Only bytes are
// built here; where they go is the passes' and the node writers' business.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include "platform/sector_geometry.h"

// The UDF revision written (1.50).
inline constexpr uint16_t kUdfRevision = 0x0150;
// Where the partition of a volume starts when the whole image from sector
// 16 on is its space: logical block = sector - 16. A save in place of an
// image without a partition apart, and the later sessions of a disc, use
// it, since the files they keep may lie anywhere.
inline constexpr uint32_t kUdfPartitionStart = 16;
// Where a new image's partition starts: behind the recognition sequence,
// the descriptor sequences and the anchor at 256, so that the partition's
// space overlaps none of them (strict readers refuse such a volume, and
// file system checkers warn). Its first block holds the file set
// descriptor, its second the terminating descriptor behind it.
inline constexpr uint32_t kUdfSeparatePartitionStart = 257;
// Sectors of the descriptor block: main sequence (16), reserve sequence
// (16), the integrity sequence (4).
inline constexpr uint32_t kUdfDescriptorBlockSectors = 36;
// Bytes of a file identifier descriptor in front of its name.
inline constexpr uint32_t kUdfIdentifierFixedBytes = 38;
// The parent entry that opens every directory stream.
inline constexpr uint32_t kUdfParentEntryBytes = 40;
// Bytes of a file entry in front of its allocation descriptors.
inline constexpr uint32_t kUdfFileEntryFixedBytes = 176;
// The longest extent one allocation descriptor can describe: below 2^30
// bytes and a whole number of blocks, so the next extent starts on a block.
inline constexpr uint32_t kUdfMaxExtentBytes = (1u << 30) - kSectorBytes;
// File characteristics of a file identifier descriptor.
enum : uint8_t { UDF_FID_DIRECTORY = 2, UDF_FID_PARENT = 8 };
// File types of a file entry.
enum : uint8_t { UDF_FILE_TYPE_DIRECTORY = 4, UDF_FILE_TYPE_FILE = 5 };

// One sector of the volume recognition sequence ("BEA01", "NSR02", "TEA01").
void FillRecognitionDescriptor(uint8_t *sector, const char *identifier);

// What the volume descriptors say about the volume written.
struct UdfVolumeFacts {
  std::string Label;                            // volume, logical volume and file set identifier
  std::tm RecordingTime{};                      // UTC
  uint32_t VolumeSetNumber = 0;                 // the unique part of the volume set identifier
  uint32_t DescriptorSector = 0;                // V: first sector of the descriptor block
  uint32_t FileSetSector = 0;                   // F
  uint32_t PartitionStart = kUdfPartitionStart; // first sector of the partition
  uint32_t PartitionLength = 0;                 // P: blocks from PartitionStart
  uint64_t NextUniqueId = 0;
  uint32_t Files = 0;
  uint32_t Directories = 0;
};

// The 36 sectors from V: main and reserve sequence (PVD, IUVD, PD, LVD, USD,
// TD, each reserve copy 16 sectors behind its main one) and the closed
// integrity descriptor with its terminator at V+32. block holds 36 x 2048
// bytes; everything else in it is zeroed.
void BuildUdfDescriptorBlock(const UdfVolumeFacts &facts, uint8_t *block);
// The file set descriptor (one sector) with the root directory's ICB (a
// 16-byte long allocation descriptor).
void BuildFileSetDescriptor(const UdfVolumeFacts &facts, const uint8_t *rootIcb, uint8_t *sector);
// A terminating descriptor for logical block `location` (one sector).
void BuildTerminatingDescriptor(uint32_t location, uint8_t *sector);
// An anchor volume descriptor pointer for `sector`, naming the sequences at
// descriptorSector and descriptorSector + 16.
void BuildAnchor(uint32_t sector, uint32_t descriptorSector, uint8_t *out);

// What a file entry records.
struct UdfEntryFacts {
  uint8_t FileType = UDF_FILE_TYPE_FILE;
  uint16_t LinkCount = 1;
  uint64_t Length = 0;     // information length in bytes
  uint32_t FirstBlock = 0; // logical block of the data (contiguous)
  uint64_t UniqueId = 0;
  uint8_t Timestamp[12] = {}; // access, modification and attribute time
};

// Fills a file entry (tag included) for logical block `location` into a
// zeroed sector. Data of 1 GiB or more is described by as many allocation
// descriptors as it needs, each below 2^30 bytes. Returns the descriptor's
// length.
uint32_t FillUdfFileEntry(uint8_t *sector, const UdfEntryFacts &facts, uint32_t location);

// A file name as a file identifier holds it: big-endian UCS-2, cut on a
// character boundary to what the one-byte identifier length can count.
std::string UdfIdentifierName(const char *name);
// Fills a file identifier descriptor without its tag: characteristics, the
// ICB of the file entry at icbBlock, and the name (UCS-2 bytes as from
// UdfIdentifierName; empty for a parent entry). Returns its padded length.
uint32_t FillUdfFileIdentifier(uint8_t *out, uint8_t characteristics, uint32_t icbBlock, const std::string &name);
// The padded length of a filled file identifier descriptor.
uint32_t UdfFileIdentifierLength(const uint8_t *fid);
// Tags a filled file identifier descriptor at logical block `location`.
void TagUdfFileIdentifier(uint8_t *fid, uint32_t location);
// A long allocation descriptor: length, logical block, partition 0.
void FillLongAd(uint8_t *out, uint32_t length, uint32_t block);
