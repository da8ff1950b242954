// A CUE sheet over one BIN file burned onto a blank CD session at once: the
// BIN's raw 2352-byte sectors as they are, after a cue sheet of its tracks
// and the 150 sectors of the gap before the first track (zeros, or those
// the BIN stores before it). A BIN of raw sectors, chosen
// or open, goes the same way with the tracks raw_burn_tracks.h gives it, and
// so does the open image of a CUE sheet with its own.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/disc_room.h"
#include "engine/device/mmc_commands.h"
#include "engine/device/raw_burn_tracks.h"
#include "engine/device/track_table_burn.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/bin_container.h"
#include "engine/image/block_mapping.h"
#include "engine/image/cue_file.h"
#include "engine/image/raw_file.h"
#include "engine/image/sheet_data_file.h"
#include "engine/image/unread_data.h"
#include "gui/burn/burn_roads.h"
#include "platform/sector_geometry.h"

namespace {

// The capacity of the CD in the drive; 0 when the disc information does not
// say, or for DVD media, which take no raw sectors.
uint32_t RawCdCapacity(TBurnThread &thread) {
  RezeroUnit(thread.Drive);
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(thread.Drive, info))
    return 0;
  const uint32_t capacity = CdCapacity(info);
  if (capacity == 0 || CurrentProfile(thread.Drive) == kProfileDvdPlusR)
    return 0;
  return capacity;
}

// The session: the cue sheet of sheet's tracks, the 150 sectors of the gap
// before the first track, every whole raw sector of data, and the disc
// closed.
int WriteRawSession(TBurnThread &thread, const OrvekCUEFile &sheet, OrvekRAWFile *data, uint32_t capacity) {
  // Each read of the data file is tried once more, as the image's open
  // tries it; one that fails again is named with its sector.
  const RawReadRetry retry;
  SeekRawFile(data, 0, 2);
  const int64_t length = GetRawFilePos(data);
  SeekRawFile(data, 0, 0);
  const uint32_t stored = uint32_t(std::min<int64_t>(length / kRawSectorBytes, capacity));
  // The sectors of a copy begun at -150 go into the gap before LBA 0.
  uint32_t before = 0;
  if (!SectorsBeforeFirstTrack(sheet, data, before)) {
    thread.FailureReason = UnreadSectorText(sheet.DataFilePath, sheet.Tracks[0].StartSector);
    return kBurnShortRead;
  }
  // An empty data file would close an empty session.
  if (stored <= before)
    return kBurnNotImage;
  const uint32_t sectors = stored - before;
  const uint64_t whole = uint64_t(length / kRawSectorBytes) - before;
  if (const int code = CheckDiscRoom({whole + kLastBlockKept, CdFreeBlocks(capacity)}, &thread.RefusedRoom))
    return code;
  const uint32_t d = thread.ChunkBytes(kRawSectorBytes) / kRawSectorBytes;
  if (d == 0 || !SelectSessionAtOnce(thread, 0x04))
    return kBurnFailed;
  SetCDSpeed(thread.Drive, 0xFFFF, thread.WriteSpeed);
  uint8_t cueSheet[kCueSheetBytes];
  const size_t sheetLength = BuildCueFileSheet(sheet, stored, before, cueSheet);
  if (!SendCueSheet(thread.Drive, cueSheet, uint32_t(sheetLength)))
    return kBurnFailed;
  if (const int code = WriteGapBeforeFirstTrack(thread.Drive, data, before, d)) {
    if (code != ISO_ERR_READ)
      return kBurnFailed;
    thread.FailureReason = UnreadBurnText(retry, sheet.DataFilePath, 0);
    return kBurnShortRead;
  }

  thread.SetProgressRange(0, int32_t(sectors));
  thread.ShowWriteProgress(0, sectors, nullptr);
  std::vector<uint8_t> buffer(size_t(d) * kRawSectorBytes);
  int failure = 0;
  uint32_t written = 0;
  while (written < sectors && !thread.CancelRequested()) {
    const uint32_t n = std::min(d, sectors - written);
    const size_t bytes = size_t(n) * kRawSectorBytes;
    const int64_t at = GetRawFilePos(data);
    if (ReadRawFile(buffer.data(), 1, bytes, data) != bytes) {
      thread.FailureReason = UnreadBurnText(retry, sheet.DataFilePath, uint64_t(at / kRawSectorBytes));
      failure = kBurnShortRead;
      break;
    }
    if (!thread.WriteChunk(int32_t(written), n, buffer.data(), uint32_t(bytes))) {
      failure = kBurnFailed;
      break;
    }
    written += n;
    thread.ShowWriteProgress(written, sectors, nullptr);
    thread.ChunkWritten(written);
  }
  const bool flushed = CheckedSynchronizeCache(thread.Drive);
  if (failure)
    return failure;
  if (written < sectors || thread.CancelRequested() || !flushed)
    return kBurnFailed;
  ShowClosing(thread, int32_t(written));
  return SelectSessionAtOnce(thread, 0x04) ? kBurnOk : kBurnFailed;
}

