// The boot options as a plain choice of the boot file until the boot
// options dialog comes: the chosen file becomes the El Torito boot image,
// with the emulation its size names (a 1.2, 1.44 or 2.88 MB floppy image,
// else no emulation loading four sectors).
#include "engine/image/Torvekisoobject.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/main/error_message.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "platform/file.h"

namespace {

struct Emulation {
  int64_t Size;
  uint32_t MediaType;
};
constexpr Emulation kFloppies[] = {{1228800, 1}, {1474560, 2}, {2949120, 3}};
constexpr uint32_t kNoEmulationSectors = 4;

} // namespace

int DialogFactory::RunBootOptions(QWidget *owner, OrvekISOControl *image) {
  if (image == nullptr)
    return vcl::mrCancel;
  vcl::TOpenDialog BootOpenDialog;
  BootOpenDialog.Filter = "Boot Image File(*.bif;*.img;*.bin)|*.bif;*.img;*.bin|All Files(*.*)|*.*";
  if (!BootOpenDialog.Execute(owner))
    return vcl::mrCancel;
  const QByteArray path = BootOpenDialog.FileName.toUtf8();
  const int64_t size = platform::FileSize(path.constData());
  uint32_t media = 0, sectors = kNoEmulationSectors;
  for (const Emulation &floppy : kFloppies)
    if (size == floppy.Size) {
      media = floppy.MediaType;
      sectors = 1;
    }
  if (const int code = image->SetBootImage(path.constData(), media, 0, sectors); code != 0) {
    vcl::MessageBox(owner, GetErrorMessage(uint32_t(code)), vcl::MessageText(2, "ERROR"));
    return vcl::mrCancel;
  }
  return vcl::mrOk;
}
