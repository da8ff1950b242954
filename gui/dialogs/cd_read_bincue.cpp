// The BIN/CUE copy: a CUE sheet from the disc's full TOC, then every sector
// of the disc as READ CD returns it, 2352 bytes each.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/device/mmc_commands.h"
#include "engine/device/mmc_configuration.h"
#include "engine/image/raw_file.h"
#include "gui/dialogs/cd_read_thread.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/disc_cue_sheet.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

std::string FileNameOf(const std::string &path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the drive says the disc in it is a DVD (its current profile one
// of the DVD family's, 0x10 to 0x2F): a DVD's sectors are 2048 bytes of
// data with none of a CD's sync, header and codes around them, which READ
// CD cannot give. A drive that does not say reads as before.
bool HoldsDvd(_CDC_HANDLE1 *drive) {
  _Array<_CDC_DEVICE_PROFILE> profiles(16);
  uint16_t current = 0;
  return GetProfiles(drive, profiles, &current) && current >= 0x10 && current <= 0x2F;
}

} // namespace

void TCDReadThread::ReadToBinCue() {
  _Array<_CDC_TOC_DESC> toc(186);
  if (!ReadDiscToc(toc))
    return;
  // Told before any file is made or sector read: every read of a DVD's
  // sectors as raw CD sectors fails, and a list of them all as unreadable
  // would read as a damaged disc.
  if (HoldsDvd(Form->Drive)) {
    Form->ResultCode = kReadNoCdSectors;
    return;
  }
  uint32_t lastLba = 0, blockLength = 0;
  if (!ReadCapacity(Form->Drive, lastLba, blockLength)) {
    Form->ResultCode = kReadNoTrackInfo;
    return;
  }
  // READ CAPACITY names the last block; the disc holds one more than that.
  const uint32_t L = lastLba + 1;

  const std::string cuePath = ReplaceFileExtension(QString::fromStdString(Form->OutputPath), ".cue").toStdString();
  // Both files are built beside their names and put in place only when the
  // whole disc was read: the BIN first, so a sheet never names a BIN that
  // is not there.
  platform::WorkFile cueWork, binWork;
  OrvekRAWFile *cue = CreateOutput(cuePath, cueWork);
  if (cue == nullptr)
    return;
  const _bufferPtr<char> fullToc = ReadFullToc(Form->Drive, 1);
  const DiscCueSheet sheet =
      BuildDiscCueSheet(FileNameOf(Form->OutputPath), toc, reinterpret_cast<const uint8_t *>(fullToc.GetData()),
                        size_t(std::max(0, fullToc.GetSize())), [this](uint32_t lba) {
                          uint8_t mode = 1;
                          ReadHeaderMode(Form->Drive, lba, mode);
                          return mode;
                        });
  if (!sheet.Complete)
    Form->ResultCode = kReadNoTrackInfo;
  const bool sheetWritten = WriteOut(cue, sheet.Text.data(), sheet.Text.size());
  CloseRawFile(cue);
  if (!sheetWritten || Form->ResultCode != 0)
    return;

  OrvekRAWFile *bin = CreateOutput(Form->OutputPath, binWork);
  if (bin == nullptr)
    return;
  LoadTrackExtents();
  const uint32_t chunk = std::max<uint32_t>(1, Form->MaxTransfer / kRawSectorBytes);
  std::vector<uint8_t> buffer(size_t(chunk) * kRawSectorBytes);
  SetGaugeRange(0, int(L));
  for (uint32_t p = 0; p < L && !Cancelled();) {
    const uint32_t k = std::min(L - p, chunk);
    ReadSectors(p, k, kRawSectorBytes, buffer.data(), ReadCDRaw);
    if (!WriteOut(bin, buffer.data(), size_t(k) * kRawSectorBytes))
      break;
    p += k;
    SetGaugePosition(int(p));
  }
  if (FinishOutput(bin, binWork) && !cueWork.PutInPlace())
    Form->ResultCode = kReadCannotCreate;
}
