// Editing the data image from the views: adding files and folders, new
// folders, renaming tree folders (the root's name is the volume label),
// the selection summary, the overwrite check of a name clash, and copying
// or moving items dragged inside the image.
#include <QAction>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/left_out_entries.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/left_out_message.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/format_thousands.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// Role under which each tree item keeps, in column 0, a pointer to its folder node; ItemFolder
// reads it back from there.
constexpr int kNodeRole = Qt::UserRole;
// A tree folder's name longer than this is cut to kCutTreeName characters.
constexpr int kLongestTreeName = 15;
// A 20-character tree name typed in, for instance, is cut to its first 14 characters.
constexpr int kCutTreeName = 14;

// Gives null for a null item; the stored pointer is cast back without any check, so every item
// with this role must hold a folder node.
OrvekISONodeTree *ItemFolder(const QTreeWidgetItem *item) {
  return item ? static_cast<OrvekISONodeTree *>(item->data(0, kNodeRole).value<void *>()) : nullptr;
}

// A node whose name holds no data shows as an empty string instead of reading through a null.
QString NameOf(const OrvekISONodeObject *node) {
  return QString::fromUtf8(node->Name.GetData() ? node->Name.GetData() : "");
}

// Turns an engine error code into its message, shown under the "ERROR" caption.
void ShowError(QWidget *owner, int code) {
  vcl::MessageBox(owner, GetErrorMessage(uint32_t(code)), vcl::MessageText(2, "ERROR"));
}

} // namespace

// Reloads the list's rows only while some folder is listed; with none there is nothing to show.
void TISOMakerForm::RefreshList() {
  if (ListedFolder)
    ISOListModel->ResetRows();
}

// Once an answer "to all" is stored, no dialog appears and the stored Overwrite settles every
// later clash. Any answer outside the four known ones, such as closing the dialog, gives Stop and
// leaves the decision as it was.
TISOMakerForm::OverwriteVerdict TISOMakerForm::AskOverwrite(const QString &name, OverwriteDecision &decision) {
  if (!decision.ToAll) {
    const int answer = Dialogs().RunOverwriteQuery(
        this, vcl::MessageText(82, "'%s' has already been existed. Do you want to overwrite it?").replace("%s", name));
    switch (answer) {
    case vcl::mrYesToAll: decision.ToAll = decision.Overwrite = true; break;
    case vcl::mrNoToAll:
      decision.ToAll = true;
      decision.Overwrite = false;
      break;
    case vcl::mrYes: decision.Overwrite = true; break;
    case vcl::mrNo: decision.Overwrite = false; break;
    default: return OverwriteVerdict::Stop;
    }
  }
  return decision.Overwrite ? OverwriteVerdict::Replace : OverwriteVerdict::Skip;
}

// Asks first and looks up afterwards. existing is set only on Replace and may still be null when
// no child matches. A system node turns the Replace into a Skip after a message, so it is never
// removed.
TISOMakerForm::OverwriteVerdict TISOMakerForm::OverwriteCheck(OrvekISONodeTree *target, const QString &name,
                                                              OverwriteDecision &decision,
                                                              OrvekISONodeObject *&existing) {
  existing = nullptr;
  if (const OverwriteVerdict verdict = AskOverwrite(name, decision); verdict != OverwriteVerdict::Replace)
    return verdict;
  existing = target->FindChild(name.toUtf8().constData());
  if (existing && (existing->State & NODE_STATE_SYSTEM)) {
    vcl::MessageBox(this, QString("'%1' is a system object so that it can't be replaced!").arg(NameOf(existing)),
                    "ERROR");
    existing = nullptr;
    return OverwriteVerdict::Skip;
  }
  return OverwriteVerdict::Replace;
}

