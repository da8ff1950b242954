// Editing and reading the disk image from its views: adding files and
// folders, new folders, delete, rename in the list and in the tree, extract,
// view, select all, the list's keys and the popups' enabling rules.
#include <QAction>
#include <QItemSelectionModel>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <memory>

#include "authoring/diskimage/Torvekfatimage.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/text_view_form.h"
#include "gui/dialogs/iso_file_prop_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/disk_image_extract.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/ui_script.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// A tree folder's new name is cut to this many characters.
constexpr int kLongestTreeName = 10;

// Turns a nonzero operation code into its message text and shows it in an error box titled with
// message 2.
void ShowError(QWidget *owner, int code) {
  vcl::MessageBox(owner, GetErrorMessage(uint32_t(code)), vcl::MessageText(2, "ERROR"));
}

// Puts the clashing name in place of %s, so a clash on "A.TXT" reads "A.TXT has already been
// existed!".
void ShowExists(QWidget *owner, const QString &name) {
  vcl::MessageBox(owner, vcl::MessageText(6, "%s has already been existed!").replace("%s", name),
                  vcl::MessageText(2, "ERROR"));
}

// Whether a name from the image can become one file in the temp folder.
bool IsPlainFileName(const QString &name) {
  // Refuses names that would not land as one file directly in the temp folder: empty, "." or "..",
  // and any name with a slash such as "SUB/A.TXT".
  return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

} // namespace

// Moves the tree's current item to the node of the listed folder's parent. At the root (no
// Parent), or when the parent has no tree node, nothing happens.
void TISOMakerForm::DIUpBtnClick() {
  if (ListedDIFolder && ListedDIFolder->Parent)
    if (QTreeWidgetItem *item = DITreeItemOf(ListedDIFolder->Parent)) {
      // The selection is cleared first so the parent's node ends up as the only selected one.
      DITreeView->clearSelection();
      DITreeView->setCurrentItem(item);
    }
}

void TISOMakerForm::AddDIFileBtnClick() {
  if (ListedDIFolder != nullptr)
    AddPathsToListedDIFolder(AskFilesToAdd());
}

void TISOMakerForm::AddPathsToListedDIFolder(const QStringList &paths) { AddPathsToDIFolder(ListedDIFolder, paths); }

// Paths are added in the given order, each under its last slash section, so "/home/u/a.txt"
// becomes "a.txt". One decision object is shared across the loop, so an answer that covers all
// later clashes carries over to them.
void TISOMakerForm::AddPathsToDIFolder(OrvekDIObject *folder, const QStringList &paths) {
  if (folder == nullptr || paths.isEmpty())
    return;
  vcl::WaitCursor wait;
  OverwriteDecision decision;
  for (const QString &path : paths) {
    if (path.isEmpty())
      continue;
    const QString name = path.section('/', -1);
    if (OrvekDIObject *existing = folder->FindChild(name.toUtf8().constData())) {
      const OverwriteVerdict verdict = AskOverwrite(name, decision);
      if (verdict == OverwriteVerdict::Stop)
        break;
      if (verdict == OverwriteVerdict::Skip)
        continue;
      // The clashing child is deleted before the new one is added, and the rows are reset at once
      // so the list holds no row for the deleted object.
      DeleteDIObject(existing);
      DIListModel->ResetRows();
    }
    OrvekDIObject *added = nullptr;
    // A nonzero code is shown and ends the loop. Paths added before it stay in the image.
    if (const int code = folder->FolderOperation(3, path.toUtf8().constData(), &added); code != 0) {
      ShowError(this, code);
      break;
    }
    // An added folder gets a tree node under the target's node, and its sub-folders get nodes
    // below that.
    if (added && added->IsFolder())
      if (QTreeWidgetItem *parent = DITreeItemOf(folder))
        AddDITreeNodes(MakeDITreeItem(parent, added), added);
  }
  // Only the listed folder's rows are rebuilt. A drop onto another folder changes nothing on
  // screen but the capacity.
  if (ListedDIFolder == folder) {
    DIListModel->ResetRows();
    DIListViewChange();
  }
  UpdateCapacityDisplay();
}

