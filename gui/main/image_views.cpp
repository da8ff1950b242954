// The folder tree and the file list of the data image: building the tree,
// showing a folder, filling rows on demand, sorting, opening, renaming and
// deleting.
#include <QCollator>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/text_view_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/list_name_order.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/format_thousands.h"
#include "gui/vcl/type_info.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/ui_script.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// IconIndex 0 means the icon has not been looked up yet, so this separate value marks a file whose
// lookup found no icon; ISOListViewData turns it into picture -1.
constexpr uint32_t kNoPicture = 0xFFFFFFFFu; // icon cache: the row has no picture
// Tree items keep their node pointer as a void pointer in column 0 under this role, and every
// item-to-node lookup here reads it back from there.
constexpr int kNodeRole = Qt::UserRole;

bool IsSystem(const OrvekISONodeObject *node) { return (node->State & NODE_STATE_SYSTEM) != 0; }
bool IsHidden(const OrvekISONodeObject *node) { return (node->Attributes & NODE_ATTR_HIDDEN) != 0; }

// A node with no name buffer gives an empty string instead of passing null to fromUtf8.
QString NodeName(const OrvekISONodeObject *node) {
  return QString::fromUtf8(node->Name.GetData() ? node->Name.GetData() : "");
}

QString NodeDate(const OrvekISONodeObject *node) {
  _bufferPtr<char> text = FormatNodeDate(node);
  return QString::fromUtf8(text.GetData() ? text.GetData() : "");
}

// The list's order by any column but the name: folders before files, then
// the sort column; descending reverses the whole order (folders then come
// last).
int CompareListNodes(const OrvekISONodeObject *a, const OrvekISONodeObject *b, int column, const QCollator &collator) {
  if (a->IsFolder() != b->IsFolder())
    return a->IsFolder() ? -1 : 1;
  // Column 1 compares byte sizes numerically, so 900 comes before 1,000 even though the size text
  // is formatted.
  if (column == 1)
    return a->Size < b->Size ? -1 : a->Size > b->Size ? 1 : 0;
  if (column == 2)
    return collator.compare(QString::fromUtf8(a->TypeName.GetData() ? a->TypeName.GetData() : ""),
                            QString::fromUtf8(b->TypeName.GetData() ? b->TypeName.GetData() : ""));
  if (column == 4)
    return a->StartSector < b->StartSector ? -1 : a->StartSector > b->StartSector ? 1 : 0;
  // Any other column, column 3 among them, compares the formatted date text through the collator,
  // so the order follows that text rather than a time value.
  return collator.compare(NodeDate(a), NodeDate(b));
}

} // namespace

std::pair<int, int> TISOMakerForm::TreePictures(const OrvekISONodeObject *folder) {
  // Traced: system only gives 3 + 0 = 3, hidden only gives 0 + 5 = 5, hidden system gives 3 + (5 -
  // 1) = 7. These match the icon order RebuildImageTree builds, where 5 to 8 are the lightened
  // copies of 0, 1, 3 and 4.
  const int base = (IsSystem(folder) ? 3 : 0) + (IsHidden(folder) ? 5 - (IsSystem(folder) ? 1 : 0) : 0);
  // normal 0/1, system 3/4, hidden 5/6, hidden system 7/8
  return {base, base + 1};
}

// The item is appended under parent, and the node gets a back pointer to it, so both item to node
// and node to item work.
QTreeWidgetItem *TISOMakerForm::MakeTreeItem(QTreeWidgetItem *parent, OrvekISONodeTree *folder) {
  auto *item = new QTreeWidgetItem(parent, {NodeName(folder)});
  item->setData(0, kNodeRole, QVariant::fromValue<void *>(folder));
  SetTreeItemPictures(item, folder);
  folder->TreeItem = item;
  return item;
}

// The Off state shows the first picture, while the On state and the Selected mode show the second
// one.
void TISOMakerForm::SetTreeItemPictures(QTreeWidgetItem *item, const OrvekISONodeObject *folder) {
  const auto [picture, selected] = TreePictures(folder);
  QIcon icon;
  icon.addPixmap(ISOImageList.At(picture).pixmap(kIconSize), QIcon::Normal, QIcon::Off);
  icon.addPixmap(ISOImageList.At(selected).pixmap(kIconSize), QIcon::Normal, QIcon::On);
  icon.addPixmap(ISOImageList.At(selected).pixmap(kIconSize), QIcon::Selected, QIcon::Off);
  item->setIcon(0, icon);
}

