// The disk-image mode: a FAT floppy image shown in its own folder tree and
// file list. Opening, new images of the five floppy sizes, installing,
// the tree and the rows, sorting, the selection summary, the capacity
// display, saving, and the pictures of the other modes.
#include <QAction>
#include <QCollator>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "authoring/diskimage/Torvekfatimage.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/iso_error.h"
#include "gui/dialogs/iso_save_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/command_widgets.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/format_thousands.h"
#include "gui/vcl/type_info.h"
#include "gui/vcl/components.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// Tree items carry their OrvekDIObject pointer under this role; DITreeItemObject reads it back
// from Qt::UserRole, so the two must stay the same role.
constexpr int kObjectRole = Qt::UserRole;
// IconIndex for a file whose type lookup gave no icon; it must differ from 0, which DIListViewData
// takes as not looked up yet, so a file without an icon is not looked up again on every draw.
constexpr intptr_t kNoPicture = -1;

bool IsHidden(const OrvekDIObject *object) { return (object->Flags & DI_HIDDEN) != 0; }

// A buffer without data reads as an empty string.
QString TextOf(const _bufferPtr<char> &text) { return QString::fromUtf8(text.GetData() ? text.GetData() : ""); }

// The list's order: folders before files, then the sort column; descending
// reverses the whole order (folders then come last).
int CompareDIObjects(const OrvekDIObject *a, const OrvekDIObject *b, int column) {
  if (a->IsFolder() && !b->IsFolder())
    return -1;
  if (!a->IsFolder() && b->IsFolder())
    return 1;
  // Columns follow DiskListModel's order: 1 Size, 2 Type, 3 Time, and 0 or any other column the
  // name.
  switch (column) {
  case 1: return a->Size < b->Size ? -1 : a->Size > b->Size ? 1 : 0;
  // Type compares the Extension field, which DIListViewData sets to the file's type name on its
  // first draw after ShowDIFolder.
  case 2: return QString::compare(TextOf(a->Extension), TextOf(b->Extension), Qt::CaseSensitive);
  // Times are ordered by the DateText strings byte by byte, not by a parsed time.
  case 3: return std::strcmp(a->DateText, b->DateText);
  // Names compare case-sensitively, so in QString's code-unit order "B" sorts before "a".
  default: return QString::compare(DIObjectName(a), DIObjectName(b), Qt::CaseSensitive);
  }
}

// The code's text, and what the image says about the file it failed on.
void ShowError(QWidget *owner, int code, const OrvekDIControl &image) {
  vcl::MessageBox(owner, EngineFailureText(uint32_t(code), image.LastErrorText), vcl::MessageText(2, "ERROR"));
}

} // namespace

// Opens the image at path; the caller owns a returned control. On any failure the half-opened
// control is destroyed and null is returned, and failure, when given, is set only for
// ISO_ERR_READ; other codes leave it untouched.
OrvekFATControl *TISOMakerForm::OpenDiskImage(const QString &path, QString *failure) {
  auto control = std::make_unique<OrvekFATControl>();
  if (const int code = control->Open(path.toUtf8().constData()); code != 0) {
    if (failure && code == ISO_ERR_READ)
      *failure = EngineFailureText(uint32_t(code), control->LastErrorText);
    return nullptr;
  }
  return control.release();
}

// On success the ISO side is replaced by a new empty image before the disk image is installed; on
// failure nothing shown changes and the path is not added to the recent files.
bool TISOMakerForm::OpenAsDiskImage(const QString &path, QString *failure) {
  OrvekFATControl *control = OpenDiskImage(path, failure);
  if (control == nullptr)
    return false;
  auto *image = new OrvekISOControl;
  image->NewImage();
  InstallImage(image);
  AddToRecentFiles(path);
  InstallDiskImage(control);
  return true;
}

