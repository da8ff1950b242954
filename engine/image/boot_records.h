#pragma once
// The bytes of the El Torito records a save writes: the boot record volume
// descriptor, and the boot information table that some loaders carry in
// their first sector and that must name where the loader now lies.
#include <cstdint>

class OrvekISOControl;

// Bytes of one catalog entry.
inline constexpr uint32_t kBootEntryBytes = 32;

// Where the fields of the El Torito records lie, in bytes from each record's
// start: the one table the catalog's readers and writers share.
// The boot record volume descriptor (sector 17).
inline constexpr uint32_t kBootRecordSystemId = 7;       // "EL TORITO SPECIFICATION", 32 bytes
inline constexpr uint32_t kBootRecordCatalogSector = 71; // first sector of the boot catalog, little-endian 32
// The validation entry (the catalog's first entry).
inline constexpr uint32_t kValidationHeaderId = 0;   // 1
inline constexpr uint32_t kValidationPlatformId = 1; // 0 for x86
inline constexpr uint32_t kValidationIdString = 4;   // 24 bytes naming the maker
inline constexpr uint32_t kValidationChecksum = 28;  // makes the entry's 16 words sum to zero
inline constexpr uint32_t kValidationKey = 30;       // 0x55 0xAA
// The initial/default entry (the second) and each section entry.
inline constexpr uint32_t kBootEntryIndicator = 0;   // 0x88 bootable, 0 not
inline constexpr uint32_t kBootEntryMediaType = 1;   // emulation in the low nibble
inline constexpr uint32_t kBootEntryLoadSegment = 2; // little-endian 16
inline constexpr uint32_t kBootEntrySystemType = 4;  // the partition type of a hard disk image
inline constexpr uint32_t kBootEntrySectorCount = 6; // 512-byte sectors loaded, little-endian 16
inline constexpr uint32_t kBootEntryLoadRba = 8;     // sector of the boot image, little-endian 32
// A section header entry (0x90, or 0x91 for the last).
inline constexpr uint32_t kSectionHeaderEntryCount = 2; // section entries that follow, little-endian 16
// The boot information table in a loader's first sector.
inline constexpr uint32_t kBootInfoPrimaryDescriptor = 8; // sector of the primary volume descriptor
inline constexpr uint32_t kBootInfoFileLocation = 12;     // sector of the boot file
inline constexpr uint32_t kBootInfoFileLength = 16;       // bytes of the boot file

// The diskettes a boot image can emulate, by El Torito media type: 1, 2 and
// 3 are the 1.2 MB, 1.44 MB and 2.88 MB diskettes. Type 0 (no emulation)
// has no size of its own.
inline constexpr uint32_t kEmulatedFloppyBytes[4] = {0, 1228800, 1474560, 2949120};

// The media type (1 to 3) of a boot image of exactly `bytes`; 0 for any
// other size, which boots without emulation.
inline uint8_t FloppyMediaType(uint64_t bytes) {
  for (uint8_t type = 1; type < 4; ++type)
    if (bytes == kEmulatedFloppyBytes[type])
      return type;
  return 0;
}

// The boot record volume descriptor (2048 bytes) naming the catalog sector.
void BuildBootRecordDescriptor(uint8_t *descriptor, uint32_t catalogSector);

// True when a loader's first sector carries a boot information table: it
// starts with the jump of the loaders known to carry one (FA EA 40 7C), or
// the table's fields say so (the primary volume descriptor at 16, a length
// given). Newer loaders jump elsewhere, so the jump alone misses them.
bool HasBootInfoTable(const uint8_t *firstSector);

// When the loader's first sector carries a boot information table whose
// length (byte 16), rounded up to whole 2048-byte sectors, equals
// imageSectors, its boot file location (byte 12) becomes imageSector; the
// rest of the table is left alone. Returns true when it patched.
bool PatchBootInfoTable(uint8_t *firstSector, uint32_t imageSector, uint32_t imageSectors);

// True when a disk file is set as the image's boot image.
bool HasBootFile(const OrvekISOControl &image);
