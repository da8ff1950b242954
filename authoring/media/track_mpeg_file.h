#pragma once
// OrvekTrackMpegFile: the 2324-byte payloads of consecutive raw 2352-byte
// CD-XA Form 2 sectors read as one continuous stream. The MPEG scanner reads
// RIFF CDXA files and the tracks of an opened Video CD image through it. The
// raw file underneath belongs to someone else and is never closed here.
#include <cstddef>
#include <cstdint>

#include "engine/image/container_base.h"
#include "platform/sector_geometry.h"

class OrvekTrackMpegFile : public OrvekFile {
public:
  // Sync, header and subheader in front of a Form 2 payload.
  static constexpr uint32_t kPayloadOffset = 24;

  OrvekTrackMpegFile();
  ~OrvekTrackMpegFile() override;

  // Always false: a track file is opened by OpenRiffData or OpenSectors.
  bool Open(const char *path, const char *mode) override;
  // Bytes of the payload stream from the position.
  size_t Read(void *buffer, size_t count) override;
  // Always 0: read only.
  size_t Write(const void *buffer, size_t count) override;
  // whence 0 from the start, 1 from the position, 2 from the end of the
  // sectors' payloads. 0 done, 1 otherwise.
  int Seek(int64_t offset, int whence) override;
  uint64_t Tell() override;
  // Forgets the raw file without closing it.
  void Close() override;

  // Serves sectorCount sectors from the byte offset dataOffset of raw. False,
  // with nothing held, when they do not all lie within the file.
  bool OpenRiffData(OrvekRAWFile *raw, uint64_t dataOffset, uint32_t sectorCount);
  // The same from sector firstSector of a raw image file.
  bool OpenSectors(OrvekRAWFile *raw, uint32_t firstSector, uint32_t sectorCount);
  // Reads at *position without disturbing the raw file's own position, and
  // moves *position on by the bytes read.
  size_t ReadAt(uint64_t *position, void *buffer, size_t count);

  uint64_t PayloadStart = 37656;       // payload of sector 16 until opened
  uint32_t PayloadSize = kSectorBytes; // 2324 once opened
  uint64_t Position = 0;
  uint32_t SectorCount = 0;

private:
  bool Bind(OrvekRAWFile *raw, uint64_t rawStart, uint32_t sectorCount);
  // The raw byte of logical position p.
  uint64_t RawByteOf(uint64_t p) const;
};
