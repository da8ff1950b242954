// The main window's creation and destruction steps, the installation of an
// image object, the capacity display and the private messages.
#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QTreeView>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/background_delete.h"
#include "engine/image/temp_folder.h"
#include "authoring/media/node_removed_hook.h"
#include "gui/vcl/thread.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/command_line.h"
#include "gui/dialogs/shown_path.h"
#include "gui/vcl/texts.h"

namespace {

// Sectors of a CD (700 MB) and of a dual-layer DVD, the gauge's two scales.
constexpr uint32_t kCdSectors = 360000;
constexpr uint32_t kDvdSectors = 5247000;

} // namespace

void TISOMakerForm::FormCreate() {
  vcl::ApplyToForm(this);
  // Drops are taken by the views themselves (their drop handlers below);
  // the drag source and the clipboard formats come with dragging out.
  TempFolder = MakeTempFolder();
  SetImageMode(vcl::kDataImageMode);
  RebuildImageTree();
  NodeRemovedCallback = MainWindowNodeRemoved;
  UpdateCapacityDisplay();
  LoadRecentFiles();
  BuildLanguageMenu();
  BuildDriveMenu();
  if (std::string stored; ReadLanguageSetting(stored))
    LoadLanguage(stored);
  // The Explorer pane fills once the message loop runs, so its folder
  // scanning does not hold up an image opened from the command line.
  QTimer::singleShot(0, this, [this] {
    ExploreFolders->setRootPath("/");
    ExploreFolderChosen(QDir::homePath());
    ExploreShellTree->setCurrentIndex(ExploreFolders->index(QDir::homePath()));
    ExploreShellTree->scrollTo(ExploreFolders->index(QDir::homePath()));
  });
  vcl::PostMessage(this, WM_RESTORE_LAYOUT);
  setWindowTitle(vcl::MessageText(1, "Orvek ISO Maker - New image file"));
  RefreshTimer->start();
}

void TISOMakerForm::RunCommandLine(const QStringList &arguments) {
  const CommandLineRequest request = ParseCommandLine(arguments);
  if (request.CdBurner) {
    Dialogs().RunBurnDialog(this);
    quitRequested_ = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return;
  }
  if (!request.ImagePath.isEmpty())
    OpenImageByName(request.ImagePath);
}

void TISOMakerForm::FormDestroy() {
  if (destroyed_)
    return;
  destroyed_ = true;
  RefreshTimer->stop();
  SetImageMode(vcl::kDataImageMode);
  CloseSearchForms();
  NodeRemovedCallback = nullptr;
  SaveWindowLayout();
  SaveRecentFiles();
  // Only the folder MakeTempFolder made for this window is ever deleted;
  // when none could be made the path is empty and nothing goes.
  if (TempFolder.GetData() && TempFolder.GetData()[0]) {
    DeleteFolderTree(TempFolder.GetData());
    TempFolder = MakeText("");
  }
  DeleteDragFolders();
}

void TISOMakerForm::DeleteDragFolders() {
  // Checked again now: what lies at a recorded path may have changed since.
  for (int i = 0; i < DragFolders.GetCount(); ++i)
    if (IsMadeTempFolder(DragFolders[i].GetData()))
      DeleteFolderTree(DragFolders[i].GetData());
  DragFolders.Clear();
}

void TISOMakerForm::WndProc(const vcl::UserMessageEvent &message) {
  if (message.Message == WM_RESTORE_LAYOUT)
    RestoreWindowLayout();
  // The end of playback reaches the buttons only while the audio panel is there.
  if (message.Message == WM_PLAYBACK_ENDED && AudioGroup != nullptr)
    UpdatePlayButtons();
}

int TISOMakerForm::GetImageMode() const {
  if (AudioGroup != nullptr)
    return vcl::kAudioCDMode;
  return ISOPageGroup->isHidden() && !DIPageGroup->isHidden() ? vcl::kDiskImageMode : vcl::kDataImageMode;
}

void TISOMakerForm::SetImageMode(int mode) {
  // Each mode removes the panels of the others first, so a switch works from
  // any mode to any other; entering the audio mode rebuilds its panel.
  if (mode != vcl::kVideoCDMode && mode != vcl::kSuperVideoCDMode)
    DestroyVCDTrackPanel();
  DestroyAudioPanel();
  // Burning without saving serves the data images (data and DVD-Video) only.
  const bool dataImage = mode == vcl::kDataImageMode || mode == vcl::kDVDVideoMode;
  if (dataImage)
    AddBurnCurrentButton();
  else
    RemoveBurnCurrentButton();
  switch (mode) {
  case vcl::kDiskImageMode:
    ISOPageGroup->hide();
    DIPageGroup->show();
    break;
  case vcl::kVideoCDMode:
  case vcl::kSuperVideoCDMode:
    DIPageGroup->hide();
    ISOPageGroup->show();
    if (VCDTrackPanel == nullptr)
      CreateVCDTrackPanel();
    ShowModePicture(mode);
    break;
  case vcl::kAudioCDMode:
    ISOPageGroup->hide();
    DIPageGroup->hide();
    CreateAudioPanel();
    break;
  default:
    DIPageGroup->hide();
    ISOPageGroup->show();
    if (mode == vcl::kDVDVideoMode)
      ShowModePicture(mode);
    break;
  }
}

