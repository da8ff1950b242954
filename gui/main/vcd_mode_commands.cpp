// The Video CD commands of the main window: new Video CD and Super Video CD
// images, adding MPEG files as tracks (chosen or dropped), the offers to
// load an opened image as a Video CD or DVD-Video image, and the scan of
// the tracks taken back from an opened Video CD.
#include <QAction>
#include <QListView>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "authoring/media/Torvekdvdimager.h"
#include "authoring/media/Torvekvcdimager.h"
#include "engine/image/background_delete.h"
#include "gui/dialogs/vcd_track_add_form.h"
#include "gui/burn/vcd_burn_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/left_out_message.h"
#include "gui/main/sheet_save_target.h"
#include "gui/vcl/components.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace {

// Runs the scan dialog over names and reports the file that failed.
void ScanAndAddFiles(TISOMakerForm *form, const QStringList &paths) {
  if (paths.isEmpty())
    return;
  std::vector<QByteArray> copies;
  _Array<char *> names{512};
  for (const QString &path : paths)
    copies.push_back(path.toUtf8());
  for (QByteArray &copy : copies)
    names.Add(copy.data());
  // The scan's worker rebuilds the track files while the dialog runs: the
  // image list lets go of its rows until the list is refilled.
  form->ISOListModel->SetFolder(nullptr);
  const int before = form->VideoCDTrackCount();
  int result = 0, current = 0, readError = 0;
  {
    std::unique_ptr<TVCDTrackAddForm> dialog(vcl::CreateForm<TVCDTrackAddForm>(form, names));
    dialog->ShowModal();
    result = dialog->Result;
    current = dialog->Current;
    readError = dialog->ReadError;
  }
  // A scan the user stopped is no fault of the file: nothing to report.
  if (current < names.GetCount() && result == TVCDTrackAddForm::kTrackLimitReached) {
    const QString text = vcl::MessageText(210, "A Video CD holds at most %d tracks. '%s' and the files after it "
                                               "were not added.")
                             .replace("%d", QString::number(TOrvekVCDControl::kMaxTracks))
                             .replace("%s", QString::fromUtf8(names[current]));
    vcl::MessageBox(form, text, vcl::MessageText(2, "ERROR"));
  } else if (current < names.GetCount() && result != 0 && result != MPEG_CANCELLED) {
    const QString name = QString::fromUtf8(names[current]);
    // A file that failed to read is no bad stream: the user is told why, as
    // for a file a data image leaves out.
    const QString text =
        result == MPEG_CANNOT_OPEN ? QString("Can't open '%1' file").arg(name)
        : result == MPEG_READ_FAILED
            ? QString("'%1': %2").arg(name, FileCannotBeReadText(readError))
            : QString("'%1' is invalid VCD file or this mpeg file was not encoded in VCD format!").arg(name);
    vcl::MessageBox(form, text, vcl::MessageText(2, "ERROR"));
  }
  // Tracks that came in are edits worth the save question.
  if (form->VideoCDTrackCount() != before)
    form->ImageControl->SetModified(1);
  form->RefreshVCDTrackList();
}

// Installs a new Video CD image of a kind and shows its mode.
void StartNewVideoCD(TISOMakerForm *form, uint8_t kind, int mode) {
  if (form->QuerySaveImage() == vcl::mrCancel)
    return;
  form->InstallImage(new TOrvekVCDControl(kind));
  form->SetImageMode(mode);
  form->UpdateCapacityDisplay();
}

} // namespace