// Takes ownership of control. Null is ignored, so a failed OpenDiskImage can be passed straight
// in, as the save paths do, and the current image stays.
void TISOMakerForm::InstallDiskImage(OrvekFATControl *control) {
  if (control == nullptr)
    return;
  SetImageMode(vcl::kDiskImageMode);
  CloseSearchForms();
  // The views let go of the old image before it is handed away.
  ListedDIFolder = nullptr;
  DIListModel->SetFolder(nullptr);
  DITreeView->clear();
  // The old control is kept until the new tree is built, then handed to
  // DeleteDiskImageInBackground.
  OrvekFATControl *previous = DiskImageControl;
  DiskImageControl = control;
  if (control->IsNewImage())
    setWindowTitle(vcl::MessageText(1, "Orvek ISO Maker - New Disk image file"));
  else
    setWindowTitle(QString("Orvek ISO Maker - %1").arg(TextOf(control->ImagePath)));
  // Cleared so UpdateDiskCapacityDisplay appends the modified mark "*" once more, to the new
  // title.
  CaptionMarked = false;
  RebuildDITree();
  if (previous)
    DeleteDiskImageInBackground(previous);
  UpdateCapacityDisplay();
}

void TISOMakerForm::RebuildDITree() {
  DITreeView->clear();
  // The list is emptied first so it never shows a folder of the tree being torn down.
  ListedDIFolder = nullptr;
  DIListModel->SetFolder(nullptr);
  // Picture order is fixed: 0 folder, 1 open folder, 2 floppy, then 3 and 4 as lightened copies of
  // 0 and 1; SetDITreePictures and the root node rely on these indexes.
  DIImageList.Clear();
  DIImageList.Add(FolderIcon);
  DIImageList.Add(OpenFolderIcon);
  DIImageList.Add(FloppyIcon);
  AddLightenedIcon(DIImageList, 0, false, 50, DIImageList);
  AddLightenedIcon(DIImageList, 1, false, 50, DIImageList);
  OrvekDIObject *root = DiskImageControl ? DiskImageControl->Root : nullptr;
  // With no image or no root, the tree and the list stay empty.
  if (root == nullptr)
    return;
  auto *item = new QTreeWidgetItem(DITreeView, {DIObjectName(root).trimmed()});
  item->setData(0, kObjectRole, QVariant::fromValue<void *>(root));
  item->setIcon(0, DIImageList.At(2));
  // The node is stored in the object so DITreeItemOf can go from the object back to its node.
  root->TreeNode = reinterpret_cast<uintptr_t>(item);
  AddDITreeNodes(item, root);
  // Making the root current emits currentItemChanged, which DITreeViewChange turns into
  // ShowDIFolder(root), filling the list.
  DITreeView->setCurrentItem(item);
  item->setExpanded(true);
}

QTreeWidgetItem *TISOMakerForm::MakeDITreeItem(QTreeWidgetItem *parent, OrvekDIObject *folder) {
  auto *item = new QTreeWidgetItem(parent, {DIObjectName(folder)});
  item->setData(0, kObjectRole, QVariant::fromValue<void *>(folder));
  SetDITreePictures(item, folder);
  folder->TreeNode = reinterpret_cast<uintptr_t>(item);
  return item;
}

void TISOMakerForm::SetDITreePictures(QTreeWidgetItem *item, const OrvekDIObject *folder) {
  const int picture = IsHidden(folder) ? 3 : 0; // 0/1, hidden 3/4
  QIcon icon;
  // Closed picture for the normal state; the open picture stands for an expanded node (On) and for
  // a selected one.
  icon.addPixmap(DIImageList.At(picture).pixmap(kIconSize), QIcon::Normal, QIcon::Off);
  icon.addPixmap(DIImageList.At(picture + 1).pixmap(kIconSize), QIcon::Normal, QIcon::On);
  icon.addPixmap(DIImageList.At(picture + 1).pixmap(kIconSize), QIcon::Selected, QIcon::Off);
  item->setIcon(0, icon);
}

// Depth first in Children order; files get no tree node.
void TISOMakerForm::AddDITreeNodes(QTreeWidgetItem *item, OrvekDIObject *folder) {
  for (OrvekDIObject *child : folder->Children)
    if (child->IsFolder())
      AddDITreeNodes(MakeDITreeItem(item, child), child);
}

