#pragma once
// OrvekBINFile: a raw CD image of 2352-byte sectors. Open finds where the
// user data of logical sector 16 lies and maps every later logical sector to
// the same place in its own stored sector. A later session's volume in a BIN
// of the whole disc gives disc addresses instead: its descriptors are then
// read at logical sector 16 on and every other logical sector n from stored
// sector n, and the file takes no writes. A BIN of several sessions (its
// sheet beside it says so, or its sectors show them: raw_burn_tracks.h) is
// served as the CUE sheet of those sessions serves it, its last data
// session mounted and every sector at its disc address, whichever way the
// BIN keeps the run between the sessions; it takes no writes either. An image this container writes is
// Mode 2 Form 1 with headers counting from 00:02:00. Every sector is written
// whole, with its sync, header, subheader, EDC and ECC rebuilt around the new
// data, so that a write stopped anywhere leaves no sector without its frame.
#include <cstdint>
#include <memory>

#include "engine/image/block_mapping.h"
#include "engine/image/container_base.h"
#include "platform/sector_geometry.h"

class OrvekCUEFile;

class OrvekBINFile : public OrvekFile {
public:
  static constexpr uint32_t kStoredSectorBytes = kRawSectorBytes;
  // Descriptor offsets of the two layouts this container can frame: the
  // user data of stored sector 16 behind sync, header (and subheader).
  static constexpr uint32_t kMode1Offset = 16 * kStoredSectorBytes + 16;
  static constexpr uint32_t kMode2Form1Offset = 16 * kStoredSectorBytes + 24;

  OrvekBINFile();
  ~OrvekBINFile() override;

  // Opens path (mode passed on) and scans the whole file for the first
  // volume descriptor, then tells the BIN's sessions. False, with the file
  // closed, when there is none or the first one met cannot head a set (a
  // boot record, for instance), for a file of plain 2048-byte sectors (an
  // ISO image named .bin, which the generic reader reads), and when a read
  // failed (twice) before the sessions were told; ScanFailed then says
  // whether a read failed before that could be told. That read is noted in
  // the active RawReadRetry, which names it.
  bool Open(const char *path, const char *mode) override;
  // Zeros for the system area.
  size_t Read(void *buffer, size_t count) override;
  // Bytes for the system area are dropped (counted as taken). Bytes for a
  // sector the file already held are taken only when that sector is a data
  // sector of the file's own layout: audio and Form 2 sectors are never
  // overwritten, and a file of another layout, which could not be framed
  // again, or a volume of disc addresses, takes no writes at all. The
  // sectors are written framed, up to 256 in one write; sectors between the
  // file's end and the write's first become framed empty ones.
  size_t Write(const void *buffer, size_t count) override;
  int Seek(int64_t offset, int whence) override;
  uint64_t Tell() override;
  // Finish, ignoring its result (callers that must know call Finish).
  void Close() override;
  // Creates path "wb" holding 16 zero stored sectors, as a Mode 2 Form 1
  // image; the caller writes logical sectors from 0 (the system area is
  // dropped) or from 16 on.
  bool Create(const char *path) override;
  // From the stored sectors of a Mode 2 layout; false for the Mode 1 one
  // and for the system area, which has no stored place.
  bool ReadForm2Sectors(uint32_t first, uint32_t count, uint8_t *out) override;

  // Pads a written file's begun last sector and frames it (and a created
  // file's system area), then closes the file. False when that failed, or
  // when a write since Open or Create failed (a sector this container could
  // not write); the file is closed anyway.
  bool Finish();

  // Whether the volume gives disc addresses, so that every logical sector
  // past its descriptors is the sector of that disc address (the sectors
  // before the volume are served too), rather than mapped from the volume.
  bool ServesDiscAddresses() const { return mounted_ != 0 || sessions_ != nullptr; }
  // The sheet of its sessions that serves a BIN of several; null otherwise.
  const OrvekCUEFile *Sessions() const { return sessions_.get(); }

  uint64_t DescriptorOffset = kMode2Form1Offset; // 0 after Close
  bool ScanFailed = false; // by the last Open: a read failed before a descriptor was found or the sessions told
  uint32_t LogicalSectorSize = kSectorBytes;
  uint64_t Position = 0; // logical byte position
  uint8_t Written = 0;   // set by Create and by every Write that stores bytes: Close pads and frames

private:
  // Where logical sectors lie; for a volume of disc addresses, logical
  // sector n past the mounted descriptors is stored sector n.
  BlockMapping Mapping() const {
    return mounted_ != 0
               ? BlockMapping{16 * kStoredSectorBytes + DescriptorOffset % kStoredSectorBytes, kStoredSectorBytes}
               : BlockMapping{DescriptorOffset, kStoredSectorBytes};
  }
  // The mode byte of the layout, or 0 for a layout that cannot be framed.
  uint8_t FramedMode() const;
  // One write of up to 256 framed sectors from Position on, taking bytes
  // from count; returns the bytes taken (0 when none could be).
  size_t WriteFramed(const uint8_t *bytes, size_t count, uint8_t mode);
  // Writes framed empty stored sectors [first, end). False on a failed write.
  bool WriteEmptySectors(uint64_t first, uint64_t end, uint8_t mode);
  // Frames the stored sectors [first, end).
  bool FrameRun(uint64_t first, uint64_t end, uint8_t mode);
  // Tells the sessions of the BIN at path, open here, into sessions_. False
  // when a read failed (twice), with that read noted as Open says.
  bool OpenSessions(const char *path);

  uint64_t existing_ = 0; // whole stored sectors in the file at Open; 0 after Create
  // Descriptors served at logical sector 16 when the volume gives disc
  // addresses (a later session's, in a BIN of the whole disc), else 0.
  uint64_t mounted_ = 0;
  // The BIN's sessions as their sheet serves them, when it holds several;
  // every read and seek goes to it then. Null otherwise.
  std::unique_ptr<OrvekCUEFile> sessions_;
  bool failed_ = false;  // a write since Open or Create failed
  bool created_ = false; // made by Create: its system area is framed at Finish
};