// The list lets go of its folder before the tree is cleared, so no row keeps pointing into the old
// image's nodes.
void TISOMakerForm::RebuildImageTree() {
  ISOTreeView->clear();
  ListedFolder = nullptr;
  ISOListModel->SetFolder(nullptr);
  ISOImageList.Clear();
  ISOImageList.Add(FolderIcon);
  ISOImageList.Add(OpenFolderIcon);
  ISOImageList.Add(DiscIcon);
  // Indices 3 and 4 are the overlaid copies of the two folder pictures, and the loop below adds 5
  // to 8 as lightened copies of 0, 1, 3 and 4.
  AddOverlayIcon(ISOImageList, 0, false, ISOImageList);
  AddOverlayIcon(ISOImageList, 1, false, ISOImageList);
  for (int source : {0, 1, 3, 4})
    AddLightenedIcon(ISOImageList, source, false, 50, ISOImageList);
  // With no image or no root the tree stays empty, but the icon list is still rebuilt.
  OrvekISONodeTree *root = ImageControl ? ImageControl->Root : nullptr;
  if (root == nullptr)
    return;
  // The root is made here and not by MakeTreeItem: its caption is trimmed and it always shows the
  // disc icon at index 2, whatever its flags.
  auto *item = new QTreeWidgetItem(ISOTreeView, {NodeName(root).trimmed()});
  item->setData(0, kNodeRole, QVariant::fromValue<void *>(root));
  item->setIcon(0, ISOImageList.At(2));
  root->TreeItem = item;
  AddTreeNodes(item, root);
  ISOTreeView->setCurrentItem(item);
  item->setExpanded(true);
}

// Recurses once for each level of folder nesting; files get no tree item and appear only in the
// list.
void TISOMakerForm::AddTreeNodes(QTreeWidgetItem *item, OrvekISONodeTree *folder) {
  for (OrvekISONodeObject *child : folder->Children)
    if (child->IsFolder()) {
      auto *sub = static_cast<OrvekISONodeTree *>(child);
      AddTreeNodes(MakeTreeItem(item, sub), sub);
    }
}

OrvekISONodeTree *TISOMakerForm::SelectedTreeFolder() const {
  QTreeWidgetItem *item = ISOTreeView->currentItem();
  // Null when no item is current.
  return item ? static_cast<OrvekISONodeTree *>(item->data(0, kNodeRole).value<void *>()) : nullptr;
}

// Does nothing for a null folder or one without a tree item; any other selected folders are
// cleared before this one becomes current.
void TISOMakerForm::SelectFolder(OrvekISONodeTree *folder) {
  if (folder && folder->TreeItem) {
    ISOTreeView->clearSelection();
    ISOTreeView->setCurrentItem(static_cast<QTreeWidgetItem *>(folder->TreeItem));
  }
}

void TISOMakerForm::ISOTreeViewChange() {
  if (OrvekISONodeTree *folder = SelectedTreeFolder())
    ShowFolder(folder);
}

// The count is of the listed folder's direct children only.
void TISOMakerForm::ShowListedFolderTotals() {
  // The disk-image and audio modes show their own totals in this panel.
  if (ListedFolder == nullptr || GetImageMode() != vcl::kDataImageMode)
    return;
  // The %d and %s markers are replaced as text, not through printf formatting.
  StatusPanels[2]->setText(vcl::MessageText(4, "%d files  %s bytes")
                               .replace("%d", QString::number(ListedFolder->Children.GetCount()))
                               .replace("%s", FormatThousands(int64_t(ListedFolder->ChildBytes))));
}

// The list's icon cache is rebuilt for each folder shown, so the cache only ever holds icons for
// the folder that is listed.
void TISOMakerForm::ShowFolder(OrvekISONodeTree *folder) {
  ListedFolder = folder;
  ShowListedFolderTotals();
  // List indices are 0 and 1 for folder pictures, 2 and 3 for their overlays, and 4 to 7 for
  // lightened copies of 0 to 3. ISOListViewData picks from these: system gives 2, hidden gives 4,
  // hidden system gives 6.
  ISOLVImageList.Clear();
  ISOLVImageList.Add(FolderIcon);
  ISOLVImageList.Add(OpenFolderIcon);
  AddOverlayIcon(ISOLVImageList, 0, false, ISOLVImageList);
  AddOverlayIcon(ISOLVImageList, 1, false, ISOLVImageList);
  for (int source = 0; source < 4; ++source)
    AddLightenedIcon(ISOLVImageList, source, false, 50, ISOLVImageList);
  // Old indices would point into the cache that was just cleared, so every child must be looked up
  // again.
  for (OrvekISONodeObject *child : folder->Children)
    child->IconIndex = 0;
  SortColumn = 0;
  SortAscending = true;
  ISOListView->header()->setSortIndicator(0, Qt::AscendingOrder);
  // Sorting runs before the model gets the folder, so the model sees the final order from its
  // first row.
  SortListedFolder();
  ISOListModel->SetFolder(folder);
  StatusPanels[1]->clear();
}

