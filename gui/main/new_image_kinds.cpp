// The New submenu's special image kinds: a bootable image, a DVD-Video
// image built from a VIDEO_TS folder, an Xbox image and a PSP image.
#include <QMenu>
#include <memory>

#include "authoring/media/Torvekdvdimager.h"
#include "engine/image/Torvekisoobject.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/components.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

void TISOMakerForm::BuildNewImageKinds() {
  // The special kinds go behind the plain data image of the New submenu.
  QMenu *menu = New1;
  NewMenu = menu;
  BootableCDDVDImage1 = vcl::Named<QAction>("BootableCDDVDImage1", "Bootable CD/DVD Image", this);
  DVDVideoimage1 = vcl::Named<QAction>("DVDVideoimage1", "DVD Video image", this);
  XBOXDVDimage1 = vcl::Named<QAction>("XBOXDVDimage1", "XBOX DVD image", this);
  PSP1 = vcl::Named<QAction>("PSP1", "PSP UMD DVD image", this);
  PSP1->setVisible(false);
  for (QAction *item : {BootableCDDVDImage1, DVDVideoimage1, XBOXDVDimage1, PSP1})
    menu->addAction(item);
  connect(BootableCDDVDImage1, &QAction::triggered, this, [this] { BootableCDDVDImage1Click(); });
  connect(DVDVideoimage1, &QAction::triggered, this, [this] { DVDVideoimage1Click(); });
  connect(XBOXDVDimage1, &QAction::triggered, this, [this] { XBOXDVDimage1Click(); });
  connect(PSP1, &QAction::triggered, this, [this] { PSP1Click(); });
}

bool TISOMakerForm::StartNewDataImage() {
  // The New command's road: the save question, then an empty data image.
  if (QuerySaveImage() == vcl::mrCancel)
    return false;
  auto *image = new OrvekISOControl;
  image->NewImage();
  InstallImage(image);
  SetImageMode(vcl::kDataImageMode);
  UpdateCapacityDisplay();
  return true;
}

void TISOMakerForm::BootableCDDVDImage1Click() {
  // The Load command's road, so the boot indicator follows the dialog.
  if (StartNewDataImage())
    ToolButton5Click();
}

void TISOMakerForm::DVDVideoimage1Click() {
  vcl::TOpenDialog DVDNewDialog;
  DVDNewDialog.Title = "Please Select IFO File";
  DVDNewDialog.Filter = "DVD IFO File(VIDEO_TS.IFO)|VIDEO_TS.IFO";
  DVDNewDialog.DefaultExt = "ifo";
  if (!DVDNewDialog.Execute(this))
    return;
  if (QuerySaveImage() == vcl::mrCancel)
    return;
  auto image = std::make_unique<TOrvekDVDControl>();
  const int code = image->ImportDVDVideoFolder(DVDNewDialog.FileName.toUtf8().constData());
  if (code != 0) {
    vcl::MessageBox(this, GetErrorMessage(uint32_t(code)), vcl::MessageText(2, "ERROR"));
    return;
  }
  InstallImage(image.release());
  SetImageMode(vcl::kDVDVideoMode);
  UpdateCapacityDisplay();
}

void TISOMakerForm::XBOXDVDimage1Click() {
  if (!StartNewDataImage())
    return;
  ImageControl->Xbox = 1;
  ImageControl->Iso9660 = 0;
  ImageControl->Udf = 0;
}

void TISOMakerForm::PSP1Click() {
  if (!StartNewDataImage())
    return;
  ImageControl->Iso9660 = 1;
  ImageControl->Psp = 1;
  ImageControl->Joliet = 0;
  ImageControl->Udf = 0;
  ImageControl->Xbox = 0;
  ImageControl->RockRidge = 0;
}
