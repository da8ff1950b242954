// CD burning: an image as one Mode 2 Form 1 track, track at once.
#include <cstdio>

#include "console/burn_support.h"
#include "console/console_state.h"
#include "console/disc_burning.h"
#include "engine/device/checked_commands.h"
#include "engine/image/iso_error.h"
#include "engine/device/mmc_commands.h"

namespace {

// Each step that fails returns its code at once, and later steps do not run.
int BurnCDSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  RezeroUnit(drive);
  const uint32_t free = WritableCdBlocks(drive);
  if (free == 0)
    return ISO_ERR_FAILED;
  if (const int code = RefuseBurnImage(path, false))
    return code;
  BurnImage image;
  if (const int code = OpenBurnImage(path, image))
    return code;
  if (image.sectors == 0)
    return ISO_ERR_NOT_IMAGE; // nothing to burn: no empty track is written
  // The image's sectors plus kLastBlockKept must fit in the disc's writable blocks.
  if (const int code = CheckBurnRoom({uint64_t(image.sectors) + kLastBlockKept, free}))
    return code;
  // A chunk of 0 means the transfer limit holds less than one sector.
  const uint32_t chunk = ChunkSectors(maxTransfer, kSectorBytes);
  if (chunk == 0 || !SelectWritePage(drive, WritePage::TrackAtOnce))
    return ISO_ERR_FAILED;
  SetCDSpeed(drive, 0xFFFF, CdWriteSpeed);
  if (const int code = WriteImageSectors(drive, image, chunk, image.sectors, false))
    return code;
  PrintClosing();
  // The track-at-once write page is selected again before the track and session are closed.
  if (!SelectWritePage(drive, WritePage::TrackAtOnce) || !CheckedCloseTrackSession(drive, false, true, 0))
    return ISO_ERR_FAILED;
  PrintBurnOk();
  return ISO_ERR_SUCCESS;
}

} // namespace

bool BurnCD(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  return RunBurn(drive, path, maxTransfer, BurnCDSteps);
}
