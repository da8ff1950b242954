#pragma once
// Files of raw 2352-byte CD sectors (the data file of a CUE sheet, BIN
// images): where the user data of a stored sector lies and reading it. One
// place for this arithmetic, so that every raw container maps alike.
#include <cstddef>
#include <cstdint>

#include "platform/sector_encoding.h"

class OrvekRAWFile;

// Offset of the 2048 user-data bytes inside a stored sector of a track of
// this CUE mode: 16 for Mode 1 (behind sync and header), 24 for Mode 2 Form 1
// (behind the subheader too), 0 for audio and Mode 0.
uint32_t RawUserDataOffset(uint32_t cueMode);

// Byte position of `within` bytes into the user data of stored sector
// `storedSector`, the user data of stored sector 0 beginning at `base`.
inline uint64_t RawSectorPosition(uint64_t storedSector, uint64_t base, uint32_t within) {
  return storedSector * kRawSectorBytes + base + within;
}

// Reads `count` bytes at RawSectorPosition(storedSector, base, within).
// Returns the bytes read (short at the end of the file or on an error).
size_t ReadRawSectorBytes(OrvekRAWFile *file, uint64_t storedSector, uint64_t base, uint32_t within, void *out,
                          size_t count);
