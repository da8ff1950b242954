#pragma once
// The fixed structures of an Xbox image: the volume header at sector 32 that
// names the root directory, and the minimal ISO 9660 descriptor set at 16
// that only says how large the volume is.
#include <cstdint>

// Sector of the volume header; the Xbox area runs from here to 263.
inline constexpr uint32_t kXboxHeaderSector = 32;
inline constexpr uint32_t kXboxHeaderSectors = 2;
// Xbox images are whole multiples of this many sectors.
inline constexpr uint32_t kXboxVolumeGranule = 32;

// The two header sectors (4096 bytes) naming the root directory stream.
void BuildXboxHeader(uint32_t rootSector, uint32_t rootSize, uint8_t *header);
// The primary descriptor of an Xbox image (2048 bytes): volume space size,
// set size and sequence number 1, block size 2048; no identifiers, no path
// tables, no root record.
void BuildXboxPrimaryDescriptor(uint32_t volumeSectors, uint8_t *descriptor);
// A volume descriptor set terminator (2048 bytes).
void BuildSetTerminator(uint8_t *descriptor);
