// Exporting the El Torito boot image of the disc in a drive: the boot
// record at sector 17, the catalog's default entry, then the image's
// sectors as whole 2048-byte blocks.
#include <QString>
#include <cstring>
#include <vector>

#include "engine/device/mmc_commands.h"
#include "engine/image/raw_file.h"
#include "gui/dialogs/cd_read_thread.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/disc_cue_sheet.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {} // namespace

void TCDReadThread::ExportBootImage() {
  _Array<_CDC_TOC_DESC> toc(186);
  if (!ReadDiscToc(toc))
    return;
  if (!(toc[0].control & 4)) {
    Form->ResultCode = kReadAudioTrack;
    return;
  }
  std::vector<uint8_t> block(kRawSectorBytes);
  if (!ReadBlocks(Form->Drive, 17, 1, block.data(), uint32_t(block.size()))) {
    Form->ResultCode = kReadSectorFailed;
    return;
  }
  if (block[0] != 0 || std::memcmp(block.data() + 1, "CD001", 5) != 0) {
    Form->ResultCode = kReadNoBootVolume;
    return;
  }
  const QString system = QString::fromLatin1(reinterpret_cast<const char *>(block.data() + 7),
                                             int(strnlen(reinterpret_cast<const char *>(block.data() + 7), 32)));
  if (system.compare("EL TORITO SPECIFICATION", Qt::CaseInsensitive) != 0) {
    Form->ResultCode = kReadBadBootVolume;
    return;
  }
  const uint32_t catalog = get_le32(block.data() + 71);
  if (!ReadBlocks(Form->Drive, catalog, 1, block.data(), uint32_t(block.size()))) {
    Form->ResultCode = kReadSectorFailed;
    return;
  }
  if (block[0] != 1 || (block[32] != 0x88 && block[32] != 0)) {
    Form->ResultCode = kReadBadBootVolume;
    return;
  }
  const uint32_t R = get_le32(block.data() + 40);
  const uint32_t size = BootImageBytes(block.data() + 32);
  if (size == 0) {
    Form->ResultCode = kReadBadBootVolume;
    return;
  }
  OrvekRAWFile *file = CreateOutput(Form->OutputPath);
  if (file == nullptr)
    return;
  const uint32_t C = (size + kSectorBytes - 1) / kSectorBytes;
  SetGaugeRange(0, int(C));
  for (uint32_t i = 0; i < C && !Cancelled(); ++i) {
    if (!ReadBlocks(Form->Drive, R + i, 1, block.data(), uint32_t(block.size()))) {
      Form->ResultCode = kReadSectorFailed;
      break;
    }
    if (!WriteOut(file, block.data(), kSectorBytes))
      break;
    SetGaugePosition(int(i + 1));
  }
  FinishOutput(file, Form->OutputPath);
}
