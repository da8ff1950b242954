/*
 * Presents the Form 2 payloads of consecutive raw sectors as one byte stream over a raw file it
 * borrows and never closes. Bind checks that the file holds every sector; RawByteOf maps a stream
 * offset to a raw file offset, and Read, Seek and ReadAt keep the raw file's position in step with
 * Position.
 */
#include "track_mpeg_file.h"

#include <algorithm>

#include "engine/image/raw_file.h"
#include "platform/sector_geometry.h"

OrvekTrackMpegFile::OrvekTrackMpegFile() = default;

// The raw file is not ours: forget it before the base would close it.
OrvekTrackMpegFile::~OrvekTrackMpegFile() { Close(); }

// Opening by path is refused: the stream binds only through OpenRiffData or OpenSectors, and it
// takes no writes.
bool OrvekTrackMpegFile::Open(const char *, const char *) { return false; }

size_t OrvekTrackMpegFile::Write(const void *, size_t) { return 0; }

// With 2324-byte payloads, stream byte 2334 is byte 10 of the second sector: one raw sector plus
// 10 bytes past PayloadStart.
uint64_t OrvekTrackMpegFile::RawByteOf(uint64_t p) const {
  return (p / PayloadSize) * kRawSectorBytes + p % PayloadSize + PayloadStart;
}

bool OrvekTrackMpegFile::Bind(OrvekRAWFile *raw, uint64_t rawStart, uint32_t sectorCount) {
  Close();
  // The file is measured by seeking to its end; a range of sectors reaching past that end is
  // refused.
  if (!raw || SeekRawFile(raw, 0, 2) != 0)
    return false;
  const int64_t length = GetRawFilePos(raw);
  if (length < 0 || rawStart + uint64_t(sectorCount) * kRawSectorBytes > uint64_t(length))
    return false;
  File = raw;
  PayloadStart = rawStart + kPayloadOffset;
  PayloadSize = kForm2SectorBytes;
  Position = 0;
  SectorCount = sectorCount;
  Length = uint64_t(sectorCount) * kForm2SectorBytes;
  // Leaves the raw file at the first payload byte.
  return SeekRawFile(File, int64_t(PayloadStart), 0) == 0;
}

bool OrvekTrackMpegFile::OpenRiffData(OrvekRAWFile *raw, uint64_t dataOffset, uint32_t sectorCount) {
  return Bind(raw, dataOffset, sectorCount);
}

bool OrvekTrackMpegFile::OpenSectors(OrvekRAWFile *raw, uint32_t firstSector, uint32_t sectorCount) {
  return Bind(raw, uint64_t(firstSector) * kRawSectorBytes, sectorCount);
}

size_t OrvekTrackMpegFile::Read(void *buffer, size_t count) {
  if (!File)
    return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  size_t total = 0;
  while (total < count) {
    const uint64_t within = Position % PayloadSize;
    // A chunk never crosses a payload's end: from Position 2320, 10 bytes come as 4 from one
    // sector and 6 from the next, each after its own seek past the bytes between payloads.
    const size_t chunk = size_t(std::min<uint64_t>(count - total, PayloadSize - within));
    if (SeekRawFile(File, int64_t(RawByteOf(Position)), 0) != 0)
      break;
    const size_t got = ReadRawFile(out + total, 1, chunk, File);
    total += got;
    Position += got;
    if (got < chunk)
      break;
  }
  // Keeps the raw file at the stream's next byte.
  SeekRawFile(File, int64_t(RawByteOf(Position)), 0);
  return total;
}

int OrvekTrackMpegFile::Seek(int64_t offset, int whence) {
  if (!File)
    return 1;
  int64_t base = 0;
  if (whence == 1)
    base = int64_t(Position);
  else if (whence == 2)
    base = int64_t(Length);
  else if (whence != 0)
    return 1;
  // Negative targets and unknown whence values return 1; otherwise the raw seek's result is
  // returned.
  if (base + offset < 0)
    return 1;
  Position = uint64_t(base + offset);
  return SeekRawFile(File, int64_t(RawByteOf(Position)), 0);
}

uint64_t OrvekTrackMpegFile::Tell() { return Position; }

void OrvekTrackMpegFile::Close() {
  File = nullptr; // not ours to close
  Length = 0;
  PayloadStart = 0;
  Position = 0;
}

// Reads at *position and advances it by the bytes read, then restores Position and the raw file's
// position, so a sequential reader is not disturbed.
size_t OrvekTrackMpegFile::ReadAt(uint64_t *position, void *buffer, size_t count) {
  if (!File || !position)
    return 0;
  const int64_t saved = GetRawFilePos(File);
  const uint64_t kept = Position;
  Position = *position;
  const size_t got = Read(buffer, count);
  *position = Position;
  Position = kept;
  if (saved >= 0)
    SeekRawFile(File, saved, 0);
  return got;
}
