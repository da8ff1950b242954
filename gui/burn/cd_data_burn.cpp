// The burn run: the dispatch by image kind and disc profile, and the burn of
// a data image (2048-byte sectors) onto a blank CD-R or CD-RW, written track
// at once and fed by the read-ahead cache.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/checked_commands.h"
#include "engine/device/disc_room.h"
#include "engine/device/mmc_commands.h"
#include "engine/device/track_table_burn.h"
#include "engine/image/cue_file.h"
#include "engine/image/reader_factory.h"
#include "gui/burn/burn_roads.h"
#include "gui/burn/burn_thread.h"
#include "engine/device/read_cache.h"
#include "gui/vcl/texts.h"
#include "platform/sector_geometry.h"

std::string TBurnThread::ClosingText() {
  std::string text;
  Synchronize([&text] { text = vcl::MessageText(43, "Close Session ...").toStdString(); });
  return text;
}

bool TBurnThread::RunImageFileRoad() {
  std::unique_ptr<OrvekFile> probe(CreateImageReader(ImagePath.GetData(), 0));
  if (!probe) {
    BurnSource none;
    _READ_CACHE *cache = nullptr;
    FinishRun(kBurnNoReader, cache, none);
    return true;
  }
  if (dynamic_cast<OrvekImageFile *>(probe.get()) != nullptr) {
    probe.reset();
    BurnRawImage();
    return true;
  }
  if (dynamic_cast<OrvekCUEFile *>(probe.get()) != nullptr) {
    probe.reset();
    BurnBinCueImage();
    return true;
  }
  return false;
}

bool TBurnThread::RunDvdRoad() {
  // The profile alone tells a DVD, written or blank: the lead-out time of
  // its disc information is no capacity. A blank DVD leaves it zero, but a
  // written one (a DVD+RW to be written over) gives FF:FF:FF there, as a
  // closed CD does, and some drives give one for DVD+R; read as a CD's
  // capacity it would send the disc down the CD road, whose write
  // parameters and cue sheet a DVD drive refuses.
  switch (CurrentProfile(Drive)) {
  case kProfileDvdPlusRw: BurnDVDPlusRW(); return true;
  case kProfileDvdMinusRwRestricted:
  case kProfileDvdMinusRwSequential: BurnDVDMinusRW(); return true;
  case kProfileDvdMinusR: BurnDVDMinusR(); return true;
  case kProfileDvdPlusR: BurnDVDPlusR(); return true;
  default: return false;
  }
}

void TBurnThread::BurnDataDisc() {
  int result = kBurnFailed;
  _READ_CACHE *cache = nullptr;
  BurnSource source;
  TakeBurnSettings();
  if (!BurnAllowed) {
    FinishRun(result, cache, source);
    return;
  }
  // Track-table and cue images are burned session at once by their own
  // routines; the open image is written as 2048-byte sectors unless it is
  // unchanged and was opened from raw sectors (RunRawBinRoad).
  if (!BurnCurrentImage && RunImageFileRoad())
    return;

  RezeroUnit(Drive);
  _CDC_DISC_INFO info{};
  if (!ReadDiscInformation(Drive, info)) {
    FinishRun(result, cache, source);
    return;
  }
  const uint32_t capacity = CdCapacity(info);
  if (RunDvdRoad())
    return;
  if (capacity == 0) {
    FinishRun(result, cache, source);
    return;
  }
  // Read as 2048-byte sectors, a BIN of raw sectors would lose the last
  // 276 bytes of every Form 2 sector (a Video CD's MPEG files).
  if (!RunRawBinRoad(capacity, result))
    result = WriteTrackAtOnce(source, cache, capacity);
  FinishRun(result, cache, source);
}

int TBurnThread::WriteTrackAtOnce(BurnSource &source, _READ_CACHE *&cache, uint32_t capacity) {
  if (const int code = RefuseImageFile(false))
    return code;
  if (const int code = OpenBurnSource(source))
    return code;
  const uint64_t sectors = source.Size / kSectorBytes;
  // An empty image would close an empty track, which drives refuse after
  // the fact; it is reported as "not an image" before anything is written.
  if (sectors == 0)
    return kBurnNotImage;
  if (const int code = CheckDiscRoom({sectors + kLastBlockKept, CdFreeBlocks(capacity)}, &RefusedRoom))
    return code;
  const uint32_t chunkBytes = ChunkBytes();
  if (chunkBytes == 0)
    return kBurnFailed;
  const uint8_t writeType = TestWrite ? 0x11 : 0x01;
  if (!SelectWriteParameters(writeType, 0xC4, DataBlockType(), 0))
    return kBurnFailed;
  cache = OpenReadCache(source.File, kBurnCacheBytes, 0, 0);
  SetCDSpeed(Drive, 0xFFFF, WriteSpeed);

  const uint32_t blocksPerChunk = chunkBytes / kSectorBytes;
  const uint32_t total = uint32_t(sectors);
  std::vector<uint8_t> buffer(chunkBytes);
  SetProgressRange(0, int32_t(total));
  ShowWriteProgress(0, total, nullptr);
  int failure = 0;
  uint32_t written = 0;
  while (!CancelRequested()) {
    const uint32_t n = std::min(blocksPerChunk, total - written);
    failure = WriteSourceBlocks(source, cache, buffer.data(), int32_t(written), n);
    if (failure)
      break;
    written += n;
    ShowWriteProgress(written, total, cache);
    ChunkWritten(written);
    if (written >= total)
      break;
  }
  CloseReadCache(cache);
  cache = nullptr;
  const bool flushed = CheckedSynchronizeCache(Drive);
  if (failure)
    return failure;
  if (written < total || CancelRequested() || !flushed)
    return kBurnFailed;
  SetProgressText(ClosingText(), int32_t(written));
  if (!SelectWriteParameters(writeType, 0xC4, DataBlockType(), 0) || !CheckedCloseTrackSession(Drive, false, true, 0))
    return kBurnFailed;
  return kBurnOk;
}
