// -e, -b and -be: choosing the drive, the disc checks before a burn, the
// erase, and the choice of the burn routine for the disc in the drive.
#include "console/disc_burning.h"

#include <cstdio>
#include <memory>

#include "console/console_state.h"
#include "engine/containers/Torvekisocdfile.h"
#include "engine/image/cue_file.h"
#include "console/disc_commands.h"
#include "engine/device/drive_list.h"
#include "console/messages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "engine/device/raw_burn_tracks.h"
#include "platform/clock.h"
#include "engine/image/reader_factory.h"
#include "console/run_state.h"

namespace {

constexpr int64_t kAfterEraseMs = 1000;

bool IsBlank(const _CDC_DISC_INFO &info) { return info.disc_status == 0 && info.last_session_state == 0; }

bool IsWriteOnce(int type) { return type == kDiscCdR || type == kDiscDvdMinusR || type == kDiscDvdPlusR; }
bool IsRewritable(int type) { return type == kDiscCdRw || type == kDiscDvdMinusRw || type == kDiscDvdPlusRw; }

bool Refuse(const char *text) {
  std::fputs(text, stdout);
  return false;
}

// The disc checks of a burn; true when a blank disc of a known type is in
// the drive. ConsoleError is 1 while they run.
bool PrepareDisc(_CDC_HANDLE1 *drive, bool eraseFirst, int &type) {
  if (!WaitForDisc(drive, false, &type, false))
    return false;
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(drive, info))
    return false;
  if (IsWriteOnce(type))
    return IsBlank(info) || Refuse(kMsgDiscNotBland);
  if (!IsRewritable(type))
    return false;
  if (IsBlank(info))
    return true;
  if (!eraseFirst)
    return Refuse(kMsgDiscNotBlank);
  // A DVD+RW takes no blank (its drive refuses one): it is written over from
  // the start, as the window's burn writes it.
  if (type == kDiscDvdPlusRw)
    return true;
  std::fputs(kMsgForceErase, stdout);
  // A refused blank has said "failed"; the disc's state, read again, still
  // ends the run with the reason.
  EraseDisc(drive);
  platform::ScaledSleep(kAfterEraseMs);
  if (!ReadDiscInformation(drive, info))
    return false;
  return IsBlank(info) || Refuse(kMsgDiscNotBlank);
}

// False when there was no drive to erase in (the burn is then not tried).
bool Erase(const ConsoleRun &run) {
  ScanDrives();
  _CDC_HANDLE1 *drive = ChooseDrive(uint32_t(run.eraseDrive), 0, nullptr);
  if (!drive) {
    std::fputs(kMsgNoDevice, stdout);
    ConsoleError = 1;
    ReleaseDrives();
    return false;
  }
  if (!EraseDisc(drive))
    ConsoleError = 1;
  ReleaseDrives();
  return true;
}

void Burn(const ConsoleRun &run) {
  ScanDrives();
  uint32_t maxTransfer = 0;
  if (_CDC_HANDLE1 *drive = ChooseDrive(uint32_t(run.burnDrive), 0, &maxTransfer)) {
    BurnImageFile(drive, run.imagePath.GetData(), maxTransfer, run.eraseBeforeBurn);
  } else {
    std::fputs(kMsgNoDevice, stdout);
    ConsoleError = 1;
  }
  ReleaseDrives();
}

} // namespace

bool EraseDisc(_CDC_HANDLE1 *drive) {
  if (!WaitForDisc(drive, true, nullptr, false))
    return false;
  std::fputs(kMsgErasingNow, stdout);
  std::fflush(stdout);
  // A refused blank leaves the disc as it was: say so instead of "OK".
  if (!CheckedBlank(drive)) {
    std::fputs(kMsgEraseFailed, stdout);
    return false;
  }
  std::fputs(kMsgEraseOk, stdout);
  return true;
}

bool BurnImageFile(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer, bool eraseFirst) {
  const int32_t kept = ConsoleError;
  ConsoleError = 1;
  int type = kDiscNone;
  if (!PrepareDisc(drive, eraseFirst, type))
    return false;
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  if (!reader)
    return Refuse(kMsgUnknownImage);
  ConsoleError = kept;
  // The track-table readers are cue readers too: they are told apart first.
  const bool isTrackTable = dynamic_cast<OrvekImageFile *>(reader.get()) != nullptr;
  const bool isCue = dynamic_cast<OrvekCUEFile *>(reader.get()) != nullptr;
  reader.reset();
  const bool cd = type == kDiscCdR || type == kDiscCdRw;
  // A BIN of raw sectors goes onto a CD as those sectors, as its CUE sheet
  // would: read as 2048-byte sectors, a Video CD's Form 2 sectors would lose
  // their last 276 bytes each. A DVD takes a BIN of Mode 1 or Form 1 data
  // sectors as those; one holding Form 2 sectors or audio tracks is
  // refused (burn_image_check.h).
  // A BIN that failed to read while it was looked at goes the raw road too
  // (kRawBinUnreadable).
  if (cd && !isTrackTable && !isCue && RawBinMode(path) != 0)
    return BurnCueSheetCD(drive, path, maxTransfer);
  // Raw CD sectors, written as the window's burn writes them.
  if (isTrackTable) {
    if (cd)
      return BurnTrackTableCD(drive, path, maxTransfer);
    ConsoleError = 1;
    return Refuse(kMsgTrackTableCdOnly);
  }
  if (isCue) {
    if (cd)
      return BurnCueSheetCD(drive, path, maxTransfer);
    ConsoleError = 1;
    return Refuse(kMsgCannotBurnCue);
  }
  switch (type) {
  case kDiscDvdPlusR: return BurnDVDPlusR(drive, path, maxTransfer);
  case kDiscDvdMinusR: return BurnDVDMinusR(drive, path, maxTransfer);
  case kDiscDvdMinusRw: return BurnDVDMinusRW(drive, path, maxTransfer);
  case kDiscDvdPlusRw: return BurnDVDPlusRW(drive, path, maxTransfer);
  default: return BurnCD(drive, path, maxTransfer);
  }
}

void CarryOutDiscRequests(const ConsoleRun &run) {
  if (run.eraseRequested && !Erase(run))
    return;
  if (run.burnRequested)
    Burn(run);
}