void TISOMakerForm::BuildVCDCommands() {
  VideoCDimagefilebin1 = vcl::Named<QAction>("VideoCDimagefilebin1", "Video CD image", this);
  SuperVideoCDImage1 = vcl::Named<QAction>("SuperVideoCDImage1", "Super Video CD Image", this);
  New1->insertAction(XBOXDVDimage1, VideoCDimagefilebin1);
  New1->insertAction(XBOXDVDimage1, SuperVideoCDImage1);
  AddVideoFile1 = vcl::Named<QAction>("AddVideoFile1", "Add Video File ...", this);
  AddVideoFile1->setVisible(false); // the Video CD modes show it
  FileMenu->insertAction(Save1, AddVideoFile1);
  Delete3 = vcl::Named<QAction>("Delete3", "Delete", this);
  Extract4 = vcl::Named<QAction>("Extract4", "Extract ...", this);
  BurnVCDimageonthefly1 = vcl::Named<QAction>("BurnVCDimageonthefly1", "Burn VCD image on the fly ...", this);
  VCDPopupMenu = vcl::Named<QMenu>("VCDPopupMenu", this);
  VCDPopupMenu->addAction(AddVideoFile1);
  VCDPopupMenu->addSeparator();
  VCDPopupMenu->addAction(Delete3);
  VCDPopupMenu->addAction(Extract4);
  VCDPopupMenu->addSeparator();
  VCDPopupMenu->addAction(BurnVCDimageonthefly1);
  connect(VCDPopupMenu, &QMenu::aboutToShow, this, [this] { VCDPopupMenuPopup(); });
  connect(VideoCDimagefilebin1, &QAction::triggered, this, [this] { VideoCDimagefilebin1Click(); });
  connect(SuperVideoCDImage1, &QAction::triggered, this, [this] { SuperVideoCDImage1Click(); });
  connect(AddVideoFile1, &QAction::triggered, this, [this] { AddVideoFile1Click(); });
  connect(Delete3, &QAction::triggered, this, [this] { Delete3Click(); });
  connect(Extract4, &QAction::triggered, this, [this] { Extract4Click(); });
  connect(BurnVCDimageonthefly1, &QAction::triggered, this, [this] { BurnVCDimageonthefly1Click(); });
}

void TISOMakerForm::VideoCDimagefilebin1Click() { StartNewVideoCD(this, VCD_KIND_VCD20, vcl::kVideoCDMode); }

void TISOMakerForm::SuperVideoCDImage1Click() { StartNewVideoCD(this, VCD_KIND_SVCD, vcl::kSuperVideoCDMode); }

void TISOMakerForm::AddVideoFile1Click() {
  vcl::TOpenDialog OpenVideoDialog;
  OpenVideoDialog.Filter = "Video File(*.mpg;*.mpeg)|*.mpg;*.mpeg|Data File(*.dat)|*.dat|All Files(*.*)|*.*";
  OpenVideoDialog.MultiSelect = true;
  if (!OpenVideoDialog.Execute(this))
    return;
  ScanAndAddFiles(this, OpenVideoDialog.Files);
}

void TISOMakerForm::VCDTrackListDropFiles(const QStringList &paths) {
  if (VCDTrackList == nullptr)
    return;
  ScanAndAddFiles(this, paths);
}

bool TISOMakerForm::OfferMediaReopen(const QString &shownPath) {
  OrvekISOControl *opened = ImageControl;
  const QByteArray stored(opened->ImagePath.GetData());
  OrvekISOControl *replacement = nullptr;
  int mode = vcl::kDataImageMode;
  uint8_t kind = 0;
  if (DetectVCDKind(opened, &kind)) {
    const QString word = kind == VCD_KIND_SVCD ? "Super Video-CD" : "Video-CD";
    RebuildImageTree();
    const QString question = QString("OrvekISO has detected '%1' is a %2 image file. \nDo you want to load it as %2 "
                                     "image file? \nClick OK to try to load it as %2 image file. \nClick Cancel to "
                                     "load it as general CD/DVD image file. \n")
                                 .arg(shownPath, word);
    if (vcl::MessageBox(this, question, vcl::MessageText(23, "Query"), vcl::Buttons::OkCancel) != vcl::IDOK)
      return false;
    auto video = std::make_unique<TOrvekVCDControl>();
    if (video->OpenVCDImage(stored.constData(), 0, RescanVCDTracksCallback, this) != 0)
      return false;
    replacement = video.release();
    mode = kind == VCD_KIND_SVCD ? vcl::kSuperVideoCDMode : vcl::kVideoCDMode;
  } else if (IsDVDVideo(opened)) {
    RebuildImageTree();
    const QString question = QString("OrvekISO has detected '%1' is a DVD Video image file. \nDo you want to load it "
                                     "DVD Video image file? \nClick OK to try to load it as DVD Video image file. "
                                     "\nClick Cancel to load it as general CD/DVD image file. \n")
                                 .arg(shownPath);
    if (vcl::MessageBox(this, question, vcl::MessageText(23, "Query"), vcl::Buttons::OkCancel) != vcl::IDOK)
      return false;
    auto dvd = std::make_unique<TOrvekDVDControl>();
    if (dvd->OpenDVDVideoImage(stored.constData(), 0, ChooseSessionCallback, static_cast<QWidget *>(this)) != 0)
      return false;
    replacement = dvd.release();
    mode = vcl::kDVDVideoMode;
  } else {
    return false;
  }
  // The views let go of the plain image before it goes.
  ListedFolder = nullptr;
  ISOListModel->SetFolder(nullptr);
  ISOTreeView->clear();
  ImageControl = replacement;
  DeleteObjectInBackground(opened);
  SetImageMode(mode);
  ImageControl->SetModified(false);
  return true;
}

