/*
 * Gives the user-data offset inside a raw sector for a CUE mode, and reads bytes at a computed raw
 * position.
 */
#include "engine/image/raw_sector_map.h"

#include "engine/image/cue_sheet.h"
#include "engine/image/raw_file.h"

uint32_t RawUserDataOffset(uint32_t cueMode) {
  switch (cueMode) {
  case CUE_MODE_1: return 16;
  case CUE_MODE_2: return 24;
  default: return 0;
  }
}

size_t ReadRawSectorBytes(OrvekRAWFile *file, uint64_t storedSector, uint64_t base, uint32_t within, void *out,
                          size_t count) {
  uint64_t position = RawSectorPosition(storedSector, base, within);
  // A position above INT64_MAX cannot be passed to the seek, so it reads nothing, as a failed seek
  // does.
  if (position > uint64_t(INT64_MAX) || SeekRawFile(file, int64_t(position), 0) != 0)
    return 0;
  return ReadRawFile(out, 1, count, file);
}
