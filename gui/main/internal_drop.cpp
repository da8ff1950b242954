// The window's own drags dropped onto its image views (and those of its
// search windows): the dragged items are moved (or, with Ctrl, copied) into
// the folder under the pointer, never into the folder they come from or
// into one of the dragged folders.
#include <QItemSelectionModel>
#include <QTreeView>
#include <QTreeWidget>

#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "gui/main/image_view_widgets.h"

namespace {

constexpr int kNodeRole = Qt::UserRole;

OrvekISONodeTree *ItemFolderNode(const QTreeWidgetItem *item) {
  return item ? static_cast<OrvekISONodeTree *>(item->data(0, kNodeRole).value<void *>()) : nullptr;
}

// The window's own drag moves its items unless Ctrl asks for a copy.
bool DropIsMove() { return !(DropKeyState & Qt::ControlModifier); }

} // namespace

bool TISOMakerForm::CheckDropFolder(OrvekISONodeTree *target) const {
  const CImpIDataObject *drag = DraggedData;
  if (drag == nullptr || drag->SourceFolder == nullptr)
    return true;
  if (target == nullptr || target == drag->SourceFolder)
    return false;
  // The child of the source folder on the way up from the target, if any.
  OrvekISONodeTree *child = target;
  while (child->Parent && child->Parent != drag->SourceFolder)
    child = child->Parent;
  if (child->Parent == nullptr)
    return true;
  if (drag->SourceIsList) {
    for (const QModelIndex &row : ISOListView->selectionModel()->selectedRows())
      if (ISOListModel->NodeAt(row.row()) == child)
        return false;
    return true;
  }
  auto *item = static_cast<QTreeWidgetItem *>(child->TreeItem);
  return !(item && item->isSelected());
}

bool TISOMakerForm::OwnListDragOver(const QPoint &viewportPoint) {
  OrvekISONodeTree *folder = FolderRowAt(viewportPoint);
  if (folder == nullptr)
    return false; // the items' own folder: nowhere to go
  if (DraggedData->FromSearch)
    return true;
  if (DraggedData->SourceIsList)
    return !ISOListView->selectionModel()->isRowSelected(ISOListView->indexAt(viewportPoint).row(), QModelIndex());
  return CheckDropFolder(folder);
}

bool TISOMakerForm::OwnListDrop(const QPoint &viewportPoint) {
  if (!OwnListDragOver(viewportPoint))
    return false;
  DropOwnDrag(FolderRowAt(viewportPoint));
  return true;
}

bool TISOMakerForm::OwnTreeDragOver(const QPoint &viewportPoint) {
  return CheckDropFolder(ItemFolderNode(ISOTreeView->itemAt(viewportPoint)));
}

bool TISOMakerForm::OwnTreeDrop(const QPoint &viewportPoint) {
  OrvekISONodeTree *target = ItemFolderNode(ISOTreeView->itemAt(viewportPoint));
  if (target == nullptr || !CheckDropFolder(target))
    return false;
  DropOwnDrag(target);
  return true;
}

void TISOMakerForm::DropOwnDrag(OrvekISONodeTree *target) {
  // Search results are copied or moved by their window, which knows its rows.
  if (DraggedData->FromSearch)
    TISOMakerSearch::DropSearchResults(DraggedData->SearchForm.data(), target, DropIsMove());
  else
    CopyDraggedNodes(target, DropIsMove(), DraggedData->SourceIsList != 0);
}