// Adds one chosen folder to the listed folder. A same-named child is refused outright, with no
// overwrite question as files get.
void TISOMakerForm::AddDIFolderBtnClick() {
  OrvekDIObject *folder = ListedDIFolder;
  if (folder == nullptr)
    return;
  QString chosen;
  if (!AskFolderToAdd(chosen))
    return;
  vcl::WaitCursor wait;
  const QString name = chosen.section('/', -1);
  if (folder->HasChild(name.toUtf8().constData())) {
    // Folders are never merged or replaced.
    ShowExists(this, name);
  } else {
    OrvekDIObject *added = nullptr;
    if (const int code = folder->FolderOperation(3, chosen.toUtf8().constData(), &added); code != 0)
      ShowError(this, code);
    else if (added && added->IsFolder())
      if (QTreeWidgetItem *parent = DITreeItemOf(folder))
        AddDITreeNodes(MakeDITreeItem(parent, added), added);
  }
  // Rows and capacity are refreshed even after a refusal or a failed add.
  DIListModel->ResetRows();
  UpdateCapacityDisplay();
}

// Creates a folder in the listed folder and gives it a tree node under the listed folder's node.
// Returns null when no folder is listed, the operation fails, or no object comes back.
OrvekDIObject *TISOMakerForm::MakeNewDIFolder() {
  OrvekDIObject *folder = ListedDIFolder;
  OrvekDIObject *created = nullptr;
  if (folder == nullptr || folder->FolderOperation(1, nullptr, &created) != 0 || created == nullptr)
    return nullptr;
  if (QTreeWidgetItem *parent = DITreeItemOf(folder))
    MakeDITreeItem(parent, created);
  DIListModel->ResetRows();
  UpdateCapacityDisplay();
  return created;
}

void TISOMakerForm::NewDIFolderBtnClick() {
  if (MakeNewDIFolder() == nullptr)
    return;
  // The new folder is the last child: its row's name goes into edit.
  const int last = DIListModel->rowCount() - 1;
  // Guards an empty list, where rowCount() - 1 is -1.
  if (last >= 0) {
    const QModelIndex index = DIListModel->index(last, 0);
    DIListView->setCurrentIndex(index);
    DIListView->edit(index);
  }
}

// Same creation as the list's button, but the name is then edited in the tree. The sequence stops
// if the new folder has no tree node.
void TISOMakerForm::ToolButton39Click() {
  OrvekDIObject *created = MakeNewDIFolder();
  QTreeWidgetItem *item = created ? DITreeItemOf(created) : nullptr;
  if (item == nullptr)
    return;
  DITreeView->clearSelection();
  DITreeView->setCurrentItem(item);
  DITreeRenameItemClick();
}

void TISOMakerForm::DeleteDIObject(OrvekDIObject *object) {
  if (object == nullptr || object->Parent == nullptr)
    return; // the root is never deleted
  // Only folders have tree nodes. The node is looked up now, before Delete() takes away the object
  // it belongs to.
  QTreeWidgetItem *item = object->IsFolder() ? DITreeItemOf(object) : nullptr;
  // The drop highlight must not keep pointing at an object that is about to go.
  if (object == DIDropHighlight)
    DIDropHighlight = nullptr;
  // The list lets go of a folder that is going away (or lies inside it).
  for (OrvekDIObject *at = ListedDIFolder; at; at = at->Parent)
    if (at == object) {
      // The walk goes up from the listed folder, so deleting folder A also clears the list when
      // A/B/C is the one listed.
      ListedDIFolder = nullptr;
      DIListModel->SetFolder(nullptr);
      break;
    }
  // The tree item goes first, while its object still exists: the tree's
  // new selection is listed from it.
  delete item;
  object->Delete();
}

// Selected rows are turned into objects before any deletion, because each deletion changes the
// rows that later indexes would point at. Sorting makes the objects go in list order.
void TISOMakerForm::DeleteSelectedDIItems() {
  if (ListedDIFolder == nullptr)
    return;
  vcl::WaitCursor wait;
  QModelIndexList rows = DIListView->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
  std::vector<OrvekDIObject *> objects;
  DIListUpdatesEnabled = false;
  for (const QModelIndex &index : rows)
    if (OrvekDIObject *object = DIListModel->ObjectAt(index.row()))
      objects.push_back(object);
  DIListUpdatesEnabled = true;
  for (OrvekDIObject *object : objects)
    DeleteDIObject(object);
  DIListView->clearSelection();
  DIListModel->ResetRows();
  UpdateCapacityDisplay();
}

