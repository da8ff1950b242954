// A track-table image (CCD, MDS, NRG) burned from the burn dialog: the
// engine's raw session-at-once routine, shared with the console, with the
// dialog's write parameters, status line and cancel. Such an image, or a
// CUE sheet, chosen for a DVD is refused with the reason.
#include <algorithm>

#include "engine/device/read_cache.h"
#include "engine/device/track_table_burn.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/cue_file.h"
#include "engine/image/unread_data.h"
#include "gui/burn/burn_roads.h"
#include "gui/vcl/texts.h"

namespace {

class DialogSteps : public TrackTableBurnSteps {
public:
  explicit DialogSteps(TBurnThread &thread) : thread_(thread) {}
  bool SelectSessionAtOnce(uint8_t sessionTrack) override { return ::SelectSessionAtOnce(thread_, sessionTrack); }
  void Started(uint32_t total) override {
    thread_.SetProgressRange(0, int32_t(total));
    thread_.ShowWriteProgress(0, total, nullptr);
  }
  void Written(uint32_t written, uint32_t total, const _READ_CACHE *cache) override {
    thread_.ShowWriteProgress(std::min(written, total), total, cache);
    thread_.ChunkWritten(written);
  }
  bool Cancelled() const override { return thread_.CancelRequested(); }
  void Closing(uint32_t total) override { ShowClosing(thread_, int32_t(total)); }

private:
  TBurnThread &thread_;
};

} // namespace

int TBurnThread::WriteTrackTable(OrvekCUEFile *open) {
  TrackTableBurn burn;
  burn.drive = Drive;
  burn.path = ImagePath.GetData();
  burn.open = open;
  burn.chunkBytes = ChunkBytes(kRawSectorBytes);
  burn.writeSpeed = WriteSpeed;
  int64_t unread = -1;
  burn.unreadSector = &unread;
  std::string unreadFile;
  burn.unreadText = &unreadFile;
  burn.refused = &RefusedRoom;
  burn.why = &FailureReason;
  DialogSteps steps(*this);
  const int result = BurnTrackTableImage(burn, steps);
  // The open image (a disc in a drive among them) names the entry that
  // holds the sector, as its extraction would; an image file (a sheet the
  // Tools menu's burn opened for itself among them, which is not the
  // window's image), the file and its sector.
  if (result == kBurnShortRead && open && Image && Image->Reader == open && unread >= 0 && FailureReason.empty())
    FailureReason = UnreadImageSectorText(*Image, uint32_t(unread));
  if (result == kBurnShortRead && FailureReason.empty())
    FailureReason = unreadFile;
  return result;
}

int TBurnThread::RefuseRawImageOnDvd() {
  // A DVD takes no raw sectors: an image of audio tracks or Form 2 sectors
  // is refused as the same BIN is, one of data alone because its sectors
  // are raw, never as a bare failed burn. Opened in the window, its data
  // goes onto a DVD through the burn of the current image, which the
  // message tells.
  if (!IsDvdProfile(CurrentProfile(Drive)))
    return 0;
  if (const int code = RefuseImageFile(true))
    return code;
  Synchronize([this] {
    FailureReason =
        vcl::FillIn(vcl::MessageText(380, "'%s' is a CUE sheet, CCD, MDS or NRG image of raw CD sectors "
                                          "(2352 bytes each), which can be burnt onto a CD only: a DVD "
                                          "takes 2048-byte sectors alone. To burn its data onto a DVD, open "
                                          "the image and burn the current image without saving."),
                    {QString::fromUtf8(ImagePath.GetData())})
            .toStdString();
  });
  return kBurnFailed;
}

void TBurnThread::BurnRawImage() {
  TakeBurnSettings();
  BurnSource none;
  _READ_CACHE *cache = nullptr;
  int result = kBurnFailed;
  if (BurnAllowed) {
    result = RefuseRawImageOnDvd();
    if (result == 0)
      result = WriteTrackTable(nullptr);
  }
  FinishRun(result, cache, none);
}
