// A CUE sheet over one BIN file burned onto a blank CD session at once: the
// BIN's raw 2352-byte sectors as they are, after a cue sheet of its tracks
// and the 150 zero sectors of the lead-in gap.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/cue_file.h"
#include "engine/image/raw_file.h"
#include "engine/image/reader_factory.h"
#include "gui/burn/burn_roads.h"
#include "platform/sector_geometry.h"

namespace {

struct RawFileCloser {
  void operator()(OrvekRAWFile *file) const { CloseRawFile(file); }
};

int BurnBinCue(TBurnThread &thread) {
  RezeroUnit(thread.Drive);
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(thread.Drive, info))
    return kBurnFailed;
  const uint32_t capacity = CdCapacity(info);
  // Raw sectors go on CDs only.
  if (capacity == 0 || CurrentProfile(thread.Drive) == kProfileDvdPlusR)
    return kBurnFailed;

  std::unique_ptr<OrvekFile> reader(CreateImageReader(thread.ImagePath.GetData(), 0));
  auto *cue = dynamic_cast<OrvekCUEFile *>(reader.get());
  if (!cue)
    return kBurnNoReader;
  // An audio-only sheet does not open as an image but keeps its tracks.
  cue->Open(thread.ImagePath.GetData(), "rb");
  if (cue->DataFilePath.empty() || cue->Tracks.GetCount() == 0)
    return kBurnNotImage;
  std::unique_ptr<OrvekRAWFile, RawFileCloser> own;
  OrvekRAWFile *data = cue->File;
  if (!data) {
    own.reset(OpenRawFile(cue->DataFilePath.c_str(), "rb"));
    if (!own)
      return kBurnNotImage;
    data = own.get();
  }
  SeekRawFile(data, 0, 2);
  const int64_t length = GetRawFilePos(data);
  SeekRawFile(data, 0, 0);
  const uint32_t sectors = uint32_t(std::min<int64_t>(length / kRawSectorBytes, capacity));
  // An empty data file would close an empty session.
  if (sectors == 0)
    return kBurnNotImage;
  if (!(uint64_t(sectors) + kCdPregap < capacity))
    return kBurnNoSpace;
  const uint32_t d = thread.ChunkBytes(kRawSectorBytes) / kRawSectorBytes;
  if (d == 0 || !SelectSessionAtOnce(thread, 0x04))
    return kBurnFailed;
  SetCDSpeed(thread.Drive, 0xFFFF, thread.WriteSpeed);
  uint8_t sheet[kCueSheetBytes];
  const size_t sheetLength = BuildCueFileSheet(*cue, sectors, sheet);
  if (!SendCueSheet(thread.Drive, sheet, uint32_t(sheetLength)))
    return kBurnFailed;
  if (const int code = WriteZeroSectors(thread, -int32_t(kCdPregap), kCdPregap, d, kRawSectorBytes))
    return code;

  thread.SetProgressRange(0, int32_t(sectors));
  thread.ShowWriteProgress(0, sectors, nullptr);
  std::vector<uint8_t> buffer(size_t(d) * kRawSectorBytes);
  int failure = 0;
  uint32_t written = 0;
  while (written < sectors && !thread.CancelRequested()) {
    const uint32_t n = std::min(d, sectors - written);
    const size_t bytes = size_t(n) * kRawSectorBytes;
    if (ReadRawFile(buffer.data(), 1, bytes, data) != bytes) {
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

} // namespace

void TBurnThread::BurnBinCueImage() {
  TakeBurnSettings();
  BurnSource none;
  _READ_CACHE *cache = nullptr;
  FinishRun(BurnAllowed ? BurnBinCue(*this) : kBurnFailed, cache, none);
}