void TISOMakerForm::CloseSearchForms() {
  // A window leaves the list as it goes, so the list is copied first.
  std::vector<TISOMakerSearch *> windows(SearchForms.begin(), SearchForms.end());
  for (TISOMakerSearch *window : windows)
    window->Searching = 0;
  for (TISOMakerSearch *window : windows) {
    // The worker may wait for the GUI thread; it is served until it ends.
    while (window->Running())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    delete window;
  }
}

void TISOMakerForm::NotifyNodeRemoved(OrvekISONodeObject *node) {
  if (node == highlightedNode_)
    highlightedNode_ = nullptr;
  for (TISOMakerSearch *window : SearchForms)
    TISOMakerSearch::RemoveSearchResultsOf(window, node, true);
}

void MainWindowNodeRemoved(OrvekISONodeObject *node) {
  // The views live on the GUI thread; a worker that removes nodes (a track
  // scan adding tracks) waits here until they have let go.
  vcl::TThread::Synchronize([node] {
    TISOMakerForm *form = ISOMakerForm;
    if (form == nullptr || node == nullptr)
      return;
    form->NotifyNodeRemoved(node);
    if (node->IsFolder()) {
      auto *folder = static_cast<OrvekISONodeTree *>(node);
      delete static_cast<QTreeWidgetItem *>(folder->TreeItem);
      folder->TreeItem = nullptr;
    }
  });
}

void TISOMakerForm::InstallImage(OrvekISOControl *image) {
  if (image == nullptr)
    return;
  SetImageMode(vcl::kDataImageMode);
  CloseSearchForms();
  // The views let go of the old image before it is handed away.
  ListedFolder = nullptr;
  ISOListModel->SetFolder(nullptr);
  ISOTreeView->clear();
  OrvekISOControl *previous = ImageControl;
  ImageControl = image;
  QString caption;
  const char *path = image->ImagePath.GetData();
  if (path && path[0]) {
    const QString shown = ShownImagePath(QString::fromUtf8(path));
    caption = QString("Orvek ISO Maker - %1").arg(shown);
    setWindowTitle(caption);
    if (OfferMediaReopen(shown))
      image = ImageControl;
  } else {
    caption = vcl::MessageText(1, "Orvek ISO Maker - New image file");
  }
  setWindowTitle(caption);
  CaptionMarked = false;
  ShowBootIndicator(image->HasBootImage());
  RebuildImageTree();
  if (previous)
    DeleteObjectInBackground(previous);
}

void TISOMakerForm::UpdateCapacityDisplay() {
  if (GetImageMode() == vcl::kDiskImageMode) {
    UpdateDiskCapacityDisplay();
    return;
  }
  if (GetImageMode() == vcl::kAudioCDMode) {
    UpdateAudioCapacity();
    return;
  }
  if (GetImageMode() != vcl::kDataImageMode || ImageControl == nullptr)
    return;
  const uint32_t used = ImageControl->UsedSectors;
  const uint64_t megabytes = uint64_t(used) * ImageControl->SectorSize / 1048576;
  CapabilityLabel->setText(vcl::MessageText(3, "Total Size: %dM").replace("%d", QString::number(megabytes)));
  const bool cd = used < kCdSectors;
  // The CD line is the one a language file translates (the label's caption);
  // setting the English text here would undo the translation every refresh.
  fcLabel1->setText(cd ? QString::fromStdString(
                             Language.LookupFormText("ISOMakerForm", "fcLabel1.Caption", "Max. 700M (10G for DVD)"))
                       : QString("Max. 10G (DVD image)"));
  CapabilityProgressBar->setMinimum(0);
  CapabilityProgressBar->setMaximum(int(cd ? kCdSectors : kDvdSectors));
  CapabilityProgressBar->setValue(int(std::min<uint32_t>(used, cd ? kCdSectors : kDvdSectors)));
  if (!CaptionMarked && ImageControl->Modified) {
    setWindowTitle(windowTitle() + "*");
    CaptionMarked = true;
  }
}