// Returns false only to stop the whole command: a Stop answer, or a failed add that was not noted
// as left out. The name is the last path segment, so "/home/u/a.txt" is checked as "a.txt".
bool TISOMakerForm::AddOnePath(OrvekISONodeTree *folder, const QString &path, OverwriteDecision &decision,
                               const LeftOutCollector &leftOut) {
  const QString name = path.section('/', -1);
  const QByteArray baseName = name.toUtf8();
  if (folder->ChildExists(baseName.constData())) {
    OrvekISONodeObject *existing = nullptr;
    switch (OverwriteCheck(folder, name, decision, existing)) {
    case OverwriteVerdict::Stop: return false;
    case OverwriteVerdict::Skip: return true;
    case OverwriteVerdict::Replace:
      // The old node leaves the views before AddPath, and the list is reloaded so no row still
      // points at it.
      if (existing) {
        RemoveNodeFromViews(existing);
        RefreshList();
      }
      break;
    }
  }
  OrvekISONodeObject *added = nullptr;
  // The left-out count before the add, compared afterwards to tell a path that was noted and
  // skipped from a real failure.
  const size_t noted = leftOut.Count;
  if (const int code = folder->AddPath(path.toUtf8().constData(), &added); code != 0) {
    // A path that cannot be read is named with the others the command left
    // out, once it ends; the paths after it are still added.
    if (leftOut.Count != noted)
      return true;
    ShowError(this, code);
    return false;
  }
  // Only an added folder gets tree items, and only when its parent folder already has one in the
  // tree.
  if (added && added->IsFolder() && folder->TreeItem) {
    auto *sub = static_cast<OrvekISONodeTree *>(added);
    AddTreeNodes(MakeTreeItem(static_cast<QTreeWidgetItem *>(folder->TreeItem), sub), sub);
  }
  return true;
}

// An empty list on cancel, which AddPathsToListedFolder treats as nothing to add.
QStringList TISOMakerForm::AskFilesToAdd() {
  vcl::TOpenDialog AddFileOpenDialog;
  AddFileOpenDialog.Filter = "All Files(*.*)|*.*";
  AddFileOpenDialog.MultiSelect = true;
  if (!AddFileOpenDialog.Execute(this))
    return {};
  return AddFileOpenDialog.Files;
}

bool TISOMakerForm::AskFolderToAdd(QString &chosen) {
  if (!vcl::SelectDirectory(this, vcl::MessageText(25, "Please choose folder"), chosen))
    return false;
  // Trailing slashes are dropped so that section('/', -1) yields the folder's name, for example
  // "/data/pics/" becomes "/data/pics"; a lone "/" is kept by the size test.
  while (chosen.size() > 1 && chosen.endsWith('/'))
    chosen.chop(1);
  return true;
}

void TISOMakerForm::AddFiles1Click() {
  if (ListedFolder != nullptr)
    AddPathsToListedFolder(AskFilesToAdd());
}

// The folder is taken once at the start, and the list is reloaded only if it is still the listed
// one. A single decision serves every path so that a "to all" answer carries over. The wait
// cursor's scope closes before the left-out report, so the message box shows the normal cursor.
void TISOMakerForm::AddPathsToListedFolder(const QStringList &paths) {
  OrvekISONodeTree *folder = ListedFolder;
  if (folder == nullptr || paths.isEmpty())
    return;
  LeftOutCollector leftOut;
  {
    vcl::WaitCursor wait;
    OverwriteDecision decision;
    for (const QString &path : paths)
      if (!path.isEmpty() && !AddOnePath(folder, path, decision, leftOut))
        break;
    if (ListedFolder == folder)
      RefreshList();
    UpdateCapacityDisplay();
  }
  ReportLeftOut(leftOut);
}

// Shows nothing when the collector gives no text.
void TISOMakerForm::ReportLeftOut(const LeftOutCollector &leftOut) {
  const QString text = LeftOutMessage(leftOut);
  if (text.isEmpty())
    return;
  // Data the user asked for is missing from the image; entries that hold
  // none (a FIFO, a link not followed) are only worth knowing about.
  vcl::MessageBox(this, text,
                  leftOut.HoldingData != 0 ? vcl::MessageText(2, "ERROR") : vcl::MessageText(35, "Information"));
}