void TISOMakerForm::DITreeViewChange() {
  QTreeWidgetItem *item = DITreeView->currentItem();
  // A change to no current item leaves the list as it was.
  if (OrvekDIObject *folder = DITreeItemObject(item))
    ShowDIFolder(folder);
}

void TISOMakerForm::ShowDIFolderTotals() {
  // The count is every child, folders included, and is written only while the disk-image mode is
  // shown.
  if (ListedDIFolder == nullptr || GetImageMode() != vcl::kDiskImageMode)
    return;
  StatusPanels[2]->setText(
      vcl::MessageText(297, "Total %d files").replace("%d", QString::number(ListedDIFolder->Children.GetCount())));
}

void TISOMakerForm::ShowDIFolder(OrvekDIObject *folder) {
  ListedDIFolder = folder;
  ShowDIFolderTotals();
  // The list's pictures are rebuilt from scratch, so every child's IconIndex is reset to 0 to be
  // looked up again; an index kept from an earlier folder would point into the cleared list.
  DILVImageList.Clear();
  DILVImageList.Add(FolderIcon);
  DILVImageList.Add(OpenFolderIcon);
  AddLightenedIcon(DILVImageList, 0, false, 50, DILVImageList);
  AddLightenedIcon(DILVImageList, 1, false, 50, DILVImageList);
  for (OrvekDIObject *child : folder->Children)
    child->IconIndex = 0;
  // A newly shown folder always starts sorted by name, ascending.
  DISortColumn = 0;
  DISortAscending = true;
  DIListView->header()->setSortIndicator(0, Qt::AscendingOrder);
  // Sorting before SetFolder lets the model reset show the rows in order; that reset also emits
  // modelReset, which updates the totals again.
  SortListedDIFolder();
  DIListModel->SetFolder(folder);
  // The selection summary is refreshed for the new rows.
  DIListViewChange();
}

// Reorders the folder's Children array itself, which is the list's row order; stable_sort keeps
// equal keys in their earlier order. Example by name ascending: folder B, file a.txt, folder A
// become A, B, a.txt; descending gives a.txt, B, A, since the flipped test also puts files before
// folders.
void TISOMakerForm::SortListedDIFolder() {
  OrvekDIObject *folder = ListedDIFolder;
  if (folder == nullptr || folder->Children.GetCount() == 0)
    return;
  std::vector<OrvekDIObject *> rows(folder->Children.begin(), folder->Children.end());
  const int column = DISortColumn;
  const bool ascending = DISortAscending;
  std::stable_sort(rows.begin(), rows.end(), [&](const OrvekDIObject *a, const OrvekDIObject *b) {
    const int result = CompareDIObjects(a, b, column);
    return ascending ? result < 0 : result > 0;
  });
  for (size_t i = 0; i < rows.size(); ++i)
    folder->Children[int(i)] = rows[i];
}

