/*
 * Adapts the main window to the callbacks ApplyMultiBootImage makes while applying a multi-boot
 * menu, and wraps that call with the window's open image and temp folder.
 */
#include "gui/main/multiboot_view.h"

#include "engine/image/Torvekisoobject.h"
#include "engine/image/iso_error.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

OrvekISONodeTree *MainWindowMultiBootView::AddFolderNode(OrvekISONodeTree *parent, const char *name) {
  OrvekISONodeTree *made = nullptr;
  // The new folder is returned only when the window's AddFolderNode reports 0; any other code
  // gives null.
  return form_.AddFolderNode(parent, name, &made) == 0 ? made : nullptr;
}

void MainWindowMultiBootView::RemoveNodeFromViews(OrvekISONodeObject *node) { form_.RemoveNodeFromViews(node); }

void MainWindowMultiBootView::ShowEngineError(int code) {
  vcl::MessageBox(owner_, GetErrorMessage(uint32_t(code)), vcl::MessageText(2, "ERROR"));
}

void MainWindowMultiBootView::ShowErrorText(const char *text) {
  vcl::MessageBox(owner_, QString::fromUtf8(text), vcl::MessageText(2, "ERROR"));
}

void MainWindowMultiBootView::ShowBootChanged(bool hasBootImage) {
  form_.ShowBootIndicator(hasBootImage);
  // The list and capacity display are refreshed only while the list shows the image's root folder.
  if (form_.ImageControl && form_.ListedFolder == form_.ImageControl->Root) {
    form_.RefreshList();
    form_.UpdateCapacityDisplay();
  }
}

bool ApplyMultiBootToMainWindow(OrvekMultiBootImage &menu, TISOMakerForm &form, QWidget *owner) {
  MainWindowMultiBootView view(form, owner);
  // With no open image the error goes through the same view, so it appears over owner like the
  // other failures.
  if (form.ImageControl == nullptr) {
    view.ShowEngineError(ISO_ERR_NOT_OPENED);
    return false;
  }
  return ApplyMultiBootImage(menu, *form.ImageControl, form.TempFolder.GetData(), view);
}
