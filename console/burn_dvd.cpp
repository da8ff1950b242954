// DVD burning: one session of 2048-byte sectors on DVD-R, DVD-RW, DVD+R and
// DVD+RW. Write-once media and DVD-RW get the image followed by zero
// sectors up to a 16-sector boundary past 4096 more sectors.
#include <algorithm>
#include <cstdio>

#include "console/burn_support.h"
#include "platform/byte_order.h"
#include "console/disc_burning.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kPadSectors = 4096;
constexpr uint32_t kEccBlock = 16;
// Sectors of a single-layer DVD-R that the padded image must fit in.
constexpr uint32_t kDvdMinusCapacity = 2464153;
constexpr uint32_t kPlusGap = 150;
constexpr uint8_t kFormatQuickRestricted = 0x15;
constexpr uint8_t kFormatPlusRw = 0x26;
constexpr int64_t kPlusRSettleMs = 2000;

constexpr const char *kFormatting = "formating";
constexpr const char *kFormatFailed = "\b\b\b\b\b\b\b\b\b";
constexpr const char *kFormatDone = "\b\b\b\b\b\b\b\b\b         \b\b\b\b\b\b\b\b\b";

uint32_t PaddedTotal(uint32_t n) { return uint32_t((uint64_t(n) + kPadSectors) & ~uint64_t(kEccBlock - 1)); }

// Sectors per write of the padded loop: whole ECC blocks, at least one.
uint32_t PaddedChunk(uint32_t maxTransfer) {
  const uint32_t chunk = ChunkSectors(maxTransfer, kSectorBytes) / kEccBlock * kEccBlock;
  return chunk ? chunk : kEccBlock;
}

// FORMAT UNIT with one descriptor, with its progress texts; 0 or code 1.
int Format(_CDC_HANDLE1 *drive, const _CDC_FORMAT_CAPACITY_DESCRIPTOR &row) {
  std::fputs(kFormatting, stdout);
  std::fflush(stdout);
  if (!CheckedFormatUnit(drive, row)) {
    std::fputs(kFormatFailed, stdout);
    return 1;
  }
  std::fputs(kFormatDone, stdout);
  CheckedSynchronizeCache(drive);
  return 0;
}

// The first descriptor of the given format type after the capacity one.
const _CDC_FORMAT_CAPACITY_DESCRIPTOR *FindFormat(const _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> &list,
                                                 uint8_t type) {
  for (int i = 1; i < list.GetCount(); ++i)
    if (list[i].format_type == type)
      return &list[i];
  return nullptr;
}

// Opens the image; an empty one has nothing to burn.
int OpenImage(const char *path, BurnImage &image) {
  if (const int code = OpenBurnImage(path, image))
    return code;
  return image.sectors == 0 ? 2 : 0;
}

int PaddedBurn(_CDC_HANDLE1 *drive, BurnImage &image, uint32_t maxTransfer) {
  return WriteImageSectors(drive, image, PaddedChunk(maxTransfer), PaddedTotal(image.sectors), true);
}

// Closes the track and then the session of a write-once disc.
int CloseWriteOnce(_CDC_HANDLE1 *drive) {
  PrintClosing();
  if (!CheckedCloseTrackSession(drive, true, false, 1) || !CheckedCloseTrackSession(drive, false, true, 255))
    return 1;
  return 0;
}

int MinusRwSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  BurnImage image;
  if (const int code = OpenImage(path, image))
    return code;
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(drive, info) || info.disc_status != 0 || info.last_session_state != 0)
    return 1;
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  if (!ReadFormatCapacities(drive, list))
    return 1;
  const uint64_t needed = uint64_t(image.sectors) + kPadSectors;
  const _CDC_FORMAT_CAPACITY_DESCRIPTOR *quick = FindFormat(list, kFormatQuickRestricted);
  if (quick ? quick->blocks < needed : needed > kDvdMinusCapacity)
    return 24;
  _CDC_FORMAT_CAPACITY_DESCRIPTOR row;
  row.format_type = kFormatQuickRestricted;
  row.parameter = 16;
  if (const int code = Format(drive, row))
    return code;
  if (!SelectWritePage(drive, WritePage::DvdMinusIncremental))
    return 1;
  RequestDvdStreaming(drive);
  if (const int code = PaddedBurn(drive, image, maxTransfer))
    return code;
  PrintClosing();
  if (!CheckedCloseTrackSession(drive, false, true, 0))
    return 1;
  PrintBurnOk();
  return 0;
}

int MinusRSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  BurnImage image;
  if (const int code = OpenImage(path, image))
    return code;
  if (uint64_t(image.sectors) + kPadSectors > kDvdMinusCapacity)
    return 24;
  if (!SelectWritePage(drive, WritePage::DvdMinusIncremental))
    return 1;
  RequestDvdStreaming(drive);
  if (const int code = PaddedBurn(drive, image, maxTransfer))
    return code;
  if (const int code = CloseWriteOnce(drive))
    return code;
  PrintBurnOk();
  return 0;
}

// Whether a DVD+RW must be formatted before n sectors are written; -1 when
// the drive does not say (code 1).
int PlusRwNeedsFormat(_CDC_HANDLE1 *drive, const _CDC_DISC_INFO &info, uint32_t n) {
  if (info.background_format_status == 0)
    return 1;
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  if (!ReadFormatCapacities(drive, list) || list.GetCount() == 0)
    return -1;
  switch (list[0].descriptor_type) {
  case 1:
    return 1;
  case 2:
    return list[0].blocks < uint64_t(n) + kPlusGap ? 1 : 0;
  default:
    return -1;
  }
}

int FormatPlusRw(_CDC_HANDLE1 *drive, const _CDC_DISC_INFO &info, uint32_t n) {
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  if (!ReadFormatCapacities(drive, list) || list.GetCount() == 0)
    return 1;
  const _CDC_FORMAT_CAPACITY_DESCRIPTOR *found = FindFormat(list, kFormatPlusRw);
  if (!found)
    return 1;
  if (found->blocks < uint64_t(n) + kPlusGap)
    return 24;
  _CDC_FORMAT_CAPACITY_DESCRIPTOR row = *found;
  row.parameter = info.background_format_status == 0 ? 0 : 1;
  return Format(drive, row);
}

int PlusRwSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  BurnImage image;
  if (const int code = OpenImage(path, image))
    return code;
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(drive, info))
    return 1;
  const int needsFormat = PlusRwNeedsFormat(drive, info, image.sectors);
  if (needsFormat < 0)
    return 1;
  if (needsFormat)
    if (const int code = FormatPlusRw(drive, info, image.sectors))
      return code;
  const uint32_t chunk = ChunkSectors(maxTransfer, kSectorBytes);
  if (chunk == 0 || !SelectWritePage(drive, WritePage::DvdPlus))
    return 1;
  RequestDvdStreaming(drive);
  if (const int code = WriteImageSectors(drive, image, chunk, image.sectors, false))
    return code;
  PrintClosing();
  if (!SelectWritePage(drive, WritePage::DvdPlus))
    return 1;
  // Only a format started here has a background format to end.
  if (needsFormat && !CheckedCloseTrackSession(drive, false, true, 0))
    return 1;
  PrintBurnOk();
  return 0;
}

int PlusRSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  BurnImage image;
  if (const int code = OpenImage(path, image))
    return code;
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(drive, info))
    return 1;
  const uint32_t capacity = get_be32(info.last_possible_lead_out);
  if (uint64_t(image.sectors) + kPlusGap > capacity)
    return 24;
  if (!SelectWritePage(drive, WritePage::DvdPlus))
    return 1;
  RequestDvdStreaming(drive);
  if (const int code = PaddedBurn(drive, image, maxTransfer))
    return code;
  if (const int code = CloseWriteOnce(drive))
    return code;
  platform::ScaledSleep(kPlusRSettleMs);
  PrintBurnOk();
  return 0;
}

} // namespace

bool BurnDVDMinusRW(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  return RunBurn(drive, path, maxTransfer, MinusRwSteps);
}
bool BurnDVDMinusR(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  return RunBurn(drive, path, maxTransfer, MinusRSteps);
}
bool BurnDVDPlusRW(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  return RunBurn(drive, path, maxTransfer, PlusRwSteps);
}
bool BurnDVDPlusR(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  return RunBurn(drive, path, maxTransfer, PlusRSteps);
}
