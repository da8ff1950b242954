#pragma once
// The bytes of the El Torito records a save writes: the boot record volume
// descriptor, and the boot information table that some loaders carry in
// their first sector and that must name where the loader now lies.
#include <cstdint>

class OrvekISOControl;

// Bytes of one catalog entry.
inline constexpr uint32_t kBootEntryBytes = 32;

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