void TISOMakerForm::SortListedFolder() {
  OrvekISONodeTree *folder = ListedFolder;
  // Nothing is sorted with no folder or no children.
  if (folder == nullptr || folder->Children.GetCount() == 0)
    return;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseSensitive);
  const int count = folder->Children.GetCount();
  const int column = SortColumn;
  const bool ascending = SortAscending;
  if (column == 0) {
    // Name order comes from ListNameOrder as a list of old positions. An empty result leaves the
    // children as they are. Otherwise position i takes old entry order[i], so {2, 0, 1} puts the
    // old third entry first.
    const std::vector<int> order = ListNameOrder(*folder, collator, ascending);
    if (order.empty())
      return;
    // The entries are copied first, because writing into Children in place would overwrite entries
    // that still have to be read.
    std::vector<OrvekISONodeObject *> rows(folder->Children.begin(), folder->Children.end());
    for (int i = 0; i < count; ++i)
      folder->Children[i] = rows[size_t(order[size_t(i)])];
    return;
  }
  std::vector<OrvekISONodeObject *> rows(folder->Children.begin(), folder->Children.end());
  const auto before = [&](const OrvekISONodeObject *a, const OrvekISONodeObject *b) {
    const int result = CompareListNodes(a, b, column, collator);
    return ascending ? result < 0 : result > 0;
  };
  // An order that is already right is left untouched; otherwise the stable sort keeps the current
  // order among equal keys.
  if (std::is_sorted(rows.begin(), rows.end(), before))
    return;
  std::stable_sort(rows.begin(), rows.end(), before);
  for (int i = 0; i < count; ++i)
    folder->Children[i] = rows[size_t(i)];
}

