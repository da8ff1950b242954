// The DVD burns of a data image: one routine per kind of disc, sharing one
// frame (source, disc checks and formatting, write parameters, the cached
// write from LBA 0, closing). DVD+R, DVD-R and DVD-RW get whole ECC blocks
// and zero padding after the image; DVD+RW is written as it is.
#include <algorithm>

#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/dvd_disc_steps.h"
#include "engine/device/mmc_commands.h"
#include "gui/burn/burn_roads.h"
#include "engine/device/read_cache.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/sector_geometry.h"

namespace {

// The bytes of a road's write parameters page that differ.
struct DvdParameters {
  uint8_t writeType, sessionTrack, linkSize;
};
constexpr DvdParameters kPlusParameters{0x02, 0xC4, 0};
constexpr DvdParameters kMinusParameters{0x60, 0xC5, 16};

// What a road does around the common write.
struct DvdRoad {
  DvdParameters parameters;
  bool padded;
  // Disc checks and formatting, given the image's sectors and padded
  // total; 0 or the result code. formatted tells the closing step that
  // this run formatted the disc.
  int (*prepare)(TBurnThread &thread, uint32_t sectors, uint32_t total, bool &formatted);
  // The closing commands of a complete write; 0 or the result code.
  int (*close)(TBurnThread &thread, bool formatted);
};

// "Formatting ... " on the status line while FORMAT UNIT runs.
class ThreadFormatNotice : public DvdFormatNotice {
public:
  explicit ThreadFormatNotice(TBurnThread &thread) : thread_(thread) {}
  void Starting() override { thread_.SetProgressText("Formatting ... ", 0); }
  void Finished(bool ok) override {
    if (ok)
      SynchronizeCache(thread_.Drive);
  }

private:
  TBurnThread &thread_;
};

int PreparePlusR(TBurnThread &thread, uint32_t sectors, uint32_t total, bool &) {
  return CheckDvdPlusRRoom(thread.Drive, sectors, total, &thread.RefusedRoom);
}

int PrepareMinusR(TBurnThread &thread, uint32_t, uint32_t total, bool &) {
  uint64_t free = 0;
  if (!ReadFreeBlocks(thread.Drive, free))
    return kBurnFailed;
  return CheckDiscRoom({total, free}, &thread.RefusedRoom);
}

int PrepareMinusRw(TBurnThread &thread, uint32_t, uint32_t total, bool &formatted) {
  thread.SetProgressRange(0, int32_t(total));
  ThreadFormatNotice notice(thread);
  formatted = true;
  return FormatDvdMinusRw(thread.Drive, total, notice, &thread.RefusedRoom);
}

int PreparePlusRw(TBurnThread &thread, uint32_t sectors, uint32_t, bool &formatted) {
  ThreadFormatNotice notice(thread);
  return PrepareDvdPlusRw(thread.Drive, sectors, formatted, notice, &thread.RefusedRoom);
}

int ClosePlusR(TBurnThread &thread, bool) {
  const int code = CloseWriteOnceDisc(thread.Drive);
  if (code == 0)
    platform::ScaledSleep(kDvdPlusRSettleMs);
  return code;
}

int CloseMinusR(TBurnThread &thread, bool) { return CloseWriteOnceDisc(thread.Drive); }

int CloseMinusRw(TBurnThread &thread, bool) {
  return CheckedCloseTrackSession(thread.Drive, false, true, 0) ? 0 : kBurnFailed;
}

int ClosePlusRw(TBurnThread &thread, bool formatted) {
  if (!SelectDvdParameters(thread, kPlusParameters.writeType, kPlusParameters.sessionTrack, kPlusParameters.linkSize))
    return kBurnFailed;
  // Only a format started by this run has a background format to end.
  if (formatted && !CheckedCloseTrackSession(thread.Drive, false, true, 0))
    return kBurnFailed;
  return 0;
}

int BurnDvd(TBurnThread &thread, BurnSource &source, _READ_CACHE *&cache, const DvdRoad &road) {
  // Refused before the disc is formatted or written.
  if (const int code = thread.RefuseImageFile(true))
    return code;
  if (const int code = thread.OpenBurnSource(source))
    return code;
  const uint32_t sectors = uint32_t(std::min<uint64_t>(source.Size / kSectorBytes, UINT32_MAX - 4096));
  DvdWrite write;
  write.sectors = sectors;
  write.total = road.padded ? PaddedDvdTotal(sectors) : sectors;
  write.sparse = road.padded;
  write.chunk = DvdChunkFor(thread, road.padded);
  // A drive that cannot take one sector per command is not written to.
  if (write.chunk.blocks == 0)
    return kBurnFailed;
  bool formatted = false;
  if (const int code = road.prepare(thread, sectors, write.total, formatted))
    return code;
  const DvdParameters &p = road.parameters;
  if (!SelectDvdParameters(thread, p.writeType, p.sessionTrack, p.linkSize))
    return kBurnFailed;
  cache = OpenReadCache(source.File, kBurnCacheBytes, 0, 0);
  // The speed chosen in the dialog is a CD speed; DVD writing is paced by
  // the streaming request alone.
  RequestDvdStreaming(thread.Drive);
  if (const int code = WriteDvdSectors(thread, source, cache, write))
    return code;
  ShowClosing(thread, int32_t(write.total));
  return road.close(thread, formatted);
}

void RunDvdBurn(TBurnThread &thread, const DvdRoad &road) {
  BurnSource source;
  _READ_CACHE *cache = nullptr;
  const int result = BurnDvd(thread, source, cache, road);
  thread.FinishRun(result, cache, source);
}

} // namespace

void TBurnThread::BurnDVDPlusR() { RunDvdBurn(*this, {kPlusParameters, true, PreparePlusR, ClosePlusR}); }
void TBurnThread::BurnDVDMinusR() { RunDvdBurn(*this, {kMinusParameters, true, PrepareMinusR, CloseMinusR}); }
void TBurnThread::BurnDVDMinusRW() { RunDvdBurn(*this, {kMinusParameters, true, PrepareMinusRw, CloseMinusRw}); }
void TBurnThread::BurnDVDPlusRW() { RunDvdBurn(*this, {kPlusParameters, false, PreparePlusRw, ClosePlusRw}); }
