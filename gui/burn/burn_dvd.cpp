// The DVD burns of a data image: one routine per kind of disc, sharing one
// frame (source, disc checks and formatting, write parameters, the cached
// write from LBA 0, closing). DVD+R, DVD-R and DVD-RW get whole ECC blocks
// and zero padding after the image; DVD+RW is written as it is.
#include <algorithm>

#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "gui/burn/burn_roads.h"
#include "gui/burn/read_cache.h"
#include "platform/byte_order.h"
#include "platform/clock.h"

namespace {

constexpr uint8_t kFormatQuickRestricted = 0x15;
constexpr uint8_t kFormatPlusRw = 0x26;
constexpr int64_t kPlusRSettleMs = 2000;
constexpr uint32_t kPlusGap = 150;

// The bytes of a road's write parameters page that differ.
struct DvdParameters {
  uint8_t writeType, sessionTrack, linkSize;
};
constexpr DvdParameters kPlusParameters{0x02, 0xC4, 0};
constexpr DvdParameters kMinusParameters{0x60, 0xC5, 16};

// The first descriptor of a format type after the capacity descriptor.
const _CDC_FORMAT_CAPACITY_DESCRIPTOR *FindFormat(const _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> &list, uint8_t type) {
  for (int i = 1; i < list.GetCount(); ++i)
    if (list[i].format_type == type)
      return &list[i];
  return nullptr;
}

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

// FORMAT UNIT of one descriptor with its status text; 0 or 1.
int Format(TBurnThread &thread, const _CDC_FORMAT_CAPACITY_DESCRIPTOR &row) {
  thread.SetProgressText("Formatting ... ", 0);
  if (!CheckedFormatUnit(thread.Drive, row))
    return kBurnFailed;
  SynchronizeCache(thread.Drive);
  return 0;
}

int PreparePlusR(TBurnThread &thread, uint32_t sectors, uint32_t, bool &) {
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(thread.Drive, info))
    return kBurnFailed;
  // DVD+R media give the last possible lead-out as an LBA.
  const uint32_t capacity = get_be32(info.last_possible_lead_out);
  return uint64_t(sectors) + kPlusGap > capacity ? kBurnNoSpace : 0;
}

int PrepareMinusR(TBurnThread &, uint32_t, uint32_t total, bool &) {
  return total > kDvdSingleLayerSectors ? kBurnNoSpace : 0;
}

int PrepareMinusRw(TBurnThread &thread, uint32_t, uint32_t total, bool &formatted) {
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(thread.Drive, info) || info.disc_status != 0 || info.last_session_state != 0)
    return kBurnFailed;
  thread.SetProgressRange(0, int32_t(total));
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  if (!ReadFormatCapacities(thread.Drive, list))
    return kBurnFailed;
  const _CDC_FORMAT_CAPACITY_DESCRIPTOR *quick = FindFormat(list, kFormatQuickRestricted);
  if (quick ? quick->blocks < total : total > kDvdSingleLayerSectors)
    return kBurnNoSpace;
  _CDC_FORMAT_CAPACITY_DESCRIPTOR row;
  row.format_type = kFormatQuickRestricted;
  row.parameter = 16;
  formatted = true;
  return Format(thread, row);
}

int PreparePlusRw(TBurnThread &thread, uint32_t sectors, uint32_t, bool &formatted) {
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(thread.Drive, info))
    return kBurnFailed;
  const uint64_t needed = uint64_t(sectors) + kPlusGap;
  bool needsFormat = info.background_format_status == 0;
  if (!needsFormat) {
    _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
    if (!ReadFormatCapacities(thread.Drive, list) || list.GetCount() == 0)
      return kBurnFailed;
    if (list[0].descriptor_type == 1)
      needsFormat = true;
    else if (list[0].descriptor_type == 2)
      needsFormat = list[0].blocks < needed;
    else
      return kBurnFailed;
  }
  if (!needsFormat)
    return 0;
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  if (!ReadFormatCapacities(thread.Drive, list) || list.GetCount() == 0)
    return kBurnFailed;
  const _CDC_FORMAT_CAPACITY_DESCRIPTOR *found = FindFormat(list, kFormatPlusRw);
  if (!found)
    return kBurnFailed;
  if (found->blocks < needed)
    return kBurnNoSpace;
  _CDC_FORMAT_CAPACITY_DESCRIPTOR row = *found;
  // 0 starts a new background format, 1 restarts the one the disc has.
  row.parameter = info.background_format_status == 0 ? 0 : 1;
  formatted = true;
  return Format(thread, row);
}

// Close track 1, then the session; a write-once disc stays appendable.
int CloseWriteOnce(TBurnThread &thread) {
  if (!CheckedCloseTrackSession(thread.Drive, true, false, 1) ||
      !CheckedCloseTrackSession(thread.Drive, false, true, 255))
    return kBurnFailed;
  return 0;
}

int ClosePlusR(TBurnThread &thread, bool) {
  const int code = CloseWriteOnce(thread);
  if (code == 0)
    platform::ScaledSleep(kPlusRSettleMs);
  return code;
}

int CloseMinusR(TBurnThread &thread, bool) { return CloseWriteOnce(thread); }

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
  if (const int code = thread.OpenBurnSource(source))
    return code;
  const uint32_t sectors = uint32_t(std::min<uint64_t>(source.Size / kBurnSector, UINT32_MAX - 4096));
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