void TISOMakerForm::ISOListViewColumnClick(int column) {
  // Clicking the sorted column again flips the direction; another column starts ascending.
  if (column == SortColumn)
    SortAscending = !SortAscending;
  else {
    SortColumn = column;
    SortAscending = true;
  }
  ISOListView->header()->setSortIndicator(SortColumn, SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // With no folder listed or an empty one, only the sort indicator changes; otherwise the sort is
  // handed to the model's Reorder as a closure.
  if (ListedFolder && ListedFolder->Children.GetCount() > 0)
    ISOListModel->Reorder([this] { SortListedFolder(); });
}

bool TISOMakerForm::ISOListViewData(int row, ListRow &out) {
  OrvekISONodeTree *folder = SelectedTreeFolder();
  // Rows are refused when the tree's current folder is not the listed one, and for rows out of
  // range.
  if (folder == nullptr || folder != ListedFolder || row < 0 || row >= folder->Children.GetCount())
    return false;
  OrvekISONodeObject *node = folder->Children[row];
  out.Node = node;
  // With updates off only the node is filled in, so collecting nodes costs no text formatting or
  // icon lookup.
  if (!ListUpdatesEnabled)
    return true;
  out.Caption = NodeName(node);
  if (node->IsFolder()) {
    out.Picture = (IsSystem(node) ? 2 : 0) + (IsHidden(node) ? 4 : 0);
    out.Type = vcl::MessageText(5, "Directory");
  } else {
    // The first lookup caches both TypeName and IconIndex on the node. A new node with a source
    // path is looked up by its disk file, and any other node by its name.
    if (node->IconIndex == 0) {
      QString typeName;
      const char *source = node->SourcePath.GetData();
      QIcon icon = (node->State & NODE_STATE_NEW) && source && source[0]
                       ? GetTypeInfoByPath(QString::fromUtf8(source), typeName)
                       : GetTypeInfoByName(NodeName(node), typeName);
      node->TypeName = MakeText(typeName.toUtf8().constData());
      if (icon.isNull()) {
        node->IconIndex = kNoPicture;
      } else {
        // The icon is appended, and the system overlay and the hidden lightening each append
        // another copy; the node keeps the index of the last copy made.
        int index = ISOLVImageList.Add(icon);
        if (IsSystem(node))
          index = AddOverlayIcon(ISOLVImageList, index, true, ISOLVImageList);
        if (IsHidden(node))
          index = AddLightenedIcon(ISOLVImageList, index, true, 50, ISOLVImageList);
        node->IconIndex = uint32_t(index);
      }
    }
    out.Size = FormatThousands(node->Size);
    out.Type = QString::fromUtf8(node->TypeName.GetData() ? node->TypeName.GetData() : "");
    out.Picture = node->IconIndex == kNoPicture ? -1 : int(node->IconIndex);
  }
  out.Time = NodeDate(node);
  // Only nodes that are not new get a start sector shown; rows for new nodes leave Lba empty.
  if (!(node->State & NODE_STATE_NEW))
    out.Lba = FormatThousands(node->StartSector);
  return true;
}

bool TISOMakerForm::IsDropHighlighted(int row) const {
  // False when no node is highlighted, so an empty row cannot match.
  return highlightedNode_ && ISOListModel->NodeAt(row) == highlightedNode_;
}

OrvekISONodeObject *TISOMakerForm::FirstSelectedListNode() const {
  const QModelIndexList rows = ISOListView->selectionModel()->selectedRows();
  if (rows.isEmpty() || ListedFolder == nullptr)
    return nullptr;
  // The lowest selected row is taken, because selectedRows is not ordered by row. Nothing is
  // returned when no row is selected or no folder is listed.
  int first = rows.front().row();
  for (const QModelIndex &index : rows)
    first = std::min(first, index.row());
  return ISOListModel->NodeAt(first);
}

void TISOMakerForm::ISOListViewDblClick() {
  OrvekISONodeObject *node = FirstSelectedListNode();
  if (node == nullptr)
    return;
  // A folder is opened by selecting it in the tree; a file is extracted and viewed.
  if (node->IsFolder()) {
    SelectFolder(static_cast<OrvekISONodeTree *>(node));
    return;
  }
  const QString path = ExtractToTempFolder(node);
  // An empty path means extraction was refused or failed, and nothing is opened then.
  if (!path.isEmpty())
    ViewDocument(this, path);
}

QString TISOMakerForm::ExtractToTempFolder(OrvekISONodeObject *node) {
  const char *temp = TempFolder.GetData();
  // Folders, a null node and a missing or empty temp folder all give an empty path.
  if (node == nullptr || node->IsFolder() || temp == nullptr || temp[0] == 0)
    return {};
  // The node is written into the temp folder under its own name; a name
  // that is not one plain file name there is not extracted.
  const QString name = NodeName(node);
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/'))
    return {};
  int result = 0;
  {
    vcl::WaitCursor wait;
    // The image's last error is cleared first, so the message below carries only this extraction's
    // reason.
    if (node->Image)
      node->Image->LastErrorText.clear();
    result = node->ExtractToDisk(temp, 1, nullptr, 0);
  }
  // A file that cannot be read whole (a disc's unreadable sector) is named,
  // as Extract names it, rather than nothing happening at all.
  if (result != 0) {
    vcl::MessageBox(this, EngineFailureText(uint32_t(result), node->Image ? node->Image->LastErrorText : std::string()),
                    vcl::MessageText(2, "ERROR"));
    return {};
  }
  // The returned path joins the temp folder and the node's name with a slash.
  return QString::fromUtf8(temp) + "/" + name;
}

bool TISOMakerForm::ISOListViewKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Returning true marks the key as taken; Delete, F2 and Ctrl+A are all taken, even when F2 finds
  // no current row.
  if (key == Qt::Key_Delete) {
    DeleteSelectedItems();
    return true;
  }
  if (key == Qt::Key_F2) {
    const QModelIndex current = ISOListView->currentIndex();
    // F2 always edits column 0 of the current row.
    if (current.isValid())
      ISOListView->edit(ISOListModel->index(current.row(), 0));
    return true;
  }
  if (key == Qt::Key_A && (modifiers & Qt::ControlModifier)) {
    SelectAll1Click();
    return true;
  }
  return false;
}

bool TISOMakerForm::ISOListViewEditing(int row) const {
  const OrvekISONodeObject *node = ISOListModel->NodeAt(row);
  // System nodes and rows without a node cannot be renamed.
  return node && !IsSystem(node);
}

bool TISOMakerForm::ISOListViewEdited(int row, const QString &text) {
  OrvekISONodeObject *node = ISOListModel->NodeAt(row);
  if (node == nullptr || ListedFolder == nullptr)
    return false;
  // A refused name returns false after its message; an empty name and a name ChildExists finds in
  // the listed folder are both refused.
  if (text.isEmpty()) {
    vcl::MessageBox(this, vcl::MessageText(7, "Name can not be empty!"), vcl::MessageText(2, "ERROR"));
    return false;
  }
  const QByteArray name = text.toUtf8();
  if (ListedFolder->ChildExists(name.constData())) {
    vcl::MessageBox(this, vcl::MessageText(6, "%s has already been existed!").replace("%s", text),
                    vcl::MessageText(2, "ERROR"));
    return false;
  }
  node->Rename(name.constData());
  // A renamed folder also gets its tree caption updated through its back pointer.
  if (node->IsFolder())
    if (auto *item = static_cast<QTreeWidgetItem *>(static_cast<OrvekISONodeTree *>(node)->TreeItem))
      item->setText(0, NodeName(node));
  return true;
}