void TISOMakerForm::DIListViewColumnClick(int column) {
  // Clicking the sorted column flips the direction; any other column starts ascending.
  if (column == DISortColumn) {
    DISortAscending = !DISortAscending;
  } else {
    DISortColumn = column;
    DISortAscending = true;
  }
  DIListView->header()->setSortIndicator(DISortColumn, DISortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // The reorder of Children runs through the model's Reorder, with the header's indicator already
  // set to match.
  DIListModel->Reorder([this] { SortListedDIFolder(); });
}

// Fills one row on request of DiskListModel::FillRow. It answers false when the tree's current
// node is not the listed folder or row is outside its children. With DIListUpdatesEnabled off only
// Object is set: the texts stay empty and Picture stays -1.
bool TISOMakerForm::DIListViewData(int row, DIListRow &out) {
  QTreeWidgetItem *item = DITreeView->currentItem();
  OrvekDIObject *folder = DITreeItemObject(item);
  if (folder == nullptr || folder != ListedDIFolder || row < 0 || row >= folder->Children.GetCount())
    return false;
  OrvekDIObject *object = folder->Children[row];
  out.Object = object;
  if (!DIListUpdatesEnabled)
    return true;
  out.Caption = DIObjectName(object);
  if (object->IsFolder()) {
    // List pictures are 0 folder, 1 open folder, and 2 and 3 their lightened copies, so a hidden
    // folder shows 2.
    out.Picture = IsHidden(object) ? 2 : 0;
    out.Type = vcl::MessageText(5, "Directory");
  } else {
    // IconIndex 0 means not looked up since ShowDIFolder. A new file with a source path is typed
    // by that path, others by their name; the type name replaces Extension, which the Type column
    // and its sort then read.
    if (object->IconIndex == 0) {
      QString typeName;
      const char *source = object->SourcePath.GetData();
      const QIcon icon = (object->Flags & DI_NEW) && source && source[0]
                             ? GetTypeInfoByPath(QString::fromUtf8(source), typeName)
                             : GetTypeInfoByName(DIObjectName(object), typeName);
      object->Extension.Assign(typeName.toUtf8().constData());
      if (icon.isNull()) {
        object->IconIndex = kNoPicture;
      } else {
        int index = DILVImageList.Add(icon);
        // A hidden file gets a lightened copy appended, and its index replaces the plain one.
        if (IsHidden(object))
          index = AddLightenedIcon(DILVImageList, index, true, 50, DILVImageList);
        object->IconIndex = index;
      }
    }
    out.Size = FormatThousands(int64_t(object->Size));
    out.Type = TextOf(object->Extension);
    out.Picture = int(object->IconIndex);
  }
  out.Time = QString::fromUtf8(object->DateText);
  return true;
}

// Finds the first row from start whose name begins with text, ignoring case, then with wrap the
// rows before start; -1 when none matches or text is empty. A start outside the rows counts as 0.
// Example: names alpha, beta, bravo with text "br" from 0 give 2; "al" from 1 with wrap gives 0.
int TISOMakerForm::DIListViewDataFind(const QString &text, int start, bool wrap) const {
  const OrvekDIObject *folder = ListedDIFolder;
  if (folder == nullptr || text.isEmpty())
    return -1;
  const int count = folder->Children.GetCount();
  if (start < 0 || start >= count)
    start = 0;
  auto matches = [&](int row) { return DIObjectName(folder->Children[row]).startsWith(text, Qt::CaseInsensitive); };
  for (int row = start; row < count; ++row)
    if (matches(row))
      return row;
  if (wrap)
    for (int row = 0; row < start; ++row)
      if (matches(row))
        return row;
  return -1;
}

void TISOMakerForm::DIListViewChange() {
  if (!DIListUpdatesEnabled)
    return;
  const QModelIndexList rows = DIListView->selectionModel()->selectedRows();
  if (ListedDIFolder == nullptr || rows.isEmpty()) {
    StatusPanels[1]->clear();
    return;
  }
  int64_t bytes = 0;
  int count = 0;
  // While the rows are summed DIListUpdatesEnabled is off, so a DIListViewData call made meanwhile
  // fills no texts and a nested DIListViewChange returns at once.
  DIListUpdatesEnabled = false;
  for (const QModelIndex &index : rows)
    if (const OrvekDIObject *object = DIListModel->ObjectAt(index.row())) {
      // Selected folders add their stored Size too; rows ObjectAt cannot map are left out of both
      // sums.
      bytes += int64_t(object->Size);
      ++count;
    }
  DIListUpdatesEnabled = true;
  StatusPanels[1]->setText(vcl::MessageText(4, "%d files  %s bytes")
                               .replace("%d", QString::number(count))
                               .replace("%s", FormatThousands(bytes)));
}

// Reads used and total bytes from the image; a failing GetSpace shows both as 0. The labels show
// kilobytes rounded down, e.g. a total of 1474560 gives Max. 1440K before grouping.
void TISOMakerForm::UpdateDiskCapacityDisplay() {
  if (DiskImageControl == nullptr)
    return;
  uint64_t used = 0, total = 0;
  if (DiskImageControl->GetSpace(used, total) != 0)
    used = total = 0;
  fcLabel1->setText(QString("Max. %1K").arg(FormatThousands(int64_t(total / 1024))));
  CapabilityLabel->setText(QString("Total Size: %1K").arg(FormatThousands(int64_t(used / 1024))));
  CapabilityProgressBar->setMinimum(0);
  // The bar takes only the low 31 bits of each byte count, so the value fits a non-negative int.
  CapabilityProgressBar->setMaximum(int(uint32_t(total) & 0x7FFFFFFF));
  CapabilityProgressBar->setValue(int(uint32_t(used) & 0x7FFFFFFF));
  // The "*" is added once per installed image; InstallDiskImage clears CaptionMarked for the next
  // one.
  if (!CaptionMarked && DiskImageControl->Modified) {
    setWindowTitle(windowTitle() + "*");
    CaptionMarked = true;
  }
}

void TISOMakerForm::ShowModePicture(int mode) {
  // Video CD, Super Video CD and DVD-Video each show their kind beside the
  // boot indicator's place.
  QIcon icon;
  // Any other mode returns before touching BootImager, so its picture is left as it was set.
  if (mode == vcl::kVideoCDMode)
    icon = ThemeIcon("video-x-generic", QStyle::SP_MediaPlay);
  else if (mode == vcl::kSuperVideoCDMode)
    icon = ThemeIcon("video-x-generic", QStyle::SP_MediaSeekForward);
  else if (mode == vcl::kDVDVideoMode)
    icon = ThemeIcon("media-optical-dvd", QStyle::SP_DriveDVDIcon);
  else
    return;
  BootImager->setPixmap(icon.pixmap(16, 16));
}

void TISOMakerForm::NewDiskImage(unsigned type) {
  // The new floppy replaces the shown image: its edits are asked for first.
  if (QuerySaveImage() == vcl::mrCancel)
    return;
  // The temp folder is set before the new image is made.
  SetFloppyTempFolder(TempFolder.GetData());
  auto control = std::make_unique<OrvekFATControl>();
  // If NewImage fails, the control is destroyed and the shown images stay as they were, though the
  // save question above was already answered.
  if (control->NewImage(type) != 0)
    return;
  auto *image = new OrvekISOControl;
  image->NewImage();
  InstallImage(image);
  InstallDiskImage(control.release());
}

// mrYes means go on: nothing unsaved, or saved now. Answers other than yes from the question pass
// through unchanged.
int TISOMakerForm::QuerySaveDiskImage() {
  if (DiskImageControl == nullptr || !DiskImageControl->Modified)
    return vcl::mrYes;
  const bool named = !DiskImageControl->IsNewImage();
  if (const int answer = AskSaveQuestion(named ? TextOf(DiskImageControl->ImagePath) : QString(), SavedKind::DiskImage);
      answer != vcl::mrYes)
    return answer;
  // A named image saves in place; an unnamed one asks for a file first.
  if (named)
    SaveDiskImage();
  else
    SaveDiskImageAs();
  // A save that failed or was not made keeps the image and its question.
  return DiskImageControl && DiskImageControl->Modified ? vcl::mrCancel : vcl::mrYes;
}

// Runs the modal save form for control, path empty for its own file, and returns the form's
// DIResult, 0 on success. The timer is started again only if it was running before.
int TISOMakerForm::RunDiskImageSave(OrvekFATControl *control, const QString &path) {
  // The save's worker changes the allocation table as it writes; the
  // capacity shown is read from that table, so it waits for the save.
  const bool refreshing = RefreshTimer->isActive();
  RefreshTimer->stop();
  int result = 1;
  {
    std::unique_ptr<TISOSaveForm> form(
        vcl::CreateForm<TISOSaveForm>(this, static_cast<OrvekDIControl *>(control), path));
    form->ShowModal();
    result = form->DIResult;
  }
  if (refreshing)
    RefreshTimer->start();
  return result;
}

// Saves a modified named image in place; a new image goes through Save As. After a good save the
// image is reopened from its file and installed, so the shown tree comes from what was written; if
// that reopen fails, InstallDiskImage gets null and the current control stays.
void TISOMakerForm::SaveDiskImage() {
  OrvekFATControl *control = DiskImageControl;
  if (control == nullptr)
    return;
  if (control->IsNewImage()) {
    SaveDiskImageAs();
    return;
  }
  if (!control->Modified)
    return;
  const int result = RunDiskImageSave(control, QString());
  // Nothing was written into a file that is no longer the image's: the
  // image can still go to a new file while the file it was opened from is
  // as it was. Once another program wrote into that file, a new file would
  // be refused as well: the user is told why instead of being offered it.
  if (result == ISO_ERR_IMAGE_REPLACED && control->OpenedFileUnchanged()) {
    if (AskSaveReplacedImageAsNew(TextOf(control->ImagePath)))
      SaveDiskImageAs();
    return;
  }
  if (result != 0) {
    ShowError(this, result, *control);
    return;
  }
  InstallDiskImage(OpenDiskImage(TextOf(control->ImagePath)));
}

// Asks for a file, saves the image there, then reopens that file and installs it. A cancelled
// dialog or a failed save keeps the current image; the path reaches the recent files only when the
// reopen succeeds.
void TISOMakerForm::SaveDiskImageAs() {
  OrvekFATControl *control = DiskImageControl;
  if (control == nullptr)
    return;
  vcl::TSaveDialog DiskSaveDialog;
  DiskSaveDialog.Title = "Save disk image file";
  DiskSaveDialog.DefaultExt = "ima";
  DiskSaveDialog.Filter =
      "Disk Image files(*.flp,*.ima,*.bif,*.wbt,*.img)|*.flp;*.ima;*.bif;*.wbt;*.img|All Files(*.*)|*.*";
  if (!DiskSaveDialog.Execute(this))
    return;
  const QString path = DiskSaveDialog.FileName;
  const int result = RunDiskImageSave(control, path);
  if (result != 0) {
    ShowError(this, result, *control);
    return;
  }
  if (OrvekFATControl *saved = OpenDiskImage(path)) {
    AddToRecentFiles(path);
    InstallDiskImage(saved);
  }
}

// Builds the disk-image menus, tool bars, list model and column widths, and connects the view
// signals and commands to their handlers; the views, tool bars and New1 must already exist.
void TISOMakerForm::BuildDiskImageCommands() {
  // File > New > Disk Image: the five floppy sizes.
  DiskImage1 = vcl::Named<QMenu>("DiskImage1", "Disk Image", this);
  DiskImage1->setIcon(FloppyIcon);
  const std::pair<QAction **, const char *> sizes[] = {
      {&N144MB1, "1.44 MB"}, {&N288MB1, "2.88 MB"}, {&N12MB1, "1.2 MB"}, {&N760KB1, "720 KB"}, {&N31, "360 KB"}};
  const char *names[] = {"N144MB1", "N288MB1", "N12MB1", "N760KB1", "N31"};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    *sizes[i].first = vcl::Named<QAction>(names[i], sizes[i].second, this);
    DiskImage1->addAction(*sizes[i].first);
  }
  // Inserted before New1's second action; with fewer than two actions, value(1) yields null and
  // the menu is appended.
  New1->insertMenu(New1->actions().value(1), DiskImage1);
  connect(N144MB1, &QAction::triggered, this, [this] { N144MB1Click(); });
  connect(N288MB1, &QAction::triggered, this, [this] { N288MB1Click(); });
  connect(N12MB1, &QAction::triggered, this, [this] { N12MB1Click(); });
  connect(N760KB1, &QAction::triggered, this, [this] { N760KB1Click(); });
  connect(N31, &QAction::triggered, this, [this] { N31Click(); });

  // The list: four columns, sorted by a click on a header section.
  DIListModel = new DiskListModel(this);
  DIListView->setModel(DIListModel);
  // Every add, delete, move and drop ends in a new row set: the total follows.
  connect(DIListModel, &QAbstractItemModel::modelReset, this, [this] { ShowDIFolderTotals(); });
  // Widths for Name, Size, Type and Time, in column order.
  const int widths[] = {145, 115, 175, 150};
  for (int i = 0; i < DiskListModel::ColumnCount; ++i)
    DIListView->setColumnWidth(i, widths[i]);
  DIListView->header()->setSortIndicator(0, Qt::AscendingOrder);
  connect(DITreeView, &QTreeWidget::currentItemChanged, this, [this] { DITreeViewChange(); });
  connect(DIListView->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { DIListViewColumnClick(column); });
  connect(DIListView, &QTreeView::doubleClicked, this, [this] { DIListViewDblClick(); });
  connect(DIListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { DIListViewChange(); });

  // Makes a named action owned by the form, with an empty icon by default.
  auto item = [this](const char *name, const char *caption, const QIcon &icon = {}) {
    return vcl::Named<QAction>(name, icon, caption, this);
  };
  DIAddFilesItem = item("DIAddFilesItem", "Add Files ...", ThemeIcon("list-add", QStyle::SP_FileIcon));
  DIAddFolderItem = item("DIAddFolderItem", "Add directory ...", ThemeIcon("folder", QStyle::SP_DirIcon));
  DIExtractItem = item("DIExtractItem", "Extract ...", style()->standardIcon(QStyle::SP_DialogSaveButton));
  DIViewItem = item("DIViewItem", "View");
  DIViewAsNotepadItem = item("DIViewAsNotepadItem", "View with Notepad.exe");
  DIRenameItem = item("DIRenameItem", "Rename", ThemeIcon("edit-select-all", QStyle::SP_FileDialogDetailedView));
  DIDeleteItem = item("DIDeleteItem", "Delete", ThemeIcon("edit-delete", QStyle::SP_TrashIcon));
  DISelAllItem = item("DISelAllItem", "Select All");
  DINewFolderItem = item("DINewFolderItem", "New Folder", ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder));
  DIPropItem = item("DIPropItem", "Properties ...", ThemeIcon("document-properties", QStyle::SP_FileDialogInfoView));
  QAction *up = item("DIUpAction", "Up one level", ThemeIcon("go-up", QStyle::SP_FileDialogToParent));

  // The list's tool bar and popup.
  DIUpBtn = ButtonFor("DIUpBtn", up, "Up one level");
  AddDIFileBtn = ButtonFor("AddDIFileBtn", DIAddFilesItem, "Add Files");
  AddDIFolderBtn = ButtonFor("AddDIFolderBtn", DIAddFolderItem, "Add directory");
  NewDIFolderBtn = ButtonFor("NewDIFolderBtn", DINewFolderItem, "New folder");
  DelDIFileBtn = ButtonFor("DelDIFileBtn", DIDeleteItem, "Delete the current selected files");
  RenameDIBtn = ButtonFor("RenameDIBtn", DIRenameItem, "Rename");
  DIExtractBtn = ButtonFor("DIExtractBtn", DIExtractItem, "Extract ...");
  for (QToolButton *button :
       {DIUpBtn, AddDIFileBtn, AddDIFolderBtn, NewDIFolderBtn, DelDIFileBtn, RenameDIBtn, DIExtractBtn})
    ToolBar5->addWidget(button);
  DIViewPopupMenu = vcl::Named<QMenu>("DIViewPopupMenu", this);
  for (QAction *action : {DIAddFilesItem, DIAddFolderItem, DIExtractItem, DIViewItem, DIViewAsNotepadItem, DIRenameItem,
                          DIDeleteItem, DISelAllItem, DINewFolderItem, DIPropItem})
    DIViewPopupMenu->addAction(action);
  // Two separators split the popup into three groups of commands.
  DIViewPopupMenu->insertSeparator(DIExtractItem);
  DIViewPopupMenu->insertSeparator(DISelAllItem);
  EnableAgainWhenClosed(DIViewPopupMenu, {DIViewItem, DIViewAsNotepadItem, DIRenameItem, DIDeleteItem});
  DIListView->setContextMenuPolicy(Qt::CustomContextMenu);
  // DIViewPopupMenuPopup runs before the menu shows at the click point, mapped from the viewport.
  connect(DIListView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    DIViewPopupMenuPopup();
    DIViewPopupMenu->popup(DIListView->viewport()->mapToGlobal(at));
  });

  // The tree's tool bar and popup.
  QAction *treeNewFolder =
      item("DITreeNewFolderAction", "New Folder", ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder));
  DITreeExtractItem = item("DITreeExtractItem", "Extract ...", style()->standardIcon(QStyle::SP_DialogSaveButton));
  DITreeRenameItem =
      item("DITreeRenameItem", "Rename", ThemeIcon("edit-select-all", QStyle::SP_FileDialogDetailedView));
  DITreeDeleteItem = item("DITreeDeleteItem", "Delete", ThemeIcon("edit-delete", QStyle::SP_TrashIcon));
  DITreePropItem =
      item("DITreePropItem", "Properties", ThemeIcon("document-properties", QStyle::SP_FileDialogInfoView));
  ToolButton39 = ButtonFor("ToolButton39", treeNewFolder, "New folder");
  ToolButton40 = ButtonFor("ToolButton40", DITreeDeleteItem, "Delete");
  ToolButton42 = ButtonFor("ToolButton42", DITreeRenameItem, "Rename");
  fcImager1 = vcl::Named<QLabel>("fcImager1");
  fcImager1->setPixmap(FloppyIcon.pixmap(16, 16));
  fcImager1->setContentsMargins(6, 0, 6, 0);
  for (QToolButton *button : {ToolButton39, ToolButton40, ToolButton42})
    ToolBar4->addWidget(button);
  ToolBar4->addWidget(fcImager1);
  DITreePopupMenu = vcl::Named<QMenu>("DITreePopupMenu", this);
  for (QAction *action : {DITreeExtractItem, DITreeRenameItem, DITreeDeleteItem, DITreePropItem})
    DITreePopupMenu->addAction(action);
  EnableAgainWhenClosed(DITreePopupMenu, {DITreeDeleteItem});
  DITreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DITreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    DITreePopupMenuPopup();
    DITreePopupMenu->popup(DITreeView->viewport()->mapToGlobal(at));
  });

  // Each command action paired with the member its triggered signal runs.
  const std::pair<QAction *, void (TISOMakerForm::*)()> handlers[] = {
      {up, &TISOMakerForm::DIUpBtnClick},
      {DIAddFilesItem, &TISOMakerForm::AddDIFileBtnClick},
      {DIAddFolderItem, &TISOMakerForm::AddDIFolderBtnClick},
      {DINewFolderItem, &TISOMakerForm::NewDIFolderBtnClick},
      {DIDeleteItem, &TISOMakerForm::DeleteSelectedDIItems},
      {DIRenameItem, &TISOMakerForm::RenameDIBtnClick},
      {DIExtractItem, &TISOMakerForm::DIExtractBtnClick},
      {DIViewItem, &TISOMakerForm::DIListViewDblClick},
      {DIViewAsNotepadItem, &TISOMakerForm::DIViewAsNotepadItemClick},
      {DISelAllItem, &TISOMakerForm::DISelAllItemClick},
      {treeNewFolder, &TISOMakerForm::ToolButton39Click},
      {DITreeExtractItem, &TISOMakerForm::DITreeExtractItemClick},
      {DITreeRenameItem, &TISOMakerForm::DITreeRenameItemClick},
      {DITreeDeleteItem, &TISOMakerForm::DeleteSelectedDIFolders},
      {DIPropItem, &TISOMakerForm::DIPropItemClick},
      {DITreePropItem, &TISOMakerForm::DITreePropItemClick},
  };
  for (const auto &[action, handler] : handlers)
    connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });

  // The end of a tree label edit; other changes of item texts are the
  // program's own and pass by.
  connect(DITreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *changed, int) {
    // Only the item that DIEditingTreeItem marks as under a label edit counts as edited.
    if (changed == DIEditingTreeItem)
      DITreeViewEdited(changed, changed->text(0));
  });
  // Clearing it when the editor closes keeps later text changes on that item from being taken as
  // edits.
  connect(DITreeView->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this] { DIEditingTreeItem = nullptr; });
}