// Deletes the tree's selected folders; the root, which has no Parent, is never collected.
void TISOMakerForm::DeleteSelectedDIFolders() {
  vcl::WaitCursor wait;
  std::vector<OrvekDIObject *> objects;
  for (QTreeWidgetItem *item : DITreeView->selectedItems())
    if (OrvekDIObject *object = DITreeItemObject(item); object && object->Parent)
      objects.push_back(object);
  // A folder inside another selected one goes with its parent.
  auto inside = [&](const OrvekDIObject *object) {
    // Checks every ancestor against the selection. With A and A/B both selected, only A is
    // deleted, and B goes along with it.
    for (const OrvekDIObject *at = object->Parent; at; at = at->Parent)
      if (std::find(objects.begin(), objects.end(), at) != objects.end())
        return true;
    return false;
  };
  std::vector<OrvekDIObject *> outermost;
  for (OrvekDIObject *object : objects)
    if (!inside(object))
      outermost.push_back(object);
  for (OrvekDIObject *object : outermost)
    DeleteDIObject(object);
  // The tree's new selection is listed before the rows are counted anew.
  DITreeViewChange();
  DIListView->clearSelection();
  DIListModel->ResetRows();
  UpdateCapacityDisplay();
}

void TISOMakerForm::RenameDIBtnClick() {
  const QModelIndex current = DIListView->currentIndex();
  // Renaming starts only when the current row is also selected, so a focused but unselected row is
  // left alone.
  if (current.isValid() && DIListView->selectionModel()->isRowSelected(current.row(), {}))
    DIListView->edit(DIListModel->index(current.row(), 0));
}

void TISOMakerForm::DITreeRenameItemClick() {
  QTreeWidgetItem *item = DITreeView->currentItem();
  // An edit already running in the tree is not started again.
  if (item == nullptr || DITreeItemObject(item) == nullptr || DITreeView->IsEditing())
    return;
  // Flags first: their change is an item change too, and must not pass
  // for the end of the edit.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  // Records which node is under edit, so its text change can be told from other changes.
  // DITreeViewEdited clears it.
  DIEditingTreeItem = item;
  DITreeView->editItem(item);
}

// Only rows backed by an object may enter edit.
bool TISOMakerForm::DIListViewEditing(int row) const { return DIListModel->ObjectAt(row) != nullptr; }

// Returns false to refuse the new name. Refusals cover an empty name and a name already held by a
// child of the listed folder. A renamed folder's tree node is relabelled under a signal blocker,
// so the text change is not taken for a tree edit.
bool TISOMakerForm::DIListViewEdited(int row, const QString &text) {
  OrvekDIObject *object = DIListModel->ObjectAt(row);
  if (object == nullptr || ListedDIFolder == nullptr)
    return false;
  if (text.isEmpty()) {
    vcl::MessageBox(this, vcl::MessageText(7, "Name can not be empty!"), vcl::MessageText(2, "ERROR"));
    return false;
  }
  const QByteArray name = text.toUtf8();
  if (ListedDIFolder->HasChild(name.constData())) {
    ShowExists(this, text);
    return false;
  }
  object->Rename(name.constData());
  if (object->IsFolder())
    if (QTreeWidgetItem *item = DITreeItemOf(object)) {
      const QSignalBlocker quiet(DITreeView);
      item->setText(0, DIObjectName(object));
    }
  return true;
}

void TISOMakerForm::DITreeViewEdited(QTreeWidgetItem *item, QString text) {
  OrvekDIObject *object = DITreeItemObject(item);
  if (object == nullptr)
    return;
  DIEditingTreeItem = nullptr;
  // Blocks the tree's signals while the label is set, so writing the text does not come back as
  // another edit.
  auto showName = [&](const QString &shown) {
    const QSignalBlocker quiet(DITreeView);
    item->setText(0, shown);
  };
  // Cuts an over-long name, e.g. "MYLONGFOLDER1" (13 characters) becomes "MYLONGFOLD".
  if (text.size() > kLongestTreeName)
    text = text.left(kLongestTreeName);
  OrvekDIObject *parent = object->Parent;
  const QByteArray name = text.toUtf8();
  if (text.isEmpty()) {
    // A folder without a name cannot be written; the old name stays.
    vcl::MessageBox(this, vcl::MessageText(7, "Name can not be empty!"), vcl::MessageText(2, "ERROR"));
    // The node goes back to the object's own name, trimmed.
    showName(DIObjectName(object).trimmed());
    return;
  }
  // Only siblings can clash. The root has no parent and skips this check.
  if (parent && parent->HasChild(name.constData())) {
    ShowExists(this, text);
    showName(DIObjectName(object));
    return;
  }
  object->Rename(name.constData());
  if (parent) {
    showName(DIObjectName(object));
    // The renamed folder shows as a row only when its parent is the listed folder.
    if (parent == ListedDIFolder)
      DIListModel->RedrawAll();
    return;
  }
  // The root's name is the volume label.
  DiskImageControl->VolumeLabel.Assign(name.constData());
  // The label lives outside the object tree, so the image is marked changed by hand.
  DiskImageControl->SetModified(1);
  showName(DIObjectName(object));
}