int RescanVCDTracksCallback(void *owner, int code, TOrvekVCDControl *, _Array<TOrvekMPEGSource *> *sources) {
  if (code != VCD_OPEN_SOURCES || sources == nullptr)
    return 0;
  auto *window = static_cast<QWidget *>(owner);
  std::unique_ptr<TVCDTrackAddForm> dialog(vcl::CreateForm<TVCDTrackAddForm>(ISOMakerForm, *sources));
  dialog->ShowModal();
  if (dialog->Result != 0 && dialog->Result != MPEG_CANCELLED && dialog->Current >= 0 &&
      dialog->Current < sources->GetCount())
    vcl::MessageBox(window, QString("Track %1 of VCD image file is invalid!").arg(dialog->Current + 1),
                    vcl::MessageText(2, "ERROR"));
  return 0;
}

bool TISOMakerForm::SavesThroughSaveAs() const {
  return dynamic_cast<TOrvekVCDControl *>(ImageControl) || dynamic_cast<TOrvekDVDControl *>(ImageControl);
}

int TISOMakerForm::VideoCDTrackCount() const {
  auto *video = dynamic_cast<TOrvekVCDControl *>(ImageControl);
  return video ? video->Tracks.GetCount() : -1;
}

bool TISOMakerForm::ExecuteImageSaveDialog(QString &path) {
  auto *video = dynamic_cast<TOrvekVCDControl *>(ImageControl);
  if (video == nullptr)
    return ExecuteISOSaveDialog(path);
  if (video->Tracks.GetCount() == 0) {
    vcl::MessageBox(this, "There is no track in the video image file!", "ERROR");
    return false;
  }
  // Stills and menus of a disc made elsewhere do not come through a save:
  // the user decides knowing that, never finds out afterwards.
  if (video->SegmentItems > 0) {
    const QString text = vcl::MessageText(86, "This Video CD holds %d still or menu items and a play list. The saved "
                                              "image keeps its video tracks only: the items and the play list will "
                                              "not work in it. Save anyway?")
                             .replace("%d", QString::number(video->SegmentItems));
    if (vcl::MessageBox(this, text, vcl::MessageText(23, "Query"), vcl::Buttons::OkCancel) != vcl::IDOK)
      return false;
  }
  vcl::TSaveDialog VCDSaveDialog;
  VCDSaveDialog.Title = "Save VCD image file ...";
  VCDSaveDialog.DefaultExt = "cue";
  VCDSaveDialog.Filter = "*.CUE(Cue/Bin File)|*.cue";
  if (!VCDSaveDialog.Execute(this))
    return false;
  return SettleSheetSaveTarget(
      this, VCDSaveDialog.FileName,
      [video](const std::string &file, bool imageFile) { return video->TrackReadingFrom(file, imageFile); }, path);
}

void TISOMakerForm::BurnVCDimageonthefly1Click() {
  auto *video = dynamic_cast<TOrvekVCDControl *>(ImageControl);
  if (video == nullptr || video->Tracks.GetCount() == 0)
    return;
  // The burn writes the tracks and their play sequence only, as a save does.
  if (video->SegmentItems > 0) {
    const QString text = vcl::MessageText(172, "This Video CD holds %d still or menu items and a play list. The "
                                               "burnt disc keeps its video tracks only: the items and the play "
                                               "list will not work on it. Burn anyway?")
                             .replace("%d", QString::number(video->SegmentItems));
    if (vcl::MessageBox(this, text, vcl::MessageText(23, "Query"), vcl::Buttons::OkCancel) != vcl::IDOK)
      return;
  }
  std::unique_ptr<TVCDBurnForm> form(vcl::CreateForm<TVCDBurnForm>(this));
  form->ShowModal();
}