void TISOMakerForm::ToolButton24Click() {
  // The audio mode takes these files its own way when it comes; the data
  // and disk images add them to the listed folder.
  std::vector<int> rows;
  // The selected rows are sorted so that paths are added in list order, not in the order they were
  // selected.
  for (const QModelIndex &index : ExploreShellList->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  QStringList paths;
  const QModelIndex root = ExploreShellList->rootIndex();
  for (int row : rows)
    paths << ExploreFiles->filePath(ExploreFiles->index(row, 0, root));
  if (GetImageMode() == vcl::kDiskImageMode)
    AddPathsToListedDIFolder(paths);
  else if (GetImageMode() == vcl::kAudioCDMode)
    AddAudioFiles(paths, true);
  else
    AddPathsToListedFolder(paths);
}

// A name clash is refused outright here. AddOnePath then finds no clash, so the fresh decision is
// never asked.
void TISOMakerForm::Adddirectory1Click() {
  OrvekISONodeTree *folder = ListedFolder;
  if (folder == nullptr)
    return;
  QString chosen;
  if (!AskFolderToAdd(chosen))
    return;
  LeftOutCollector leftOut;
  {
    vcl::WaitCursor wait;
    const QString name = chosen.section('/', -1);
    if (folder->ChildExists(name.toUtf8().constData())) {
      // Folders are never merged or replaced.
      vcl::MessageBox(this, vcl::MessageText(6, "%s has already been existed!").replace("%s", name),
                      vcl::MessageText(2, "ERROR"));
    } else {
      OverwriteDecision none;
      AddOnePath(folder, chosen, none, leftOut);
    }
    RefreshList();
    UpdateCapacityDisplay();
  }
  ReportLeftOut(leftOut);
}

// out is null on failure. Returns the engine's code; on success the tree, list and capacity are
// updated for the new folder.
int TISOMakerForm::AddFolderNode(OrvekISONodeTree *folder, const char *name, OrvekISONodeTree **out) {
  OrvekISONodeTree *created = nullptr;
  const int code = folder->NewFolder(&created, name);
  if (out)
    *out = code == 0 ? created : nullptr;
  if (code != 0)
    return code;
  if (folder->TreeItem)
    MakeTreeItem(static_cast<QTreeWidgetItem *>(folder->TreeItem), created);
  if (folder == ListedFolder)
    RefreshList();
  UpdateCapacityDisplay();
  return 0;
}

void TISOMakerForm::NewFoldButtonClick() {
  if (ListedFolder == nullptr)
    return;
  OrvekISONodeTree *created = nullptr;
  if (AddFolderNode(ListedFolder, nullptr, &created) != 0)
    return;
  // The new folder is the last child: its row's name goes into edit.
  const int last = ISOListModel->rowCount() - 1;
  // Guards against an empty list, where last would be -1.
  if (last >= 0) {
    const QModelIndex index = ISOListModel->index(last, 0);
    ISOListView->setCurrentIndex(index);
    ISOListView->edit(index);
  }
}

// Edits column 0 of the current row, and only when that row is selected.
void TISOMakerForm::ToolButton8Click() {
  const QModelIndex current = ISOListView->currentIndex();
  if (current.isValid() && ISOListView->selectionModel()->isRowSelected(current.row(), {}))
    ISOListView->edit(ISOListModel->index(current.row(), 0));
}

void TISOMakerForm::Rename2Click() {
  QTreeWidgetItem *item = ISOTreeView->currentItem();
  if (item == nullptr || ItemFolder(item) == nullptr)
    return;
  // The flag change raises itemChanged too; the item is marked as being
  // edited only after it, so that signal is not taken for the edit's end.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  editingTreeItem_ = item;
  ISOTreeView->editItem(item);
}

// The edit mark is cleared first. showName sets the text with the tree's signals blocked, so
// setting it does not raise itemChanged again and re-enter this handler.
void TISOMakerForm::ISOTreeViewEdited(QTreeWidgetItem *item, QString text) {
  OrvekISONodeTree *node = ItemFolder(item);
  if (node == nullptr)
    return;
  editingTreeItem_ = nullptr;
  auto showName = [&](const QString &shown) {
    const QSignalBlocker quiet(ISOTreeView);
    item->setText(0, shown);
  };
  // A 16-character name is longer than 15 and is cut to 14 characters; the clash check below sees
  // the cut name.
  if (text.size() > kLongestTreeName)
    text = text.left(kCutTreeName);
  OrvekISONodeTree *parent = node->GetParent();
  const QByteArray name = text.toUtf8();
  if (text.isEmpty()) {
    // A folder without a name cannot be written; the old name stays.
    vcl::MessageBox(this, vcl::MessageText(7, "Name can not be empty!"), vcl::MessageText(2, "ERROR"));
    // The old name is shown again with surrounding blanks trimmed.
    showName(NameOf(node).trimmed());
    return;
  }
  if (parent && parent->ChildExists(name.constData())) {
    vcl::MessageBox(this, vcl::MessageText(6, "%s has already been existed!").replace("%s", text),
                    vcl::MessageText(2, "ERROR"));
    showName(NameOf(node));
    return;
  }
  node->Rename(name.constData());
  // A folder with a parent keeps the name as stored by Rename; the list is redrawn only when it
  // shows that parent's children.
  if (parent) {
    showName(NameOf(node));
    if (parent == ListedFolder)
      ISOListModel->RedrawAll();
  } else {
    // The root's name is the volume label.
    SetVolumeLabel(text);
    showName(text);
  }
  UpdateCapacityDisplay();
}

// Does nothing at the root, which has no parent.
void TISOMakerForm::ISOUpButtonClick() {
  if (ListedFolder && ListedFolder->GetParent())
    SelectFolder(ListedFolder->GetParent());
}

void TISOMakerForm::View3Click() { ISOListViewDblClick(); }

// The flag keeps this handler from running during bulk selection changes and from re-entering
// itself. Only rows that map to a node are counted and summed; an empty selection clears the
// panel.
void TISOMakerForm::ISOListViewChange() {
  if (!ListUpdatesEnabled)
    return;
  const QModelIndexList rows = ISOListView->selectionModel()->selectedRows();
  if (rows.isEmpty() || ListedFolder == nullptr) {
    StatusPanels[1]->clear();
    return;
  }
  ListUpdatesEnabled = false;
  uint64_t total = 0;
  int count = 0;
  for (const QModelIndex &index : rows)
    if (const OrvekISONodeObject *node = ISOListModel->NodeAt(index.row())) {
      total += node->Size;
      ++count;
    }
  ListUpdatesEnabled = true;
  StatusPanels[1]->setText(vcl::MessageText(4, "%d files  %s bytes")
                               .replace("%d", QString::number(count))
                               .replace("%s", FormatThousands(int64_t(total))));
}

// Per-row change handling is held off during selectAll, and then one summary is built for the
// whole selection.
void TISOMakerForm::SelectAll1Click() {
  ListUpdatesEnabled = false;
  ISOListView->selectAll();
  ListUpdatesEnabled = true;
  ISOListViewChange();
}

// Every dragged node is gathered before any copy is made, because copies add rows and tree items.
// A Stop or a failed copy clears move so that sources are not deleted after a partial copy.
void TISOMakerForm::CopyDraggedNodes(OrvekISONodeTree *target, bool move, bool fromList) {
  if (target == nullptr)
    return;
  vcl::WaitCursor wait;
  struct Dragged {
    OrvekISONodeObject *Node;
    int Row;               // list source
    QTreeWidgetItem *Item; // tree source
  };
  std::vector<Dragged> dragged;
  if (fromList) {
    std::vector<int> rows;
    for (const QModelIndex &index : ISOListView->selectionModel()->selectedRows())
      rows.push_back(index.row());
    // Sorted rows make the nodes copy in list order.
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
      if (OrvekISONodeObject *node = ISOListModel->NodeAt(row))
        dragged.push_back({node, row, nullptr});
  } else {
    for (QTreeWidgetItem *item : ISOTreeView->selectedItems())
      if (OrvekISONodeTree *folder = ItemFolder(item))
        dragged.push_back({folder, -1, item});
  }
  // Deselecting a source that was not copied keeps it out of the deletion that ends a move, which
  // removes only what is still selected.
  auto deselect = [&](const Dragged &d) {
    if (d.Item)
      d.Item->setSelected(false);
    else
      ISOListView->selectionModel()->select(ISOListModel->index(d.Row, 0),
                                            QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  };
  OverwriteDecision decision;
  for (const Dragged &d : dragged) {
    const QString name = NameOf(d.Node);
    if (OrvekISONodeObject *clash = target->FindChild(name.toUtf8().constData())) {
      // An item dropped where it already is, or onto a folder that holds
      // it, has nothing to replace: replacing would delete the item itself.
      if (clash == d.Node || (clash->IsFolder() && static_cast<OrvekISONodeTree *>(clash)->Contains(d.Node))) {
        deselect(d);
        continue;
      }
      OrvekISONodeObject *existing = nullptr;
      const OverwriteVerdict verdict = OverwriteCheck(target, name, decision, existing);
      if (verdict == OverwriteVerdict::Stop) {
        move = false;
        break;
      }
      if (verdict == OverwriteVerdict::Skip) {
        deselect(d);
        continue;
      }
      // The replaced node leaves the views before CopyNode puts its copy in place.
      if (existing)
        RemoveNodeFromViews(existing);
    }
    OrvekISONodeObject *copy = nullptr;
    if (const int code = target->CopyNode(d.Node, &copy); code != 0) {
      ShowError(this, code);
      move = false;
      break;
    }
    if (copy && copy->IsFolder() && target->TreeItem) {
      auto *folder = static_cast<OrvekISONodeTree *>(copy);
      AddTreeNodes(MakeTreeItem(static_cast<QTreeWidgetItem *>(target->TreeItem), folder), folder);
    }
  }
  // The move deletes the sources still selected, after all their copies exist in the target.
  if (move) {
    if (fromList)
      DeleteSelectedItems();
    else
      DeleteSelectedFolders();
  }
  RefreshList();
  UpdateCapacityDisplay();
}
