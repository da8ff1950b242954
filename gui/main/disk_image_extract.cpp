#include "gui/main/disk_image_extract.h"

#include <memory>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "gui/dialogs/extract_notify_form.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/form.h"

QString ExtractDIObjectsSaying(QWidget *owner, OrvekDIControl *control, const char *folder, uint8_t overwrite,
                               const _Array<OrvekDIObject *> &objects) {
  if (control != nullptr)
    control->LastErrorText.clear();
  int result = 0;
  {
    std::unique_ptr<TISOExtractNotifyForm> progress(
        vcl::CreateForm<TISOExtractNotifyForm>(owner, folder, overwrite, objects));
    progress->ShowModal();
    result = progress->DIResult;
  }
  if (result == 0)
    return {};
  return EngineFailureText(uint32_t(result), control != nullptr ? control->LastErrorText : std::string());
}
