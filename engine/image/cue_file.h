#pragma once
// OrvekCUEFile: the image container of a CUE sheet. It parses the sheet,
// opens the one data file of raw 2352-byte sectors, finds the ISO 9660
// volume of each data track, mounts the volume descriptors of one session
// (proposed by the container, chosen through the open-time callback), and
// then serves the whole data file as one run of 2048-byte logical sectors:
// logical sector n is the user data of stored sector n, except that sectors
// 16 onward come from the mounted descriptors. Read-only.
//
// The track-table readers of other formats derive from it and fill the same
// track table; the audio CD model, the session chooser and the burn code read
// the track table, the data-file path, the open data file and the sector
// count directly.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/container_base.h"
#include "engine/image/cue_sheet.h"
#include "engine/image/growable_array.h"
#include "platform/sector_geometry.h"

class OrvekCUEFile : public OrvekFile {
public:
  // Descriptors mounted from one session at most (real sets hold a handful).
  static constexpr int kMaxMountedDescriptors = 256;

  OrvekCUEFile();
  ~OrvekCUEFile() override;

  // Parses the sheet at path, opens its data file and mounts a session. The
  // mode is not used: both files are opened "rb". False on any failure;
  // from the data file on, a failure leaves the parsed track table and
  // data-file path in place (an audio CD sheet ends this way), and
  // `Cancelled` tells a refused session choice apart. ErrorText says why.
  bool Open(const char *path, const char *mode) override;
  // The part of Open before the data file: reads and parses the sheet at
  // path into the track table, the data-file path and the remarks, and
  // opens nothing else. False, with ErrorText, when the sheet cannot be
  // read or names no data file or no track.
  bool ReadSheet(const char *path);
  // Bytes delivered from the read position, which advances by that many.
  size_t Read(void *buffer, size_t count) override;
  // Always 0: the container is read-only.
  size_t Write(const void *buffer, size_t count) override;
  // whence 0 begin, 1 current, 2 end (the stored sectors x 2048). A position
  // past the last stored sector becomes the end. 0 done, 1 for another
  // whence or a negative position.
  int Seek(int64_t offset, int whence) override;
  uint64_t Tell() override;
  // Drops the data file, the path, the track table and the mounted descriptors.
  void Close() override;
  // Always false.
  bool Create(const char *path) override;
  // From the stored sectors of Mode 2 tracks; false for a sector of any
  // other track.
  bool ReadForm2Sectors(uint32_t first, uint32_t count, uint8_t *out) override;

  // Opens the data file of a track table its owner filled as a sheet would
  // (DataFilePath, Tracks, and SessionLeadOuts with one entry per session,
  // 0 where no remark says where it ends) and mounts a session, as Open
  // does behind its parsing; the sessions are placed as a sheet's are. False
  // as Open.
  bool OpenTable() { return OpenDataAndMount(); }

  // Index of the track holding logical sector `sector`, or -1; the offset of
  // the user data inside its stored sectors goes to userDataOffset. Logical
  // sectors are the disc's addresses: where a data file keeps its sessions
  // back to back (SessionShifts), the run between two sessions belongs to
  // the last track before it, as it does where the file stores that run.
  int FindTrackOfSector(uint32_t sector, uint32_t *userDataOffset = nullptr) const;
  // Appends the volume descriptors of `session`'s first track to the mounted
  // descriptors. False when the session has no track or starts with an
  // audio or Mode 0 track.
  bool LoadTrackVolumeDescriptors(int32_t session);

  // Where the sheet's remark says session s's lead-out begins (a stored
  // sector), or 0 when it does not say; derived readers leave it empty.
  uint32_t SheetLeadOut(int32_t session) const {
    return session >= 1 && size_t(session) <= SessionLeadOuts.size() ? SessionLeadOuts[size_t(session) - 1] : 0;
  }

  // How far the disc's addresses of session s run ahead of the stored
  // sectors' numbers (cue_sessions.h); 0 where the data file keeps the run
  // before the session, and for derived readers.
  uint32_t SessionShift(int32_t session) const {
    return session >= 1 && size_t(session) <= SessionShifts.size() ? SessionShifts[size_t(session) - 1] : 0;
  }

  std::string DataFilePath;           // the data file named by FILE; empty when none
  _Array<_CUE_TRACK_INFO> Tracks{28}; // one row per TRACK line
  // One entry per session, as ParseCueSheet gives them (cue_sheet.h).
  // The remarks' lead-outs, and for a session no remark ends, where the
  // next session's volume shows it ended (cue_sessions.h).
  std::vector<uint32_t> SessionLeadOuts;
  std::vector<uint32_t> SessionShifts; // one entry per session of a sheet of several
  // One entry per session: the run behind it as the sheet's remarks of the
  // length form measure it, 0 where they do not (ParseCueSheet).
  std::vector<uint32_t> SheetSessionGaps;
  // Stored sectors of the data file before the disc's sector 0, which
  // logical sector 0 serves: 150 for a copy begun at -150 (its data
  // track's headers say so); for a sheet of one data track whose volume
  // lies behind that track's start (sound before it, as the BIN's own
  // sectors show), the first sector of that volume; else 0. A sheet of
  // one session alone; derived readers leave it 0.
  uint32_t StoredBefore = 0;
  // Why the sheet's sessions could not be placed on a disc; empty when
  // they could, or the sheet has one session. Such a sheet still opens,
  // every session numbered as the data file numbers it, as it always did;
  // only a burn, which must put it on a disc, refuses it.
  std::string SessionLayoutError;
  _Array<std::array<uint8_t, kSectorBytes>> MountedDescriptors{1};
  uint64_t Position = 0;    // logical read position
  uint32_t SectorCount = 0; // stored sectors in the data file
  std::string ErrorText;    // why the last Open failed

protected:
  // After the track table is filled (by the sheet or a derived reader):
  // opens the data file, flags the tracks with a file system, proposes and
  // asks for a session, and mounts it. False on any failure; the data file
  // is then dropped.
  bool OpenDataAndMount();
  // The part of OpenDataAndMount behind the opening, for readers that put
  // their own data file in `File`: counts the stored sectors, flags the
  // tracks with a file system, asks for the session and mounts it. False on
  // any failure, with `File` left open.
  bool MountOpenDataFile();

private:
  // The 2048 user-data bytes of stored sector `stored` for a track of `mode`.
  bool ReadUserData(uint64_t stored, uint32_t mode, uint8_t *out);
  // Data-file length / 2352, measured now.
  uint64_t StoredSectors();
  // Sets StoredBefore for a sheet of one session whose data file is open;
  // a sheet of one data track the volume does not lie at starts where the
  // data file's volume does. False, with ErrorText naming the data file
  // and the sector, when a read failed.
  bool PlaceDiscStart();
  // The stored sector of logical sector `logical` in track `track` (as
  // FindTrackOfSector gives it); false for one of the run between two
  // sessions that the data file does not store, which reads as zeros.
  bool StoredOf(uint64_t logical, int track, uint64_t &stored) const;
  // The logical sectors: the stored ones and the runs between sessions
  // the data file does not store.
  uint64_t LogicalSectors() const;
  void DropDataFile();
};
