#pragma once
// OrvekRAWImage: serves a disc from a disc descriptor. It keeps its own copy
// of the block, opens the data source (or takes the open one of a drive) and
// then acts as a read-only flat file of 2352-byte sectors whose sector 0 is
// the start of track 1, and as an MMC READ CD: any field of any sector,
// read where the image stores it and built where it does not (sync, headers,
// EDC/ECC, the pregap sectors the image does not hold).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/disc_descriptor.h"
#include "engine/image/raw_file.h"
#include "platform/sector_geometry.h"

// Expected sector types of ReadCD (MMC READ CD byte 1).
enum : uint32_t {
  kSectorAny = 0,
  kSectorCdda = 1,
  kSectorMode1 = 2,
  kSectorMode2 = 3,
  kSectorMode2Form1 = 4,
  kSectorMode2Form2 = 5,
};

// Field flags of ReadCD (MMC READ CD byte 9).
enum : uint32_t {
  kFieldSync = 0x80,
  kFieldSubheader = 0x40,
  kFieldHeader = 0x20,
  kFieldUserData = 0x10,
  kFieldEdcEcc = 0x08,
  kFieldErrors = 0x06,
  kFieldsWholeSector = 0xF8,
};

class OrvekRAWImage : public OrvekRAWFile {
public:
  OrvekRAWImage() = default;
  ~OrvekRAWImage() override;

  // Not supported: the server is loaded from a descriptor.
  bool Open(const char *path, const char *mode) override;
  // Deletes the data source and the descriptor copy.
  void Close() override;
  // Clamps the new position to 0 .. size; always 0.
  int Seek(uint32_t offsetLow, int32_t offsetHigh, int whence) override;
  // Bytes of the flat file from the position. A sector no track serves
  // comes back as zeros; one whose stored bytes cannot be read (a disc's
  // unreadable sector) ends the read short before it.
  size_t Read(void *buffer, size_t size, size_t count) override;
  size_t Write(const void *buffer, size_t size, size_t count) override;
  int64_t Tell() override;
  int Printf(const char *format, ...) override;
  // True while a descriptor is loaded.
  bool IsOpen() const override;
  int VPrintf(const char *format, va_list args) override;

  // Copies and checks the block whose first word is its size, opens its data
  // source; true when loaded. A failed load leaves nothing loaded. Takes
  // over a drive's open source even when the load fails.
  virtual bool LoadDescriptor(const uint8_t *block);
  // READ CD of `count` sectors from `lba` (0 the start of track 1; -150 .. -1
  // the pregap of track 1, as unsigned). False on no track, a refused
  // sector type, a short read or a field that can be neither read nor
  // built; the byte count is set only on success. A buffer that fills up
  // ends the request successfully with what fitted.
  virtual bool ReadCD(uint32_t lba, uint32_t count, void *buffer, uint32_t bufferSize, uint32_t *sectorsDone,
                      uint32_t *bytesDone, uint32_t fieldFlags, uint32_t expectedType);

  // The server's own copy of the descriptor (start addresses filled in); empty when none.
  const std::vector<uint8_t> &Descriptor() const { return descriptor_; }
  // Bytes of the flat file: up to the lead-out, or up to the first sector
  // the data file does not hold when it ends before that (a cut copy).
  int64_t Size() const { return size_; }
  // True when the data file ends before the last sector of the table.
  bool CutShort() const { return size_ < tableSize_; }
  // The data file the sectors are read from; empty for a drive's disc or
  // when nothing is loaded.
  const std::string &DataPath() const { return dataPath_; }

private:
  // Serves sectors of one track (or its pregap) from `lba` on.
  struct Run;
  bool FindRun(int64_t lba, uint32_t wanted, uint32_t &searchFrom, Run &run) const;
  // Bytes of the data file at offset; false (noted in sourceFailed_) when
  // they cannot all be read.
  bool ReadStored(uint64_t offset, void *out, uint32_t bytes);
  // count whole sectors from lba into out; false when not all came.
  bool ServeWhole(uint32_t lba, uint32_t count, uint8_t *out);
  // Sectors of the flat file from its start up to the first one whose
  // stored bytes lie past the end of the data file (tableSectors when none).
  int64_t HeldSectors(int64_t tableSectors);
  // One data sector of a track, whole, as ReadCD hands out its fields.
  bool BuildDataSector(const _ORVEK_TRACK_STRUCTURE &row, uint64_t stored, int64_t lba, uint32_t flags,
                       uint32_t expectedType, std::array<uint8_t, kRawSectorBytes> &sector, uint8_t &mode, bool &form2);

  int64_t position_ = 0;
  bool sourceFailed_ = false; // the data source refused a read since last cleared
  int64_t size_ = 0;
  int64_t tableSize_ = 0; // bytes of the flat file by the table alone
  std::vector<uint8_t> descriptor_;
  std::string dataPath_;
  _DISC_DESCRIPTOR head_{};
  std::vector<_ORVEK_TRACK_STRUCTURE> rows_;
  int64_t leadOut_ = 0;       // frames
  int64_t trackOneStart_ = 0; // frames
  uint32_t highestTrack_ = 0;
  uint32_t lastSession_ = 0;
  OrvekRAWFile *source_ = nullptr; // owned
};
