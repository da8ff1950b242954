/*
 * Presents a sheet's data file to the sector readers as a byte stream starting at its first
 * sector. OpenSheetDataFile asks FindWaveSound where the sound lies, then opens a plain file whole
 * or a WAV file through OrvekRAWWindowFile, whose Seek, Tell and Read shift every position by the
 * data chunk's start and end at its padded length.
 */
#include "engine/image/sheet_data_file.h"

#include <algorithm>
#include <cstring>

#include "engine/image/wave_chunks.h"
#include "platform/sector_geometry.h"

int OrvekRAWWindowFile::Seek(uint32_t offsetLow, int32_t offsetHigh, int whence) {
  const int64_t offset = int64_t((uint64_t(uint32_t(offsetHigh)) << 32) | offsetLow);
  int64_t base;
  if (whence == 0)
    base = 0;
  else if (whence == 1)
    base = Tell();
  else if (whence == 2)
    base = length_;
  else
    return 1;
  // Refuses a closed file, an unknown position, and any target that would overflow int64 or fall
  // before the window's first byte.
  if (!IsOpen() || base < 0 || (offset > 0 && base > INT64_MAX - first_ - offset) || base + offset < 0)
    return 1;
  const int64_t at = first_ + base + offset;
  return OrvekRAWFile::Seek(uint32_t(uint64_t(at)), int32_t(uint64_t(at) >> 32), 0);
}

size_t OrvekRAWWindowFile::Read(void *buffer, size_t size, size_t count) {
  const int64_t at = Tell();
  if (at < 0 || size == 0 || count > SIZE_MAX / size)
    return 0;
  const int64_t want = std::clamp<int64_t>(length_ - at, 0, int64_t(std::min<size_t>(size * count, INT64_MAX)));
  // Nothing of the file past the window: what follows the sound is no sound.
  const int64_t stored = std::clamp<int64_t>(count_ - at, 0, want);
  const size_t got = stored == 0 ? 0 : OrvekRAWFile::Read(buffer, 1, size_t(stored));
  if (int64_t(got) < stored)
    return got;
  // Zeros stand in for the padding up to length_, and the file's position then moves past them so
  // that Tell reports the window's end.
  std::memset(static_cast<uint8_t *>(buffer) + got, 0, size_t(want - stored));
  if (want > stored)
    OrvekRAWFile::Seek(uint32_t(uint64_t(first_ + at + want)), int32_t(uint64_t(first_ + at + want) >> 32), 0);
  return size_t(want);
}

size_t OrvekRAWWindowFile::Write(const void *, size_t, size_t) { return 0; }

int64_t OrvekRAWWindowFile::Tell() {
  const int64_t at = OrvekRAWFile::Tell();
  return at < 0 ? -1 : at - first_;
}

OrvekRAWFile *OpenSheetDataFile(const std::string &path, std::string &why) {
  int64_t first = 0, bytes = -1;
  if (!FindWaveSound(path, first, bytes, why))
    return nullptr;
  // Rounds up to whole raw sectors: a chunk one byte longer than a sector gets two, and the second
  // reads as zeros except for that one byte.
  const int64_t sectors = bytes < 0 ? 0 : (bytes + kRawSectorBytes - 1) / kRawSectorBytes;
  OrvekRAWFile *file = bytes < 0 ? new OrvekRAWFile() : new OrvekRAWWindowFile(first, bytes, sectors * kRawSectorBytes);
  if (!file->Open(path.c_str(), "rb")) {
    delete file;
    why = "Cannot open the data file " + path;
    return nullptr;
  }
  return file;
}