// A sheet's tracks from data (the sheet's data file when null): one
// session at once, or, when the sheet says where its sessions end (a BIN
// that keeps the run between them), those sessions through the track-table
// burn.
int WriteSheet(TBurnThread &thread, OrvekCUEFile &sheet, OrvekRAWFile *data, uint32_t capacity) {
  if (SheetEndsSessions(sheet))
    return thread.WriteTrackTable(&sheet);
  // A refusal with its reason, under a headline that has a text.
  if (std::string why = UnplacedSheetSessions(sheet); !why.empty()) {
    thread.FailureReason = std::move(why);
    return kBurnFailed;
  }
  OwnedRawFile own;
  if (!data) {
    own.reset(OpenSheetDataFile(sheet.DataFilePath, thread.FailureReason));
    if (!own)
      return kBurnNotImage;
    // So that a read of it that fails is named by its sector.
    own->StoredSectorBytes = kRawSectorBytes;
    data = own.get();
  }
  return WriteRawSession(thread, sheet, data, capacity);
}

// The image file: a CUE sheet, or a BIN of raw sectors, with its tracks.
int WriteImageFile(TBurnThread &thread, uint32_t capacity) {
  if (const int code = thread.RefuseImageFile(false))
    return code;
  const std::unique_ptr<OrvekCUEFile> cue = RawBurnTracks(thread.ImagePath.GetData(), &thread.FailureReason);
  // Only a CUE sheet or a BIN that looked raw (or could not be read) comes
  // here: a BIN that no longer does failed to read this time.
  if (!cue)
    return kBurnShortRead;
  if (cue->DataFilePath.empty() || cue->Tracks.GetCount() == 0)
    return kBurnNotImage;
  return WriteSheet(thread, *cue, cue->File, capacity);
}

int BurnBinCue(TBurnThread &thread) {
  if (const int code = thread.RefuseRawImageOnDvd())
    return code;
  const uint32_t capacity = RawCdCapacity(thread);
  return capacity == 0 ? kBurnFailed : WriteImageFile(thread, capacity);
}

} // namespace

void TBurnThread::BurnBinCueImage() {
  TakeBurnSettings();
  BurnSource none;
  _READ_CACHE *cache = nullptr;
  FinishRun(BurnAllowed ? BurnBinCue(*this) : kBurnFailed, cache, none);
}

bool TBurnThread::RunRawBinRoad(uint32_t capacity, int &result) {
  if (BurnCurrentImage) {
    // The open image's own sectors, from the file its reader holds open:
    // an edited image is laid out instead.
    if (Image == nullptr || Image->Modified)
      return false;
    if (const int code = RefuseImageFile(false)) {
      result = code;
      return true;
    }
    // Read as 2048-byte sectors, its audio tracks would become data and its
    // Form 2 sectors be cut: its tracks go on as the image file's burn
    // writes them, session by session from a track table.
    if (auto *table = dynamic_cast<OrvekImageFile *>(Image->Reader)) {
      result = WriteTrackTable(table);
      return true;
    }
    if (auto *sheet = dynamic_cast<OrvekCUEFile *>(Image->Reader); sheet && sheet->File) {
      // A sheet of one data track goes on as its BIN's sectors show it.
      std::unique_ptr<OrvekCUEFile> shown;
      if (!SheetTracksBySectors(*sheet, shown, &FailureReason))
        result = kBurnShortRead;
      else
        result = WriteSheet(*this, shown ? *shown : *sheet, sheet->File, capacity);
      return true;
    }
    // A BIN, or a CIF of the same raw sectors: the tracks of the sheet
    // beside it, or those its sectors show.
    if (RawLayoutMode(*Image->Reader) == 0 || Image->Reader->File == nullptr)
      return false;
    uint64_t failed = 0;
    const std::unique_ptr<OrvekCUEFile> tracks = RawBinTracks(Image->ImagePath.GetData(), *Image->Reader, &failed);
    if (!tracks)
      FailureReason = UnreadSectorText(Image->ImagePath.GetData(), uint32_t(failed));
    result = tracks ? WriteSheet(*this, *tracks, Image->Reader->File, capacity) : kBurnShortRead;
    return true;
  }
  // A BIN that failed to read while it was looked at takes this road too
  // (kRawBinUnreadable): never the one of 2048-byte sectors.
  if (RawBinMode(ImagePath.GetData()) == 0)
    return false;
  result = WriteImageFile(*this, capacity);
  return true;
}
