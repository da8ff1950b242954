// CD burning of a track-table image (CCD, MDS, NRG): the engine's raw
// session-at-once routine, the one the window's burn runs, with the
// console's percentages.
#include <algorithm>
#include <cstdio>
#include <string>

#include "console/burn_support.h"
#include "console/console_state.h"
#include "console/disc_burning.h"
#include "console/progress.h"
#include "engine/device/track_table_burn.h"
#include "engine/image/iso_error.h"
#include "platform/sector_geometry.h"

namespace {

class ConsoleSteps : public TrackTableBurnSteps {
public:
  explicit ConsoleSteps(_CDC_HANDLE1 *drive) : drive_(drive) {}
  bool SelectSessionAtOnce(uint8_t sessionTrack) override {
    return SelectWritePage(drive_, sessionTrack == 0x04 ? WritePage::SessionAtOnce : WritePage::SessionAtOnceOpen);
  }
  // Started, Written and Closing are invoked by BurnTrackTableImage; this class turns them into
  // the console's percentage output.
  void Started(uint32_t) override {
    PrintFirstPercent();
    std::fflush(stdout);
    shown_ = true;
  }
  void Written(uint32_t written, uint32_t total, const _READ_CACHE *) override {
    // Clamping to total keeps the shown percentage from passing the end.
    PrintNextPercent(std::min(written, total), total);
    std::fflush(stdout);
  }
  void Closing(uint32_t) override {
    PrintClosing();
    // After Closing the percentage is already gone, so Failed must not rub anything out.
    shown_ = false;
  }
  // A failed burn takes its percentage back before the error is shown.
  void Failed() {
    if (shown_)
      ErasePercent();
  }

private:
  _CDC_HANDLE1 *drive_;
  bool shown_ = false;
};

} // namespace

int SheetSessionsBurnSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer, OrvekCUEFile *open) {
  TrackTableBurn burn;
  burn.drive = drive;
  burn.path = path;
  burn.open = open;
  // The transfer is rounded down to whole raw sectors; a maxTransfer below one raw sector gives 0
  // bytes.
  burn.chunkBytes = ChunkSectors(maxTransfer, kRawSectorBytes) * kRawSectorBytes;
  burn.writeSpeed = CdWriteSpeed;
  burn.refused = RefusedRoom();
  std::string why;
  burn.why = &why;
  std::string unread;
  burn.unreadText = &unread;
  ConsoleSteps steps(drive);
  const int code = BurnTrackTableImage(burn, steps);
  if (code != ISO_ERR_SUCCESS) {
    // Only one reason is noted: why wins over the unread-file text.
    if (!why.empty())
      NoteBurnFailure(why);
    else if (!unread.empty())
      NoteBurnFailure(unread);
    // The percentage is erased before returning, so FinishBurn's error line starts on clean text.
    steps.Failed();
    return code;
  }
  PrintBurnOk();
  return ISO_ERR_SUCCESS;
}

namespace {

int TrackTableSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  return SheetSessionsBurnSteps(drive, path, maxTransfer, nullptr);
}

} // namespace

bool BurnTrackTableCD(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  return RunBurn(drive, path, maxTransfer, TrackTableSteps);
}
