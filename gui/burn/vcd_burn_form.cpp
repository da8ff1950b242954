// The Video CD burn: the two burn files are prepared in the program's temp
// folder, then the disc goes out track by track, track at once, as 2332-byte
// Mode 2 blocks (subheader and payload; the drive makes each sector's EDC
// and ECC by the form its subheader names), and the disc is closed.
#include "gui/burn/vcd_burn_form.h"

#include <QLabel>
#include <algorithm>
#include <vector>

#include "authoring/media/Torvekvcdimager.h"
#include "authoring/media/mpeg_source.h"
#include "engine/device/checked_commands.h"
#include "engine/device/disc_room.h"
#include "engine/device/mmc_commands.h"
#include "gui/burn/burn_roads.h"
#include "gui/vcl/components.h"
#include "gui/vcl/main_window_link.h"
#include "gui/vcl/texts.h"

namespace {

const BurnCaptions kCaptions = {160, "Burn VCD!",          161, "Burn VCD! (Success)",
                                162, "Burn VCD! (Cancel)", 163, "Burn VCD! (Failure)"};

// The drive writes each new track's pregap (150 sectors) and the two
// run-out blocks of the track before it.
constexpr uint32_t kDrivePregap = 152;
// Data block type 13: Mode 2, 8-byte subheader first, 2332 bytes.
constexpr uint8_t kMode2SubheaderBlocks = 13;
constexpr uint32_t kBlockBytes = TOrvekVCDControl::kDiscSectorBytes;

// Write parameters of track at once for the Video CD's Mode 2 tracks, track
// mode 4 (data). The tracks go out with 0xC4; the session is closed with
// 0x04, no next session: most players read no disc that is left appendable.
bool SelectVcdTrackAtOnce(_CDC_HANDLE1 *drive, bool testWrite, bool closing = false) {
  uint8_t list[kWriteParametersLength];
  BuildWriteParameters(list, testWrite ? 0x11 : 0x01, closing ? 0x04 : 0xC4, kMode2SubheaderBlocks, 0);
  return ModeSelect(drive, 1, 0, list, kWriteParametersLength);
}

// A text of the language file with its two counts put in place of its
// "%d"s, one after the other; the text is never used as a format.
std::string Counts(std::string text, uint32_t a, uint32_t b) {
  for (const uint32_t value : {a, b}) {
    const size_t at = text.find("%d");
    if (at == std::string::npos)
      break;
    text.replace(at, 2, std::to_string(value));
  }
  return text;
}

struct BurnTrack {
  uint32_t Start = 0;  // first disc sector
  uint32_t Length = 0; // sectors sent
};

} // namespace

TVCDBurnForm::TVCDBurnForm(QWidget *owner) : TAvBurnForm(owner, "VCDBurnForm", "Burn VCD/SVCD", kCaptions) {
  const char *steps[4] = {"Step 1: Preparing", "Step 2: Saving ISO track", "Step 3: Encoding Video track",
                          "Step 4: Burning Video CD"};
  QLabel **labels[4] = {&Step1Label, &Step2Label, &Step3Label, &Step4Label};
  for (int i = 0; i < 4; ++i) {
    *labels[i] = vcl::Named<QLabel>(("Step" + std::to_string(i + 1) + "Label").c_str(), steps[i], this);
    (*labels[i])->hide();
  }
}

std::unique_ptr<TBurnThreadBase> TVCDBurnForm::MakeThread(uint8_t eraseFlag) {
  return std::make_unique<TVCDBurnThread>(this, eraseFlag);
}

TVCDBurnThread::TVCDBurnThread(TVCDBurnForm *form, uint8_t eraseFlag) : TAvBurnThread(form, eraseFlag) {}

int TVCDBurnThread::PrepareCallback(TOrvekVCDObject *object, int code, uintptr_t a, uintptr_t b) {
  auto *self = static_cast<TVCDBurnThread *>(object->UserData);
  if (self == nullptr)
    return 0;
  switch (code) {
  case VCD_CB_SIZING_PROGRESS:
    if (self->PrepareState != 2) {
      self->SetProgressRange(0, int32_t(a));
      self->PrepareState = 2;
    }
    self->SetProgressText(self->Message(168, "Preparing data"), int32_t(b));
    break;
  case VCD_CB_ISO_PROGRESS:
  case VCD_CB_MAP_PROGRESS: self->SetProgress(int32_t(b), int32_t(a)); break;
  case VCD_CB_ISO_TEXT:
    if (a != 0)
      self->SetStatusText(reinterpret_cast<const char *>(a));
    break;
  case VCD_CB_TRACK_MAP:
    if (self->Video != nullptr && a < uintptr_t(self->Video->Tracks.GetCount())) {
      const std::string &path = self->Video->Tracks[int(a)]->Path;
      const size_t slash = path.find_last_of("/\\");
      const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
      std::string text = self->Message(169, "Writing '%s' track");
      if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, name);
      self->SetStatusText(text);
    }
    break;
  default: break;
  }
  return self->CancelRequested() ? 1 : 0;
}

