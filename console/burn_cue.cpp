// CD burning from a CUE sheet, or from a BIN of raw sectors: the data file's
// raw 2352-byte sectors, session at once, after a cue sheet built from the
// tracks (raw_burn_tracks.h) and the gap before the first track.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "console/burn_support.h"
#include "console/console_state.h"
#include "engine/image/cue_file.h"
#include "console/disc_burning.h"
#include "engine/device/checked_commands.h"
#include "engine/image/iso_error.h"
#include "engine/device/mmc_commands.h"
#include "engine/device/raw_burn_tracks.h"
#include "engine/device/track_table_burn.h"
#include "console/progress.h"
#include "engine/image/raw_file.h"
#include "engine/image/sheet_data_file.h"
#include "engine/image/unread_data.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kLeadInGap = 150;

// Writes count blocks of 2352 bytes read from file from LBA first in chunks
// of m, with the progress. 0, 5 on a short read (*failedAt the stored
// sector the read began at), 1 on a refused write.
int WriteRaw(_CDC_HANDLE1 *drive, OrvekRAWFile *file, int32_t first, uint32_t count, uint32_t m, int64_t *failedAt) {
  std::vector<uint8_t> buffer(size_t(m) * kRawSectorBytes, 0);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t k = std::min(m, count - done);
    const int64_t at = GetRawFilePos(file);
    if (ReadRawFile(buffer.data(), 1, size_t(k) * kRawSectorBytes, file) != size_t(k) * kRawSectorBytes) {
      *failedAt = at / kRawSectorBytes;
      return ISO_ERR_READ;
    }
    if (!WriteBlocks(drive, first + int32_t(done), k, buffer.data(), k * kRawSectorBytes))
      return ISO_ERR_FAILED;
    done += k;
    PrintNextPercent(done, count);
    std::fflush(stdout);
  }
  return ISO_ERR_SUCCESS;
}

int CueSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  RezeroUnit(drive);
  const uint32_t free = WritableCdBlocks(drive);
  if (free == 0)
    return ISO_ERR_FAILED;
  if (const int code = RefuseBurnImage(path, false))
    return code;
  // An audio-only sheet does not open as an image but keeps its track table.
  std::string failure;
  const std::unique_ptr<OrvekCUEFile> cue = RawBurnTracks(path, &failure);
  // Only a CUE sheet or a BIN that looked raw (or could not be read) comes
  // here: a BIN that no longer does failed to read this time.
  if (!cue) {
    NoteBurnFailure(failure);
    return ISO_ERR_READ;
  }
  if (cue->DataFilePath.empty() || cue->Tracks.GetCount() == 0)
    return ISO_ERR_NOT_IMAGE;
  // A sheet of several sessions goes on as those sessions, or not at all.
  if (SheetEndsSessions(*cue))
    return SheetSessionsBurnSteps(drive, path, maxTransfer, cue.get());
  // A refusal with its reason below "ISO action is Failed": the code of a
  // missing reader has no text, and the headline would say "Unknown Error".
  if (const std::string why = UnplacedSheetSessions(*cue); !why.empty()) {
    NoteBurnFailure(why);
    return ISO_ERR_FAILED;
  }
  std::string why;
  OwnedRawFile data(OpenSheetDataFile(cue->DataFilePath, why));
  if (!data) {
    NoteBurnFailure(why);
    return ISO_ERR_NOT_IMAGE;
  }
  // Each read of the data file is tried once more, as the image's open
  // tries it; one that fails again is named with its sector.
  data->StoredSectorBytes = kRawSectorBytes;
  const RawReadRetry retry;
  SeekRawFile(data.get(), 0, 2);
  const int64_t length = GetRawFilePos(data.get());
  SeekRawFile(data.get(), 0, 0);
  // The sectors of a copy begun at -150 go into the gap before LBA 0.
  uint32_t before = 0;
  if (!SectorsBeforeFirstTrack(*cue, data.get(), before)) {
    NoteBurnFailure(UnreadSectorText(cue->DataFilePath, cue->Tracks[0].StartSector));
    return ISO_ERR_READ;
  }
  const uint32_t stored = uint32_t(length / kRawSectorBytes);
  if (stored <= before)
    return ISO_ERR_NOT_IMAGE;
  const uint32_t n = stored - before;
  if (const int code = CheckBurnRoom({uint64_t(n) + kLastBlockKept, free}))
    return code;
  const uint32_t m = ChunkSectors(maxTransfer, kRawSectorBytes);
  if (m == 0 || !SelectWritePage(drive, WritePage::SessionAtOnce))
    return ISO_ERR_FAILED;
  SetCDSpeed(drive, 0xFFFF, CdWriteSpeed);
  uint8_t sheet[kCueSheetBytes];
  const size_t sheetLength = BuildCueFileSheet(*cue, stored, before, sheet);
  if (!SendCueSheet(drive, sheet, uint32_t(sheetLength)))
    return ISO_ERR_FAILED;
  if (const int code = WriteGapBeforeFirstTrack(drive, data.get(), before, m)) {
    if (code == ISO_ERR_READ)
      NoteBurnFailure(UnreadBurnText(retry, cue->DataFilePath, 0));
    return code;
  }
  PrintFirstPercent();
  std::fflush(stdout);
  int64_t failedAt = 0;
  int code = WriteRaw(drive, data.get(), 0, n, m, &failedAt);
  if (code == ISO_ERR_READ)
    NoteBurnFailure(UnreadBurnText(retry, cue->DataFilePath, uint64_t(failedAt)));
  if (!CheckedSynchronizeCache(drive) && code == 0)
    code = ISO_ERR_FAILED;
  if (code) {
    std::fputs("\b\b\b\b", stdout);
    return code;
  }
  PrintClosing();
  if (!SelectWritePage(drive, WritePage::SessionAtOnce))
    return ISO_ERR_FAILED;
  PrintBurnOk();
  return ISO_ERR_SUCCESS;
}

} // namespace

bool BurnCueSheetCD(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  return RunBurn(drive, path, maxTransfer, CueSteps);
}
