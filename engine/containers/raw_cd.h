#pragma once
// OrvekRAWCD: the disc in a drive as a file of raw 2352-byte sectors: byte n
// is byte n mod 2352 of the sector at LBA n / 2352. Reads use READ CD where
// the drive has it and otherwise build each sector around its 2048 user
// bytes, so the track-table reader reads a disc like an image file. On a
// DVD+RW that allows random writing, WriteRandomSectors writes 2048-byte
// blocks in place.
#include <cstdint>

#include "engine/device/cdc_records.h"
#include "engine/device/track_extents.h"
#include "engine/image/raw_file.h"

class OrvekRAWCD : public OrvekRAWFile {
public:
  OrvekRAWCD() = default;
  ~OrvekRAWCD() override;

  bool Open(const char *path, const char *mode) override; // not supported: false
  // Detaches and drops the drive-list reference taken by Attach.
  void Close() override;
  // Clamps to 0 .. size; an unknown whence counts from the start. Always 0.
  int Seek(uint32_t offsetLow, int32_t offsetHigh, int whence) override;
  // Bytes from the position; a sector the drive cannot read, even alone,
  // ends the read short before it.
  size_t Read(void *buffer, size_t size, size_t count) override;
  size_t Write(const void *buffer, size_t size, size_t count) override; // not supported: 0
  int64_t Tell() override;
  int Printf(const char *format, ...) override;
  bool IsOpen() const override;
  int VPrintf(const char *format, va_list args) override;

  // Attaches to a listed drive; false for none. Holds one drive-list
  // reference until Close.
  virtual bool Attach(_CDC_HANDLE1 *drive, uint32_t maxTransfer);

  _CDC_HANDLE1 *Drive = nullptr;
  int64_t Position = 0;
  int64_t Size = 0;
  uint8_t ReadCdSupported = 0;
  uint32_t MaxTransfer = 0;
  uint8_t RandomWritable = 0;
};

// count raw sectors from lba: READ CD when readCd is set and it succeeds,
// otherwise Mode 1 frames around READ(10) data; a failed command is tried
// again sector by sector (ReadSectorsRetrying). False when a sector stayed
// unreadable: unreadable names it, and its bytes are zeros that are no data.
bool ReadRawSectors(_CDC_HANDLE1 *drive, uint32_t lba, uint32_t count, void *buffer, uint32_t length, bool readCd,
                    UnreadableSectors &unreadable);
// Writes count 2048-byte blocks at lba in chunks of the maximum transfer.
// Returns the blocks written before the first refused chunk (count when all
// went), 0 when the disc is not random writable.
uint32_t WriteRandomSectors(OrvekRAWCD *disc, uint32_t lba, uint32_t count, const void *data, int streaming);
