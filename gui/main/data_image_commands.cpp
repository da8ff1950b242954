// The data image's file commands: New, Save, Save As with the reopen after
// a save, the save question before the image is replaced, and the boot
// image commands.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <memory>

#include "engine/device/image_loss.h"
#include "engine/device/raw_burn_tracks.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/iso_error.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/dialogs/iso_save_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/dialogs/audio_loss_questions.h"
#include "gui/main/command_widgets.h"
#include "gui/main/image_list_hold.h"
#include "gui/vcl/error_message.h"
#include "gui/dialogs/shown_path.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"

namespace {

bool IsNewImage(const OrvekISOControl *image) { return image == nullptr || image->IsNewImage(); }

QString ImagePathOf(const OrvekISOControl *image) {
  const char *path = image ? image->ImagePath.GetData() : nullptr;
  return QString::fromUtf8(path ? path : "");
}

void ShowError(QWidget *owner, int code, const OrvekISOControl *image) {
  vcl::MessageBox(owner, EngineFailureText(uint32_t(code), image ? image->LastErrorText : std::string()),
                  vcl::MessageText(2, "ERROR"));
}

} // namespace

bool TISOMakerForm::SavesIntoOwnFile() const {
  if (IsNewImage(ImageControl))
    return false;
  // A BIN's audio tracks lie behind its data track, which the save lays out
  // anew, and its audio sectors are never written over: such an image is
  // saved as a new ISO file, as a CUE sheet's image is, after the question
  // that names the tracks the ISO file leaves out (a judgement that could
  // not read the image says so there).
  if (RawLayoutMode(*ImageControl->Reader) == 0)
    return true;
  const SectorsBeyondData lost = WhatRoadDrops(*ImageControl, ImageRoad::LaidOut);
  return lost.Error == 0 && lost.AudioTracks.empty();
}

bool TISOMakerForm::ExecuteISOSaveDialog(QString &path) {
  vcl::TSaveDialog ISOSaveDialog;
  ISOSaveDialog.Title = "Save ISO File";
  ISOSaveDialog.DefaultExt = "iso";
  ISOSaveDialog.Filter = "*.ISO(ISO File)|*.iso";
  if (!ISOSaveDialog.Execute(this))
    return false;
  path = ISOSaveDialog.FileName;
  return AskToDropAudioTracks(this, ImageControl);
}

int TISOMakerForm::RunSaveForm(const QString &path, QString *written) {
  // What the engine says about this save alone names the file it failed on.
  if (ImageControl)
    ImageControl->LastErrorText.clear();
  std::unique_ptr<TISOSaveForm> form(vcl::CreateForm<TISOSaveForm>(this, ImageControl, path));
  {
    ImageListHold hold(this);
    form->ShowModal();
  }
  if (written)
    *written = QString::fromStdString(form->OutputPath);
  if (form->Cancelled)
    return kSaveCancelled;
  // A failure is shown once: the dialog showed it while the save ran.
  if (form->ISOResult != 0 && form->ISOResult == form->ShownError)
    return kSaveFailureShown;
  return form->ISOResult;
}

bool TISOMakerForm::AskSaveReplacedImageAsNew(const QString &path) {
  const QString question = vcl::MessageText(216, "'%s' is no longer the file this image was opened from: it has "
                                                 "been replaced or changed since. Nothing was saved into it. Do you "
                                                 "want to save the image as a new file?")
                               .replace("%s", path);
  return vcl::MessageBox(this, question, vcl::MessageText(23, "Query"), vcl::Buttons::YesNo) == vcl::IDYES;
}

bool TISOMakerForm::SaveDidNotSucceed(int result, QString *written) {
  if (result == kSaveCancelled || result == kSaveFailureShown)
    return false;
  if (result != ISO_ERR_IMAGE_REPLACED) {
    ShowError(this, result, ImageControl);
    return false;
  }
  QString path;
  if (!AskSaveReplacedImageAsNew(ImagePathOf(ImageControl)) || !ExecuteImageSaveDialog(path))
    return false;
  const int saved = RunSaveForm(path, written);
  return saved == 0 || SaveDidNotSucceed(saved, written);
}

void TISOMakerForm::SaveAndReopen(const QString &path, const QString &reopen, bool addToRecent) {
  QString written;
  if (const int result = RunSaveForm(path, &written); result != 0) {
    // Saved as a new file instead of into a file that is no longer the
    // image's: that file is the image from now on.
    if (SaveDidNotSucceed(result, &written)) {
      ReopenSavedImage(written, true);
      UpdateCapacityDisplay();
    }
    return;
  }
  // A container that cannot be written in place (a CUE sheet, a disc) went
  // to a new ISO file: that file holds the edits, the old image does not.
  ReopenSavedImage(written.isEmpty() ? reopen : written, addToRecent);
  UpdateCapacityDisplay();
}

