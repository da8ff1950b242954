// Drag and drop of the disk image: its objects dragged out of the list and
// the tree (extracted only when the drop asks for them), moved between its
// folders by the window's own drags, and files from outside dropped onto
// its folders with the overwrite query.
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "authoring/diskimage/Torvekfatimage.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/disk_image_extract.h"
#include "gui/main/drag_data.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/wait_cursor.h"

namespace {

// True when object is folder or lies somewhere below it.
bool IsInside(const OrvekDIObject *object, const OrvekDIObject *folder) {
  for (const OrvekDIObject *at = object; at; at = at->Parent)
    if (at == folder)
      return true;
  return false;
}

void ShowError(QWidget *owner, int code) {
  vcl::MessageBox(owner, GetErrorMessage(uint32_t(code)), vcl::MessageText(2, "ERROR"));
}

// One dragged object with the place that shows it: its list row, or its
// tree node.
struct DraggedObject {
  OrvekDIObject *Object;
  int Row;
  QTreeWidgetItem *Node;
};

} // namespace

void TISOMakerForm::DIListViewMouseMove() {
  if (DIDraggedData || DropSource == nullptr || ListedDIFolder == nullptr)
    return;
  if (!DIListView->selectionModel()->hasSelection())
    return;
  auto *data = new CImpDIDataObject(this, ListedDIFolder, true);
  DIDraggedData = data;
  DropSource->RunDrag(DIListView, data);
  DIDraggedData = nullptr;
}

void TISOMakerForm::DITreeViewMouseMove() {
  if (DIDraggedData || DropSource == nullptr || ListedDIFolder == nullptr)
    return;
  const QList<QTreeWidgetItem *> selected = DITreeView->selectedItems();
  QTreeWidgetItem *under = DITreeView->itemAt(TreeMousePos);
  if (selected.isEmpty() || under == nullptr || !under->isSelected())
    return;
  // The root is the whole floppy: it is not dragged.
  QTreeWidgetItem *root = DITreeView->topLevelItem(0);
  if (root && root->isSelected())
    return;
  auto *data = new CImpDIDataObject(this, ListedDIFolder->Parent, false);
  DIDraggedData = data;
  DropSource->RunDrag(DITreeView, data);
  DIDraggedData = nullptr;
}

QString TISOMakerForm::ExtractDraggedDIItems(const char *folder, QStringList &names, bool fromList,
                                             bool askBeforeReplacing) {
  names.clear();
  _Array<OrvekDIObject *> objects{512};
  if (fromList) {
    if (ListedDIFolder == nullptr)
      return {};
    QModelIndexList rows = DIListView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &row : rows)
      if (OrvekDIObject *object = DIListModel->ObjectAt(row.row()))
        objects.Add(object);
  } else {
    for (QTreeWidgetItem *item : DITreeView->selectedItems())
      // The root would spill the whole floppy into the folder under no name.
      if (OrvekDIObject *object = DITreeItemObject(item); object && object->Parent)
        objects.Add(object);
  }
  if (objects.GetCount() == 0)
    return {};
  for (int i = 0; i < objects.GetCount(); ++i)
    names << DIObjectName(objects[i]);
  uint8_t overwrite = 1;
  if (askBeforeReplacing && !KeepDropItemsAgreedTo(folder, objects, overwrite))
    return {};
  // Said after the drop with its cause (the name refused, the read that
  // failed), as the Extract command says it.
  return ExtractDIObjectsSaying(this, folder, overwrite, objects);
}

bool TISOMakerForm::CheckDIDropFolder(OrvekDIObject *folder) const {
  if (folder == nullptr || !folder->IsFolder())
    return false;
  const CImpDIDataObject *drag = DIDraggedData;
  if (drag == nullptr || drag->SourceFolder == nullptr)
    return true;
  if (folder == drag->SourceFolder)
    return false;
  // The child of the source folder on the way up from the target, if any.
  OrvekDIObject *child = folder;
  while (child->Parent && child->Parent != drag->SourceFolder)
    child = child->Parent;
  if (child->Parent == nullptr)
    return true;
  if (drag->SourceIsList) {
    for (const QModelIndex &row : DIListView->selectionModel()->selectedRows())
      if (DIListModel->ObjectAt(row.row()) == child)
        return false;
    return true;
  }
  QTreeWidgetItem *item = DITreeItemOf(child);
  return !(item && item->isSelected());
}

