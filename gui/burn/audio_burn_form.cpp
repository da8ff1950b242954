// The audio CD burn: a cue sheet of every track, 150 blocks of silence from
// LBA -150, then the model's sectors as raw 2352-byte blocks (behind the
// sound an opened image keeps before its first track's INDEX 01), session
// at once (the drive closes the session after the last block).
#include "gui/burn/audio_burn_form.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "authoring/media/audio_control.h"
#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/disc_room.h"
#include "engine/device/mmc_commands.h"
#include "gui/burn/burn_roads.h"
#include "gui/vcl/main_window_link.h"
#include "platform/sector_geometry.h"

namespace {

const BurnCaptions kCaptions = {164, "Burn Audio CD!",          165, "Burn Audio CD! (Success)",
                                166, "Burn Audio CD! (Cancel)", 167, "Burn Audio CD! (Failure)"};

// Write parameters of session at once with raw audio blocks: byte 10 asks
// for buffer-underrun-free recording (and the test write when chosen), 11
// closes the disc (no next session), 12 data block type 0.
bool SelectAudioSessionAtOnce(_CDC_HANDLE1 *drive, bool testWrite) {
  uint8_t list[kWriteParametersLength];
  BuildWriteParameters(list, testWrite ? 0x52 : 0x42, 0x04, 0x00, 0);
  return ModeSelect(drive, 1, 0, list, kWriteParametersLength);
}

std::string Count(uint32_t done, uint32_t total) {
  char text[64];
  std::snprintf(text, sizeof text, "%d / %d", int(done), int(total));
  return text;
}

} // namespace

TAudioBurnForm::TAudioBurnForm(QWidget *owner) : TAvBurnForm(owner, "AudioBurnForm", "Burn Audio CD", kCaptions) {}

std::unique_ptr<TBurnThreadBase> TAudioBurnForm::MakeThread(uint8_t eraseFlag) {
  return std::make_unique<TAudioBurnThread>(this, eraseFlag);
}

TAudioBurnThread::TAudioBurnThread(TAudioBurnForm *form, uint8_t eraseFlag) : TAvBurnThread(form, eraseFlag) {}

void TAudioBurnThread::BurnAudioCD() {
  Synchronize([this] { Audio = vcl::MainWindow() ? vcl::MainWindow()->AudioImage() : nullptr; });
  // Without tracks there is nothing to burn; the run ends at once.
  if (Audio == nullptr || Audio->Tracks.GetCount() == 0) {
    Result = kBurnOk;
    return;
  }
  TakeBurnSettings();
  int result = kBurnFailed;
  auto finish = [this, &result] {
    StartStopUnit(Drive, 1);
    Result = result;
  };
  if (CancelRequested() || !BurnAllowed)
    return finish();
  RezeroUnit(Drive);
  _CDC_DISC_INFO info{};
  if (!ReadDiscInformation(Drive, info))
    return finish();
  const uint32_t capacity = CdCapacity(info);
  // An opened image's sound before its track 1's INDEX 01 goes first, as
  // that track's index 0: the disc keeps what the image's disc held.
  const uint32_t lead = Audio->LeadSectors();
  const uint32_t listed = Audio->TotalSectors;
  // The lead-in gap and every sector must lie before the last possible
  // lead-out; an empty model was sent away above.
  if (listed == 0 || listed > UINT32_MAX - lead) {
    result = kBurnNoSpace;
    return finish();
  }
  const uint32_t total = lead + listed;
  if (const int code = CheckDiscRoom({uint64_t(total) + kLastBlockKept, CdFreeBlocks(capacity)}, &RefusedRoom)) {
    result = code;
    return finish();
  }
  if (!SelectAudioSessionAtOnce(Drive, TestWrite))
    return finish();
  SetCDSpeed(Drive, 0xFFFF, WriteSpeed);

  std::vector<uint32_t> lengths;
  for (int i = 0; i < Audio->Tracks.GetCount(); ++i)
    lengths.push_back(uint32_t(std::max(Audio->Tracks[i]->Length, 0)));
  uint8_t sheet[kCueSheetBytes];
  const size_t sheetLength = BuildAudioCueSheet(lengths, listed, lead, sheet);
  if (!SendCueSheet(Drive, sheet, uint32_t(sheetLength)))
    return finish();

  const uint32_t blocksPerChunk = ChunkBytes(kRawSectorBytes) / kRawSectorBytes;
  if (blocksPerChunk == 0)
    return finish();
  std::vector<uint8_t> buffer(size_t(blocksPerChunk) * kRawSectorBytes, 0);
  // The silence of the first track's pregap, from LBA -150.
  for (uint32_t sent = 0; sent < kCdPregap;) {
    const uint32_t n = std::min(blocksPerChunk, kCdPregap - sent);
    if (!WriteBurnBlocks(Drive, -int32_t(kCdPregap) + int32_t(sent), n, buffer.data(), n * kRawSectorBytes))
      return finish();
    sent += n;
  }

  SetProgressRange(0, int32_t(total));
  SetProgressText(Count(0, total), 0);
  uint32_t written = 0;
  bool failed = false;
  while (!CancelRequested() && written < total) {
    const bool leading = written < lead;
    const uint32_t n = std::min(blocksPerChunk, (leading ? lead : total) - written);
    // A track that cannot be read (its file went away) would burn as noise
    // or silence: the burn stops with a read failure instead.
    const int32_t read = leading ? Audio->ReadLeadSectors(written, buffer.data(), int32_t(n))
                                 : Audio->ReadSectors(written - lead, buffer.data(), int32_t(n));
    if (read != int32_t(n)) {
      result = kBurnShortRead;
      FailureReason = Audio->LastError;
      failed = true;
      break;
    }
    if (!WriteBurnBlocks(Drive, int32_t(written), n, buffer.data(), n * kRawSectorBytes)) {
      failed = true;
      break;
    }
    written += n;
    SetProgressText(Count(written, total), int32_t(written));
    ChunkWritten(written);
  }
  const bool flushed = CheckedSynchronizeCache(Drive);
  if (!failed && flushed && written == total && !CancelRequested()) {
    SetProgressText(Message(43, "Close Session ..."), int32_t(written));
    if (SelectAudioSessionAtOnce(Drive, TestWrite))
      result = kBurnOk;
  }
  finish();
}