void TVCDBurnThread::BurnVCD() {
  Synchronize([this] {
    const vcl::MainWindowLink *window = vcl::MainWindow();
    Video = window ? dynamic_cast<TOrvekVCDControl *>(window->OpenImage()) : nullptr;
    TempFolder = window && window->TempFolderPath() ? window->TempFolderPath() : "";
  });
  if (Video == nullptr) {
    Result = kBurnOk;
    return;
  }
  TakeBurnSettings();
  Video->Callback = PrepareCallback;
  Video->UserData = this;
  int result = kBurnFailed;
  if (Video->PrepareBurnFiles(TempFolder.c_str()) == 0 && !CancelRequested() && BurnAllowed) {
    RezeroUnit(Drive);
    _CDC_DISC_INFO info{};
    if (ReadDiscInformation(Drive, info))
      result = WriteTracks(CdCapacity(info));
  }
  Video->CloseBurnFiles();
  Video->Callback = nullptr;
  Video->UserData = nullptr;
  StartStopUnit(Drive, 1);
  Result = result;
}

int TVCDBurnThread::WriteTracks(uint32_t capacity) {
  const uint32_t total = Video->DiscSectors;
  // The lead-in gap and the whole disc must lie before the last possible
  // lead-out.
  if (const int code = CheckDiscRoom({uint64_t(total) + kLastBlockKept, CdFreeBlocks(capacity)}, &RefusedRoom))
    return code;
  if (!SelectVcdTrackAtOnce(Drive, TestWrite))
    return kBurnFailed;
  SetCDSpeed(Drive, 0xFFFF, WriteSpeed);
  const uint32_t blocksPerChunk = ChunkBytes(kBlockBytes) / kBlockBytes;
  if (blocksPerChunk == 0)
    return kBurnFailed;
  std::vector<uint8_t> buffer(size_t(blocksPerChunk) * kBlockBytes);
  SetProgressRange(0, int32_t(total));
  SetProgressText(Counts("%d / %d", 0, total), 0);

  std::vector<BurnTrack> tracks{{0, Video->IsoTrackSectors}};
  for (int i = 0; i < Video->Tracks.GetCount(); ++i) {
    const TOrvekMPEGSource *source = Video->Tracks[i];
    tracks.push_back({source->TrackStart + Video->IsoTrackSectors,
                      uint32_t(Video->FrontMargin) + source->PackCount + uint32_t(Video->RearMargin)});
  }
  const std::string burning = Message(170, "Burning VCD (%d / %d)");
  uint32_t done = 0;
  int32_t lba = 0;
  for (size_t t = 0; t < tracks.size() && !CancelRequested(); ++t) {
    if (t > 0) {
      uint8_t ready = 0;
      TestUnitReady(Drive, ready);
    }
    _CDC_TRACK_INFO next{};
    if (!ReadInvisibleTrackInfo(Drive, next) || !next.nwa_valid)
      return kBurnFailed;
    // The ISO track's file records point at the tracks where the sector
    // map put them: a drive that starts a track elsewhere would make a
    // disc whose files miss their video.
    if (next.next_writable != tracks[t].Start)
      return kBurnFailed;
    lba = int32_t(next.next_writable);
    if (!SelectVcdTrackAtOnce(Drive, TestWrite))
      return kBurnFailed;
    if (t > 0) {
      done += kDrivePregap;
      SetProgressText(Counts(burning, done, total), int32_t(done));
    }
    uint32_t start = tracks[t].Start;
    uint32_t written = 0;
    while (written < tracks[t].Length && !CancelRequested()) {
      const uint32_t n = std::min(blocksPerChunk, tracks[t].Length - written);
      if (Video->ReadDiscSectors(start, buffer.data(), n) != n)
        return kBurnShortRead;
      if (!WriteBurnBlocks(Drive, lba, n, buffer.data(), n * kBlockBytes))
        return kBurnFailed;
      start += n;
      lba += int32_t(n);
      done += n;
      written += n;
      SetProgressText(Counts(burning, done, total), int32_t(done));
      ChunkWritten(done);
    }
    if (!CheckedSynchronizeCache(Drive))
      return kBurnFailed;
    // The track is closed, so the next one starts behind its run-out and
    // pregap. A drive that closed it with the flush may refuse this; the
    // next track's address is checked above either way.
    CloseTrackSession(Drive, 0, 1, 0, next.track_number);
  }
  if (done != total || CancelRequested())
    return kBurnFailed;
  SetProgressText(Message(171, "Closing session now, please wait ..."), lba);
  if (!SelectVcdTrackAtOnce(Drive, TestWrite, true) || !CheckedCloseTrackSession(Drive, false, true, 0))
    return kBurnFailed;
  return kBurnOk;
}