void TISOMakerForm::MoveDraggedDIItems(OrvekDIObject *target, bool move) {
  if (!move || target == nullptr || DIDraggedData == nullptr)
    return;
  vcl::WaitCursor wait;
  const bool fromList = DIDraggedData->SourceIsList != 0;
  std::vector<DraggedObject> items;
  if (fromList) {
    QModelIndexList rows = DIListView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &row : rows)
      if (OrvekDIObject *object = DIListModel->ObjectAt(row.row()))
        items.push_back({object, row.row(), nullptr});
  } else {
    for (QTreeWidgetItem *node : DITreeView->selectedItems())
      if (OrvekDIObject *object = DITreeItemObject(node); object && object->Parent)
        items.push_back({object, -1, node});
  }
  // What cannot move stays where it is: an object already in the target,
  // the target itself or a folder that holds it, and an object inside
  // another dragged folder (it goes along with that one).
  std::vector<DraggedObject> moving;
  for (const DraggedObject &item : items) {
    if (item.Object->Parent == target || IsInside(target, item.Object))
      continue;
    const bool insideAnother = std::any_of(items.begin(), items.end(), [&](const DraggedObject &other) {
      return other.Object != item.Object && IsInside(item.Object, other.Object);
    });
    if (!insideAnother)
      moving.push_back(item);
  }
  auto deselect = [this](const DraggedObject &item) {
    if (item.Node)
      item.Node->setSelected(false);
    else
      DIListView->selectionModel()->select(DIListModel->index(item.Row, 0),
                                           QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  };
  OverwriteDecision decision;
  for (const DraggedObject &item : moving) {
    OrvekDIObject *object = item.Object;
    const QString name = DIObjectName(object);
    if (OrvekDIObject *existing = target->FindChild(name.toUtf8().constData())) {
      const OverwriteVerdict verdict = AskOverwrite(name, decision);
      if (verdict == OverwriteVerdict::Stop)
        break;
      if (verdict == OverwriteVerdict::Skip) {
        deselect(item);
        continue;
      }
      // Only what is not being moved is replaced; deleting it would take
      // the dragged objects with it.
      const bool holdsDragged = std::any_of(
          moving.begin(), moving.end(), [&](const DraggedObject &other) { return IsInside(other.Object, existing); });
      if (holdsDragged) {
        vcl::MessageBox(this, vcl::MessageText(6, "%s has already been existed!").replace("%s", name),
                        vcl::MessageText(2, "ERROR"));
        deselect(item);
        continue;
      }
      DeleteDIObject(existing);
    }
    QTreeWidgetItem *oldNode = object->IsFolder() ? DITreeItemOf(object) : nullptr;
    if (const int code = target->FolderOperation(4, object, nullptr); code != 0) {
      ShowError(this, code);
      break;
    }
    if (oldNode) {
      // The folder's tree node moves under the target's, with its sub-folders.
      const bool wasCurrent = DITreeView->currentItem() == oldNode;
      QTreeWidgetItem *parent = DITreeItemOf(target);
      QTreeWidgetItem *node = parent ? MakeDITreeItem(parent, object) : nullptr;
      if (node)
        AddDITreeNodes(node, object);
      delete oldNode;
      if (node && wasCurrent)
        DITreeView->setCurrentItem(node);
    }
  }
  DIListView->clearSelection();
  DIListModel->ResetRows();
  DIListViewChange();
  UpdateCapacityDisplay();
}

namespace {

// The folder row under a point of the disk-image list; null for a file row
// or none.
OrvekDIObject *DIFolderRowAt(TISOMakerForm *form, const QPoint &viewportPoint) {
  const QModelIndex index = form->DIListView->indexAt(viewportPoint);
  OrvekDIObject *object = index.isValid() ? form->DIListModel->ObjectAt(index.row()) : nullptr;
  return object && object->IsFolder() ? object : nullptr;
}

} // namespace

bool TISOMakerForm::DIListDragOver(const QPoint &viewportPoint) {
  OrvekDIObject *folder = DIFolderRowAt(this, viewportPoint);
  if (folder != DIDropHighlight) {
    DIDropHighlight = folder;
    DIListModel->RedrawAll();
  }
  const QModelIndex index = DIListView->indexAt(viewportPoint);
  if (index.isValid())
    DIListView->scrollTo(index);
  if (DIDraggedData == nullptr)
    return folder != nullptr || ListedDIFolder != nullptr;
  // The window's own drag goes into another folder row, never the one the
  // objects are listed in.
  if (folder == nullptr)
    return false;
  if (DIDraggedData->SourceIsList)
    return !DIListView->selectionModel()->isRowSelected(index.row(), QModelIndex());
  return CheckDIDropFolder(folder);
}

void TISOMakerForm::DIListDragLeave() {
  if (DIDropHighlight == nullptr)
    return;
  DIDropHighlight = nullptr;
  DIListModel->RedrawAll();
}

bool TISOMakerForm::DIListDrop(const QMimeData *data, const QPoint &viewportPoint) {
  DIListDragLeave();
  if (DIDraggedData) {
    if (!DIListDragOver(viewportPoint))
      return false;
    DIListDragLeave();
    MoveDraggedDIItems(DIFolderRowAt(this, viewportPoint), true);
    return true;
  }
  OrvekDIObject *target = DIFolderRowAt(this, viewportPoint);
  if (target == nullptr)
    target = ListedDIFolder;
  if (target == nullptr)
    return false;
  AddDroppedToDIFolder(target, data);
  return true;
}

bool TISOMakerForm::DITreeDragOver(const QPoint &viewportPoint) {
  QTreeWidgetItem *item = DITreeView->itemAt(viewportPoint);
  OrvekDIObject *folder = DITreeItemObject(item);
  if (folder == nullptr)
    return false;
  // Over the top visible node the one above comes into view, so a drag can scroll up.
  QTreeWidgetItem *above = DITreeView->itemAbove(item);
  DITreeView->scrollToItem(above && DITreeView->visualItemRect(item).top() <= 0 ? above : item);
  return DIDraggedData ? CheckDIDropFolder(folder) : true;
}

bool TISOMakerForm::DITreeDrop(const QMimeData *data, const QPoint &viewportPoint) {
  OrvekDIObject *target = DITreeItemObject(DITreeView->itemAt(viewportPoint));
  if (target == nullptr)
    return false;
  if (DIDraggedData) {
    if (!CheckDIDropFolder(target))
      return false;
    MoveDraggedDIItems(target, true);
    return true;
  }
  AddDroppedToDIFolder(target, data);
  return true;
}

void TISOMakerForm::AddDroppedToDIFolder(OrvekDIObject *target, const QMimeData *data) {
  // The paths first: they say whether the first one is a folder.
  bool firstIsFolder = false;
  QStringList paths = DroppedPaths(data, firstIsFolder);
  if (paths.isEmpty())
    return;
  vcl::WaitCursor wait;
  TakeOverDropFolder(paths, firstIsFolder);
  AddPathsToDIFolder(target, paths);
}