void TISOMakerForm::RemoveNodeFromViews(OrvekISONodeObject *node) {
  // The removal is announced first, while the node is still in its parent.
  NotifyNodeRemoved(node);
  OrvekISONodeTree *parent = node->GetParent();
  // A node without a parent is only announced and stays where it is.
  if (parent == nullptr)
    return;
  if (!node->IsFolder()) {
    parent->RemoveChild(node);
    return;
  }
  // The tree item is read before removal, because it is reached through the node.
  auto *folder = static_cast<OrvekISONodeTree *>(node);
  auto *item = static_cast<QTreeWidgetItem *>(folder->TreeItem);
  // This also holds when the listed folder is the removed folder itself or lies anywhere inside
  // it.
  const bool listedGoes = ListedFolder && folder->Contains(ListedFolder);
  if (listedGoes) {
    // The list lets go of a folder that is going away.
    ListedFolder = nullptr;
    ISOListModel->SetFolder(nullptr);
  }
  // The tree item is deleted only when RemoveChild returns 0.
  if (parent->RemoveChild(node) == 0)
    delete item;
  if (listedGoes) {
    // Deleting the item moved the tree's current item to a sibling without
    // selecting it; the parent is shown instead, so what is added next goes
    // where the user sees it.
    SelectFolder(parent);
    // SelectFolder may already have listed the parent, so ShowFolder runs only when it has not.
    if (ListedFolder != parent)
      ShowFolder(parent);
  }
}

// All nodes are removed before the selection and rows are reset, so the model is reset once for
// the whole batch.
void TISOMakerForm::RemoveCollected(const std::vector<OrvekISONodeObject *> &nodes) {
  for (OrvekISONodeObject *node : nodes)
    RemoveNodeFromViews(node);
  ISOListView->clearSelection();
  ISOListModel->ResetRows();
  UpdateCapacityDisplay();
}

void TISOMakerForm::DeleteSelectedItems() {
  const QModelIndexList rows = ISOListView->selectionModel()->selectedRows();
  if (rows.isEmpty() || ListedFolder == nullptr)
    return;
  vcl::WaitCursor wait;
  std::vector<int> order;
  // The rows are sorted ascending so the nodes are collected in list order, and all are collected
  // before any is removed, since removal changes the rows.
  for (const QModelIndex &index : rows)
    order.push_back(index.row());
  std::sort(order.begin(), order.end());
  std::vector<OrvekISONodeObject *> nodes;
  // Updates are off while collecting, so any row data asked for in that time returns only the
  // node.
  ListUpdatesEnabled = false;
  for (int row : order)
    if (OrvekISONodeObject *node = ISOListModel->NodeAt(row); node && !IsSystem(node))
      nodes.push_back(node);
  ListUpdatesEnabled = true;
  RemoveCollected(nodes);
}

void TISOMakerForm::DeleteSelectedFolders() {
  const QList<QTreeWidgetItem *> items = ISOTreeView->selectedItems();
  if (items.isEmpty())
    return;
  vcl::WaitCursor wait;
  std::vector<OrvekISONodeObject *> nodes;
  for (QTreeWidgetItem *item : items) {
    auto *folder = static_cast<OrvekISONodeTree *>(item->data(0, kNodeRole).value<void *>());
    // The root, which has no parent, and system folders are never deleted.
    if (folder && folder->GetParent() && !IsSystem(folder))
      nodes.push_back(folder);
  }
  // A folder inside another selected one goes with its parent.
  std::vector<OrvekISONodeObject *> outermost;
  // Selecting A and A/B removes only A; B goes with it. The check compares every pair, so its cost
  // grows with the square of the selection.
  for (OrvekISONodeObject *node : nodes)
    if (std::none_of(nodes.begin(), nodes.end(), [node](OrvekISONodeObject *other) {
          return other != node && static_cast<OrvekISONodeTree *>(other)->Contains(node);
        }))
      outermost.push_back(node);
  RemoveCollected(outermost);
  // When the listed folder was removed, whatever tree item is current now is shown.
  if (ListedFolder == nullptr)
    ISOTreeViewChange();
}
