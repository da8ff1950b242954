// Opening an image file: the engine with a session chooser for track-table
// images, the generic reader as a second try, and the error box.
#include <QFileInfo>
#include <memory>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/cue_file.h"
#include "engine/image/iso_error.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/dialogs/shown_path.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/image_file_filter.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// The path of the open in progress, for the session chooser it may show:
// the chooser refuses the image's files as the output of Extract Audio, and
// the reader it is handed knows its data file but not the path it was
// opened by. Empty while no open of TryOpen runs.
QString pathBeingOpened;

// One engine open of path into a fresh image object; null with the code set
// when it fails (the object is gone then).
// On failure, reason keeps the first reason a reader gave (which file, what
// is wrong with it) when it had none yet.
OrvekISOControl *TryOpen(const QString &path, int generic, OpenTimeCallback callback, void *user, int &code,
                         std::string &reason) {
  auto image = std::make_unique<OrvekISOControl>();
  // A drive record carries binary bytes behind its caption; each byte is
  // one Latin-1 character of the text, so it comes back unchanged.
  const QByteArray bytes = IsDiscInDrivePath(path) ? path.toLatin1() : path.toUtf8();
  pathBeingOpened = path;
  code = image->OpenImage(bytes.constData(), generic, callback, user);
  pathBeingOpened.clear();
  if (code != 0 && reason.empty())
    reason = image->LastErrorText;
  return code == 0 ? image.release() : nullptr;
}

// After an open: entries of the image that could not be read are not in
// the window, so it says so now rather than when a save is refused.
void SayWhatWasNotRead(QWidget *owner, const OrvekISOControl *image) {
  if (image == nullptr || image->SkippedCount == 0)
    return;
  vcl::MessageBox(owner, EngineFailureText(ISO_ERR_CANNOT_SAVE_DAMAGED, image->SkippedEntriesText()),
                  vcl::MessageText(2, "ERROR"));
}

} // namespace

QString TISOMakerForm::OpenDialogFilter() { return kOpenImageFilter; }

int ChooseSessionCallback(OrvekFile *reader, int code, void *, int *session) {
  if (code != 1 || session == nullptr || dynamic_cast<OrvekCUEFile *>(reader) == nullptr)
    return 0;
  // The reader carries the user pointer the open was given: the main window.
  auto *owner = static_cast<QWidget *>(reader->OpenCallbackData);
  std::unique_ptr<TISOMultiSelForm> form = Dialogs().MakeSessionChooser(owner, reader);
  form->SelectedSession = *session;
  form->ImagePath = pathBeingOpened;
  if (const auto *window = dynamic_cast<const TISOMakerForm *>(owner))
    form->WindowImageFiles = window->OpenImageFiles();
  if (form->ShowModal() != vcl::mrOk)
    return 1;
  *session = form->SelectedSession;
  return 0;
}

void TISOMakerForm::Open1Click() {
  vcl::TOpenDialog ISOOpenDialog;
  ISOOpenDialog.Filter = kOpenImageFilter;
  ISOOpenDialog.DefaultExt = "*.iso";
  if (!ISOOpenDialog.Execute(this))
    return;
  if (QuerySaveImage() == vcl::mrCancel)
    return;
  OpenImageByName(ISOOpenDialog.FileName);
  UpdateCapacityDisplay();
}

bool TISOMakerForm::OpenImageByName(const QString &path) {
  // Audio CD images open in their own mode, which comes with that image
  // kind; every other file takes the engine's road, and a file the engine
  // takes for none of its images is tried as a FAT disk image last.
  if (const int audio = OpenAudioImageByName(path); audio >= 0)
    return audio == 1;
  int code = 0;
  std::string reason;
  OrvekISOControl *image = nullptr;
  {
    vcl::WaitCursor wait;
    image = TryOpen(path, 0, ChooseSessionCallback, static_cast<QWidget *>(this), code, reason);
    // A read that failed again is why the open failed, whatever the file
    // holds: the further tries would meet it too and say less of it.
    if (image == nullptr && code != ISO_ERR_READ)
      image = TryOpen(path, 1, ChooseSessionCallback, static_cast<QWidget *>(this), code, reason);
  }
  QString unreadableFloppy;
  if (image == nullptr && code != ISO_ERR_READ && OpenAsDiskImage(path, &unreadableFloppy))
    return true;
  if (image == nullptr) {
    // A floppy image that failed to read says so, not that it is no image.
    vcl::MessageBox(this, unreadableFloppy.isEmpty() ? EngineFailureText(uint32_t(code), reason) : unreadableFloppy,
                    vcl::MessageText(2, "ERROR"));
    return false;
  }
  if (!recentPaused_)
    AddToRecentFiles(path);
  InstallImage(image);
  SayWhatWasNotRead(this, ImageControl);
  return true;
}

bool TISOMakerForm::ExploreShellList_oldDblClickOpen(const QString &path) {
  const QString extension = QFileInfo(path).fileName().contains('.') ? path.section('.', -1).toLower() : QString();
  if (extension == "iso") {
    if (QuerySaveImage() == vcl::mrCancel)
      return true;
    int code = 0;
    std::string reason;
    OrvekISOControl *image = TryOpen(path, 0, nullptr, nullptr, code, reason);
    if (image == nullptr)
      image = TryOpen(path, 1, nullptr, nullptr, code, reason);
    if (image == nullptr)
      vcl::MessageBox(this, EngineFailureText(uint32_t(code), reason), vcl::MessageText(2, "ERROR"));
    else {
      AddToRecentFiles(path);
      InstallImage(image);
      SayWhatWasNotRead(this, ImageControl);
    }
    UpdateCapacityDisplay();
    return true;
  }
  static const QStringList kImageExtensions = {"nrg", "cue", "bin", "mds", "mdf", "ccd", "img", "cif"};
  if (kImageExtensions.contains(extension)) {
    if (QuerySaveImage() == vcl::mrCancel)
      return true;
    OpenImageByName(path);
    UpdateCapacityDisplay();
    return true;
  }
  return false;
}