void TISOMakerForm::DIExtractBtnClick() { RunDIExtract(false); }

void TISOMakerForm::DITreeExtractItemClick() { RunDIExtract(true); }

// Whole-image extract takes the root. The tree form takes its current node, and the list form
// takes the selected rows in list order. Nothing runs without objects or a target folder.
void TISOMakerForm::RunDIExtract(bool fromTree) {
  std::unique_ptr<TISOExtractForm> form(vcl::CreateForm<TISOExtractForm>(this));
  if (fromTree) {
    // The tree's choice means the selected folder.
    form->SelRadioButton->setEnabled(true);
    form->SelRadioButton->setChecked(true);
  }
  if (form->ShowModal() != vcl::mrOk || DiskImageControl == nullptr)
    return;
  const QString target = form->SelectedPathName();
  const uint8_t overwrite = form->OWCheckBox->isChecked() ? 1 : 0;
  _Array<OrvekDIObject *> objects{512};
  if (form->AllRadioButton->isChecked()) {
    if (DiskImageControl->Root)
      objects.Add(DiskImageControl->Root);
  } else if (fromTree) {
    if (OrvekDIObject *object = DITreeItemObject(DITreeView->currentItem()))
      objects.Add(object);
  } else {
    QModelIndexList rows = DIListView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &row : rows)
      if (OrvekDIObject *object = DIListModel->ObjectAt(row.row()))
        objects.Add(object);
  }
  if (objects.GetCount() == 0 || target.isEmpty())
    return;
  const QByteArray folder = target.toUtf8();
  if (const QString failure = ExtractDIObjectsSaying(this, folder.constData(), overwrite, objects); !failure.isEmpty())
    vcl::MessageBox(this, failure, vcl::MessageText(2, "ERROR"));
  // The target folder is opened when asked for, even after an extraction failure was reported.
  if (form->FolderCheckBox->isChecked())
    vcl::OpenDocumentOrSay(this, target);
}

QString TISOMakerForm::ExtractDIFileForView(bool foldersToo) {
  const QModelIndexList rows = DIListView->selectionModel()->selectedRows();
  if (rows.isEmpty() || ListedDIFolder == nullptr)
    return {};
  // Of several selected rows, the one with the lowest index is used.
  int first = rows.front().row();
  for (const QModelIndex &index : rows)
    first = std::min(first, index.row());
  OrvekDIObject *object = DIListModel->ObjectAt(first);
  if (object == nullptr)
    return {};
  // A folder is not extracted. When foldersToo is set, its tree node becomes current instead, and
  // the result is still empty.
  if (object->IsFolder()) {
    if (foldersToo)
      if (QTreeWidgetItem *item = DITreeItemOf(object)) {
        DITreeView->clearSelection();
        DITreeView->setCurrentItem(item);
      }
    return {};
  }
  const char *temp = TempFolder.GetData();
  const QString name = DIObjectName(object);
  // Without a temp folder or a plain name there is no path to hand back, so the result stays
  // empty.
  if (temp == nullptr || temp[0] == 0 || !IsPlainFileName(name))
    return {};
  vcl::WaitCursor wait;
  if (object->Extract(temp, 1, nullptr, 0) != 0)
    return {};
  // The path is the temp folder joined with the name, e.g. "/tmp/w" and "A.TXT" give
  // "/tmp/w/A.TXT". Every failure returns an empty string.
  return QString::fromUtf8(temp) + "/" + name;
}

// A folder row opens that folder in the tree; a file row is extracted and opened.
void TISOMakerForm::DIListViewDblClick() {
  const QString path = ExtractDIFileForView(true);
  if (!path.isEmpty())
    ViewDocument(this, path);
}

