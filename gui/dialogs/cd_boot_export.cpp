// Exporting the El Torito boot image of the disc in a drive: the boot
// record at sector 17, the catalog's default entry, then the image's
// sectors as whole 2048-byte blocks.
#include <QString>
#include <cstring>
#include <vector>

#include "engine/device/mmc_commands.h"
#include "engine/image/raw_file.h"
#include "engine/image/boot_records.h"
#include "engine/image/iso_volume_descriptor.h"
#include "gui/dialogs/cd_read_thread.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/disc_cue_sheet.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {} // namespace

// Each check that fails sets its result code and returns before any output file exists. Only the
// output step can leave a file, and FinishOutput decides whether it stays.
void TCDReadThread::ExportBootImage() {
  _Array<_CDC_TOC_DESC> toc(186);
  if (!ReadDiscToc(toc))
    return;
  // Bit 4 of the control field marks a data track. A first track holding audio cannot carry a boot
  // record.
  if (!(toc[0].control & 4)) {
    Form->ResultCode = kReadAudioTrack;
    return;
  }
  std::vector<uint8_t> block(kRawSectorBytes);
  if (!ReadBlocks(Form->Drive, 17, 1, block.data(), uint32_t(block.size()))) {
    Form->ResultCode = kReadSectorFailed;
    return;
  }
  // Type 0 is the boot record descriptor. Any other type, or a missing "CD001", means the disc has
  // no El Torito volume.
  if (block[kVolDescType] != 0 || std::memcmp(block.data() + kVolDescStandardId, "CD001", 5) != 0) {
    Form->ResultCode = kReadNoBootVolume;
    return;
  }
  const char *systemId = reinterpret_cast<const char *>(block.data() + kBootRecordSystemId);
  // strnlen caps the system id at its 32-byte field, so an id with no terminator is not read past
  // that field.
  const QString system = QString::fromLatin1(systemId, int(strnlen(systemId, 32)));
  if (system.compare("EL TORITO SPECIFICATION", Qt::CaseInsensitive) != 0) {
    Form->ResultCode = kReadBadBootVolume;
    return;
  }
  const uint32_t catalog = get_le32(block.data() + kBootRecordCatalogSector);
  if (!ReadBlocks(Form->Drive, catalog, 1, block.data(), uint32_t(block.size()))) {
    Form->ResultCode = kReadSectorFailed;
    return;
  }
  // The initial (default) entry follows the validation entry, one entry size into the catalog
  // sector.
  const uint8_t *initial = block.data() + kBootEntryBytes;
  // An indicator of 0x88 (bootable) or 0 (not bootable) is accepted. Anything else means the
  // catalog is not valid.
  if (block[kValidationHeaderId] != 1 || (initial[kBootEntryIndicator] != 0x88 && initial[kBootEntryIndicator] != 0)) {
    Form->ResultCode = kReadBadBootVolume;
    return;
  }
  const uint32_t R = get_le32(initial + kBootEntryLoadRba);
  const uint32_t size = BootImageBytes(initial);
  if (size == 0) {
    Form->ResultCode = kReadBadBootVolume;
    return;
  }
  platform::WorkFile work;
  OrvekRAWFile *file = CreateOutput(Form->OutputPath, work);
  if (file == nullptr)
    return;
  // The image size is rounded up to whole sectors. For example, 1474560 bytes gives 720 sectors
  // and 2049 bytes gives 2.
  const uint32_t C = (size + kSectorBytes - 1) / kSectorBytes;
  SetGaugeRange(0, int(C));
  for (uint32_t i = 0; i < C && !Cancelled(); ++i) {
    // A sector that stays unreadable ends the export (FinishOutput says which).
    if (ReadSectors(R + i, 1, kSectorBytes, block.data(), ReadBlocks) != 0)
      break;
    if (!WriteOut(file, block.data(), kSectorBytes))
      break;
    SetGaugePosition(int(i + 1));
  }
  // The file is kept only if the export was not cancelled, no error occurred and every sector was
  // read.
  FinishOutput(file, work);
}
