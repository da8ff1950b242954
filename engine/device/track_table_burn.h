#pragma once
// A track-table image (CCD, MDS, NRG) burned raw onto a blank CD, session by
// session, each session at once after a cue sheet of its tracks. A CUE
// sheet whose remarks say where its sessions end goes the same way: its BIN
// numbers its sectors as the disc does, the run between the sessions kept. One routine
// for the window's burn and the console's: each program supplies only how it
// selects the write parameters and shows the progress.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/disc_descriptor.h"
#include "engine/device/cdc_records.h"
#include "engine/device/disc_room.h"
#include "engine/device/mmc_records.h"

class OrvekCUEFile;
class OrvekImageFile;
class OrvekRAWFile;
class RawReadRetry;
struct _READ_CACHE;

// A CD's lead-in gap before LBA 0 (and the pregap of a new session's track).
inline constexpr uint32_t kCdPregap = 150;

// Where a further CD session's first pregap starts (an LBA), from the B0
// pointer of the full TOC: B0 is the absolute time (LBA + 150) at which
// the next session's first track begins, the drive's next writable
// address, and the pregap lies in the 150 sectors before it, as it does
// before LBA 0 in the first session. -1 when B0 lies before any such LBA.
int64_t PregapFromB0(uint8_t minute, uint8_t second, uint8_t frame);

// The last possible lead-out start of a CD as a frame count; 0 on DVD media.
uint32_t CdCapacity(const _CDC_DISC_INFO &info);

// The rows of a track-table reader's descriptor, copied out; empty when it
// has none or the block does not hold what its head claims.
std::vector<_ORVEK_TRACK_STRUCTURE> DescriptorRows(OrvekImageFile &reader);

// True for a CUE sheet of several sessions where each one but the last
// ends, by its remarks or by the volume of the session behind it
// (cue_sessions.h): it is burnt here, session by session, never as one
// session with the run between them as sound.
bool SheetEndsSessions(const OrvekCUEFile &sheet);
// Why a CUE sheet cannot be burnt because one of its tracks holds no
// sector: it starts where the track before it starts in the data file, or
// before it (a session that starts before the last track of the one before
// among them). A drive takes the cue sheet of such a track and writes
// nothing of it. Empty when every track starts after the one before, and
// for a track-table image.
std::string SheetTrackWithoutSectors(const OrvekCUEFile &sheet);
// Why a CUE sheet that is not burnt as the sessions SheetEndsSessions takes
// cannot be burnt: a track without sectors (SheetTrackWithoutSectors), or
// several sessions whose places are not known (one session would take the
// run between them for sound, or the disc would not hold its volume where
// it points); empty for any other sheet or image.
std::string UnplacedSheetSessions(const OrvekCUEFile &sheet);

// Writes count zero sectors of sectorBytes from lba in chunks of
// blocksPerChunk. False when the drive refused a write.
bool WriteZeroBlocks(_CDC_HANDLE1 *drive, int32_t lba, uint32_t count, uint32_t blocksPerChunk, uint32_t sectorBytes);

// The stored sectors of a CUE image's data file (open as data) that lie
// before the disc's LBA 0: 150 for a copy begun at -150, as the header of
// its first track's first sector tells (a data track whose header gives
// the address that sector has when the file's first sector is -150), else
// 0: every stored sector goes onto the disc, a track's sound before its
// INDEX 01 (a hidden first track) too. False when the read failed.
bool SectorsBeforeFirstTrack(const OrvekCUEFile &cue, OrvekRAWFile *data, uint32_t &before);

// The 150 raw sectors of the gap before LBA 0 of a CUE image's session-at-
// once burn: zeros, but for the `before` sectors of its data file stored
// before LBA 0 (SectorsBeforeFirstTrack), which go in at its end. Leaves
// data at the disc's LBA 0. 0, ISO_ERR_READ when a read of data failed,
// ISO_ERR_FAILED when the drive refused a write.
int WriteGapBeforeFirstTrack(_CDC_HANDLE1 *drive, OrvekRAWFile *data, uint32_t before, uint32_t blocksPerChunk);

// What a burn of a data file of raw sectors says when a read of it came
// back short: the file and sector of the first read that failed again
// under retry (UnreadReadText), else (the file ended before what it held
// when the burn began) the data file at dataPath and `sector`, where the
// read began.
std::string UnreadBurnText(const RawReadRetry &retry, const std::string &dataPath, uint64_t sector);

// What the program running a track-table burn does around it.
class TrackTableBurnSteps {
public:
  virtual ~TrackTableBurnSteps() = default;
  // MODE SELECT of the session-at-once write parameters of raw CD writing
  // (block type 0); sessionTrack 0xC4 leaves the disc open for another
  // session, 0x04 does not. True when the drive took them.
  virtual bool SelectSessionAtOnce(uint8_t sessionTrack) = 0;
  // The writing begins: total raw sectors are to be written.
  virtual void Started(uint32_t total) = 0;
  // After each chunk: written of total (written may pass total by the
  // zeros of a last session's run-out), the cache while one is open.
  virtual void Written(uint32_t written, uint32_t total, const _READ_CACHE *cache) = 0;
  // Between chunks: true stops the burn (it then ends with ISO_ERR_FAILED).
  virtual bool Cancelled() const { return false; }
  // Every session is written; the disc is being closed.
  virtual void Closing(uint32_t total) = 0;
};

struct TrackTableBurn {
  _CDC_HANDLE1 *drive = nullptr;
  const char *path = nullptr;
  // An image already open (the window's unchanged image, a disc in a drive
  // among them, or a CUE sheet SheetEndsSessions takes): burnt from its own
  // sector server or data file, which stays open, in place of the image at
  // path.
  OrvekCUEFile *open = nullptr;
  uint32_t chunkBytes = 0;      // bytes per WRITE(10), at most the drive's transfer
  uint16_t writeSpeed = 0xFFFF; // kB/s for SET CD SPEED
  // When given, set on ISO_ERR_READ to the disc address of the first sector
  // that would not read alone, so that the caller can name what holds it;
  // left as it was when none failed again.
  int64_t *unreadSector = nullptr;
  // When given, set on ISO_ERR_READ to the words naming the file and its
  // sector that would not read (UnreadBurnText), when one failed again.
  std::string *unreadText = nullptr;
  // When given, set on ISO_ERR_DISK_FULL to the room that did not do.
  DiscRoom *refused = nullptr;
  // When given, set to why a session cannot lie where the disc puts it,
  // when that ends the burn before anything is written.
  std::string *why = nullptr;
};

// Burns the image at burn.path (or burn.open) onto the blank CD in
// burn.drive. 0, or the result code: ISO_ERR_NO_READER (not a track-table
// image nor a sheet SheetEndsSessions takes, or a table the disc cannot
// follow), ISO_ERR_NOT_IMAGE (it does not
// open), ISO_ERR_IMAGE_CUT_SHORT (its data file ends before its table does:
// nothing is written), ISO_ERR_DISK_FULL (it does not fit, or the disc is no
// CD), ISO_ERR_READ (a short read of the image), ISO_ERR_FAILED (a refused
// command, a drive without raw writing, a cancel, or a session that does
// not start where the disc puts it: burn.why says which, and nothing is
// written). The caller ejects.
int BurnTrackTableImage(const TrackTableBurn &burn, TrackTableBurnSteps &steps);
