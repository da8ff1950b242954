// DVD burning: one session of 2048-byte sectors on DVD-R, DVD-RW, DVD+R and
// DVD+RW. Write-once media and DVD-RW get the image followed by zero
// sectors up to a 16-sector boundary past 4096 more sectors.
#include <algorithm>
#include <cstdio>

#include "console/burn_support.h"
#include "platform/byte_order.h"
#include "console/disc_burning.h"
#include "engine/device/checked_commands.h"
#include "engine/device/dvd_disc_steps.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/iso_error.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kPadSectors = 4096;
constexpr uint32_t kEccBlock = 16;

uint32_t PaddedTotal(uint32_t n) { return uint32_t((uint64_t(n) + kPadSectors) & ~uint64_t(kEccBlock - 1)); }

// Sectors per write of the padded loop: whole ECC blocks, at least one.
uint32_t PaddedChunk(uint32_t maxTransfer) {
  const uint32_t chunk = ChunkSectors(maxTransfer, kSectorBytes) / kEccBlock * kEccBlock;
  return chunk ? chunk : kEccBlock;
}

// "formating" while FORMAT UNIT runs, rubbed out again afterwards.
class ConsoleFormatNotice : public DvdFormatNotice {
public:
  ConsoleFormatNotice(_CDC_HANDLE1 *drive) : drive_(drive) {}
  void Starting() override {
    std::fputs("formating", stdout);
    std::fflush(stdout);
  }
  void Finished(bool ok) override {
    std::fputs(ok ? "\b\b\b\b\b\b\b\b\b         \b\b\b\b\b\b\b\b\b" : "\b\b\b\b\b\b\b\b\b", stdout);
    if (ok)
      CheckedSynchronizeCache(drive_);
  }

private:
  _CDC_HANDLE1 *drive_;
};

// Opens the image; an empty one has nothing to burn, and one a DVD cannot
// hold, or cut short, is refused before the disc is formatted or written.
int OpenImage(const char *path, BurnImage &image) {
  if (const int code = RefuseBurnImage(path, true))
    return code;
  if (const int code = OpenBurnImage(path, image))
    return code;
  return image.sectors == 0 ? ISO_ERR_NOT_IMAGE : ISO_ERR_SUCCESS;
}

int PaddedBurn(_CDC_HANDLE1 *drive, BurnImage &image, uint32_t maxTransfer) {
  return WriteImageSectors(drive, image, PaddedChunk(maxTransfer), PaddedTotal(image.sectors), true);
}

// Closes the track and then the session of a write-once disc.
int CloseWriteOnce(_CDC_HANDLE1 *drive) {
  PrintClosing();
  return CloseWriteOnceDisc(drive);
}

int MinusRwSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  BurnImage image;
  if (const int code = OpenImage(path, image))
    return code;
  ConsoleFormatNotice notice(drive);
  if (const int code = FormatDvdMinusRw(drive, uint64_t(image.sectors) + kPadSectors, notice, RefusedRoom()))
    return code;
  if (!SelectWritePage(drive, WritePage::DvdMinusIncremental))
    return ISO_ERR_FAILED;
  RequestDvdStreaming(drive);
  if (const int code = PaddedBurn(drive, image, maxTransfer))
    return code;
  PrintClosing();
  if (!CheckedCloseTrackSession(drive, false, true, 0))
    return ISO_ERR_FAILED;
  PrintBurnOk();
  return ISO_ERR_SUCCESS;
}

int MinusRSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  BurnImage image;
  if (const int code = OpenImage(path, image))
    return code;
  uint64_t free = 0;
  if (!ReadFreeBlocks(drive, free))
    return ISO_ERR_FAILED;
  if (const int code = CheckBurnRoom({PaddedTotal(image.sectors), free}))
    return code;
  if (!SelectWritePage(drive, WritePage::DvdMinusIncremental))
    return ISO_ERR_FAILED;
  RequestDvdStreaming(drive);
  if (const int code = PaddedBurn(drive, image, maxTransfer))
    return code;
  if (const int code = CloseWriteOnce(drive))
    return code;
  PrintBurnOk();
  return ISO_ERR_SUCCESS;
}

int PlusRwSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  BurnImage image;
  if (const int code = OpenImage(path, image))
    return code;
  ConsoleFormatNotice notice(drive);
  bool formatted = false;
  if (const int code = PrepareDvdPlusRw(drive, image.sectors, formatted, notice, RefusedRoom()))
    return code;
  const uint32_t chunk = ChunkSectors(maxTransfer, kSectorBytes);
  if (chunk == 0 || !SelectWritePage(drive, WritePage::DvdPlus))
    return ISO_ERR_FAILED;
  RequestDvdStreaming(drive);
  if (const int code = WriteImageSectors(drive, image, chunk, image.sectors, false))
    return code;
  PrintClosing();
  if (!SelectWritePage(drive, WritePage::DvdPlus))
    return ISO_ERR_FAILED;
  // Only a format started here has a background format to end.
  if (formatted && !CheckedCloseTrackSession(drive, false, true, 0))
    return ISO_ERR_FAILED;
  PrintBurnOk();
  return ISO_ERR_SUCCESS;
}

int PlusRSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  BurnImage image;
  if (const int code = OpenImage(path, image))
    return code;
  if (const int code = CheckDvdPlusRRoom(drive, image.sectors, PaddedTotal(image.sectors), RefusedRoom()))
    return code;
  if (!SelectWritePage(drive, WritePage::DvdPlus))
    return ISO_ERR_FAILED;
  RequestDvdStreaming(drive);
  if (const int code = PaddedBurn(drive, image, maxTransfer))
    return code;
  if (const int code = CloseWriteOnce(drive))
    return code;
  platform::ScaledSleep(kDvdPlusRSettleMs);
  PrintBurnOk();
  return ISO_ERR_SUCCESS;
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