bool TISOMakerForm::ReopenSavedImage(const QString &path, bool addToRecent) {
  const QByteArray name = path.toUtf8();
  for (int generic : {0, 1}) {
    auto image = std::make_unique<OrvekISOControl>();
    if (image->OpenImage(name.constData(), generic, nullptr, nullptr) == 0) {
      if (addToRecent)
        AddToRecentFiles(path);
      InstallImage(image.release());
      return true;
    }
  }
  // The saved file is there; the image that was saved stays open.
  return false;
}

void TISOMakerForm::New2Click() { StartNewDataImage(); }

void TISOMakerForm::SaveToolButtonClick() {
  // The disk-image and audio modes save their own images; the Video CD and
  // DVD-Video images are saved through Save As.
  if (GetImageMode() == vcl::kDiskImageMode) {
    SaveDiskImage();
    return;
  }
  if (GetImageMode() == vcl::kAudioCDMode) {
    SaveAudioImageAs();
    return;
  }
  if (SavesThroughSaveAs()) {
    SaveAs1Click();
    return;
  }
  if (ImageControl == nullptr || !ImageControl->Modified)
    return;
  QString path;
  const bool inPlace = SavesIntoOwnFile();
  if (!inPlace && !ExecuteISOSaveDialog(path))
    return;
  SaveAndReopen(path, inPlace ? ImagePathOf(ImageControl) : path, false);
}

void TISOMakerForm::SaveAs1Click() {
  if (GetImageMode() == vcl::kDiskImageMode) {
    SaveDiskImageAs();
    return;
  }
  if (GetImageMode() == vcl::kAudioCDMode) {
    SaveAudioImageAs();
    return;
  }
  if (ImageControl == nullptr)
    return;
  QString path;
  if (!ExecuteImageSaveDialog(path))
    return;
  SaveAndReopen(path, path, true);
}

int TISOMakerForm::QuerySaveDataImage() {
  // A Video CD without tracks has nothing worth saving; one with tracks
  // always goes to a new BIN/CUE pair, but the question names the file it
  // came from.
  if (ImageControl == nullptr || !ImageControl->Modified || VideoCDTrackCount() == 0)
    return vcl::mrYes;
  const bool named = !IsNewImage(ImageControl);
  if (const int answer = AskSaveQuestion(named ? ImagePathOf(ImageControl) : QString(), ShownDataImageKind());
      answer != vcl::mrYes)
    return answer;
  const bool inPlace = named && VideoCDTrackCount() < 0 && SavesIntoOwnFile();
  QString path;
  if (!inPlace && !ExecuteImageSaveDialog(path))
    return vcl::mrCancel;
  // A save that fails keeps the image: the error is shown and the command
  // that was about to replace it does not go on, so no edits are lost.
  const int result = RunSaveForm(path);
  if (result != 0 && !SaveDidNotSucceed(result))
    return vcl::mrCancel;
  return vcl::mrYes;
}

void TISOMakerForm::ShowBootIndicator(bool present) {
  const QIcon icon = ThemeIcon("media-optical", QStyle::SP_DriveCDIcon);
  BootImager->setPixmap(icon.pixmap(16, 16, present ? QIcon::Normal : QIcon::Disabled));
  BootSaveToolButton->setEnabled(present);
  SaveBootImage1->setEnabled(present);
}

void TISOMakerForm::ToolButton5Click() {
  if (GetImageMode() != vcl::kDataImageMode) {
    vcl::MessageBox(this, "Doesn't support the current opened image file!", "ERROR");
    return;
  }
  if (Dialogs().RunBootOptions(this, ImageControl) == vcl::mrOk)
    ShowBootIndicator(ImageControl->HasBootImage());
}

void TISOMakerForm::ToolButton6Click() {
  if (GetImageMode() != vcl::kDataImageMode) {
    vcl::MessageBox(this, "Doesn't support the current opened image file!", "ERROR");
    return;
  }
  ImageControl->RemoveBootImage();
  ShowBootIndicator(ImageControl->HasBootImage());
}

void TISOMakerForm::BootSaveToolButtonClick() {
  if (ImageControl == nullptr || !ImageControl->HasBootImage())
    return;
  vcl::TSaveDialog BootSaveDialog;
  BootSaveDialog.Filter = "Boot Image File(*.bif)|*.bif|All Files(*.*)|*.*";
  if (!BootSaveDialog.Execute(this))
    return;
  vcl::WaitCursor wait;
  if (const int code = ImageControl->ExportBootImage(BootSaveDialog.FileName.toUtf8().constData(), 0); code != 0)
    ShowError(this, code, nullptr);
}