// Only files are shown as text, so a folder row yields nothing here.
void TISOMakerForm::DIViewAsNotepadItemClick() {
  const QString path = ExtractDIFileForView(false);
  if (!path.isEmpty())
    ShowTextFile(this, path);
}

void TISOMakerForm::DISelAllItemClick() {
  // Select-all is ignored while a name is being edited, so Ctrl+A stays with the editor.
  if (DIListView->IsEditing())
    return;
  DIListUpdatesEnabled = false;
  DIListView->selectAll();
  DIListUpdatesEnabled = true;
  // The change handler runs once, after the whole selection is made.
  DIListViewChange();
}

// Returns true for the handled keys (Delete, F2 and Ctrl+A) so the view does not act on them as
// well. Other keys return false.
bool TISOMakerForm::DIListViewKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Delete) {
    DeleteSelectedDIItems();
    return true;
  }
  if (key == Qt::Key_F2) {
    RenameDIBtnClick();
    return true;
  }
  if (key == Qt::Key_A && (modifiers & Qt::ControlModifier)) {
    DISelAllItemClick();
    return true;
  }
  return false;
}

void TISOMakerForm::DIViewPopupMenuPopup() {
  // Everything starts disabled, and the actions are enabled only when the current row is selected
  // and backed by an object.
  for (QAction *action : {DIViewItem, DIViewAsNotepadItem, DIRenameItem, DIDeleteItem})
    action->setEnabled(false);
  const QModelIndex current = DIListView->currentIndex();
  const OrvekDIObject *object = current.isValid() && DIListView->selectionModel()->isRowSelected(current.row(), {})
                                    ? DIListModel->ObjectAt(current.row())
                                    : nullptr;
  if (object == nullptr)
    return;
  for (QAction *action : {DIViewItem, DIRenameItem, DIDeleteItem})
    action->setEnabled(true);
  // Text viewing applies to files only.
  DIViewAsNotepadItem->setEnabled(!object->IsFolder());
}

void TISOMakerForm::DITreePopupMenuPopup() {
  const OrvekDIObject *object = DITreeItemObject(DITreeView->currentItem());
  // The root node, which has no Parent, cannot be deleted from the tree.
  DITreeDeleteItem->setEnabled(object && object->Parent);
}

void TISOMakerForm::DIPropItemClick() {
  if (ListedDIFolder == nullptr)
    return;
  std::vector<OrvekDIObject *> objects;
  {
    vcl::WaitCursor wait;
    DIListUpdatesEnabled = false;
    for (const QModelIndex &index : DIListView->selectionModel()->selectedRows())
      if (OrvekDIObject *object = DIListModel->ObjectAt(index.row()))
        objects.push_back(object);
    DIListUpdatesEnabled = true;
    // With no row selected, the listed folder itself is shown.
    if (objects.empty())
      objects.push_back(ListedDIFolder);
  }
  ShowDIProperties(objects);
}

void TISOMakerForm::DITreePropItemClick() {
  std::vector<OrvekDIObject *> objects;
  for (QTreeWidgetItem *selected : DITreeView->selectedItems())
    if (OrvekDIObject *object = DITreeItemObject(selected))
      objects.push_back(object);
  if (!objects.empty())
    ShowDIProperties(objects);
}

// The objects are copied into the array the form takes. Icons and capacity are refreshed only when
// the form is confirmed with OK.
void TISOMakerForm::ShowDIProperties(const std::vector<OrvekDIObject *> &objects) {
  _Array<OrvekDIObject *> items{512};
  for (OrvekDIObject *object : objects)
    items.Add(object);
  std::unique_ptr<TISOFilePropForm> form(vcl::CreateForm<TISOFilePropForm>(this, items));
  if (form->ShowModal() == vcl::mrOk) {
    RefreshDIObjectIcons(objects);
    UpdateCapacityDisplay();
  }
}

void TISOMakerForm::RefreshDIObjectIcons(const std::vector<OrvekDIObject *> &objects) {
  for (OrvekDIObject *object : objects) {
    // Every object's IconIndex is reset. Non-root folders also get their tree pictures set again,
    // and the list is redrawn once after the loop.
    object->IconIndex = 0;
    if (object->IsFolder() && object->Parent)
      if (QTreeWidgetItem *item = DITreeItemOf(object))
        SetDITreePictures(item, object);
  }
  DIListModel->RedrawAll();
}
