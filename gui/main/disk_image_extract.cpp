/*
 * Runs the extract progress form modally for the objects and returns an empty string when its
 * DIResult is 0, else the message built from the form's failures and untried objects.
 */
#include "gui/main/disk_image_extract.h"

#include <memory>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "gui/dialogs/extract_notify_form.h"
#include "gui/main/left_out_message.h"
#include "gui/vcl/form.h"

QString ExtractDIObjectsSaying(QWidget *owner, const char *folder, uint8_t overwrite,
                               const _Array<OrvekDIObject *> &objects) {
  std::unique_ptr<TISOExtractNotifyForm> progress(
      vcl::CreateForm<TISOExtractNotifyForm>(owner, folder, overwrite, objects));
  progress->ShowModal();
  if (progress->DIResult == 0)
    return {};
  return NotExtractedMessage(progress->Failures, progress->NotTried);
}
