// Dragging items out of the image tree and list: the drag carries a data
// object that extracts the items only when a drop asks for them, through
// the extraction progress dialog.
#include <QItemSelectionModel>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/extract_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"

namespace {

constexpr int kNodeRole = Qt::UserRole;

OrvekISONodeTree *ItemFolderNode(const QTreeWidgetItem *item) {
  return item ? static_cast<OrvekISONodeTree *>(item->data(0, kNodeRole).value<void *>()) : nullptr;
}

// Runs one drag of data from view until the drag loop returns.
void RunDrag(TISOMakerForm *form, QWidget *view, CImpIDataObject *data) {
  form->DraggedData = data;
  form->DropSource->RunDrag(view, data);
  form->DraggedData = nullptr;
}

} // namespace

void TISOMakerForm::ISOTreeViewMouseMove() {
  if (DraggedData || DropSource == nullptr || ListedFolder == nullptr)
    return;
  const QList<QTreeWidgetItem *> selected = ISOTreeView->selectedItems();
  QTreeWidgetItem *under = ISOTreeView->itemAt(TreeMousePos);
  if (selected.isEmpty() || under == nullptr || !under->isSelected())
    return;
  // The root is the whole image: it is not dragged.
  QTreeWidgetItem *root = ISOTreeView->topLevelItem(0);
  if (root && root->isSelected())
    return;
  RunDrag(this, ISOTreeView, new CImpIDataObject(this, ListedFolder->Parent, false));
}

void TISOMakerForm::ISOListViewMouseMove() {
  if (DraggedData || DropSource == nullptr || ListedFolder == nullptr)
    return;
  if (!ISOListView->selectionModel()->hasSelection())
    return;
  RunDrag(this, ISOListView, new CImpIDataObject(this, ListedFolder, true));
}

QString TISOMakerForm::ExtractDraggedItems(const char *folder, QStringList &names, bool fromList,
                                           bool askBeforeReplacing) {
  names.clear();
  _Array<OrvekISONodeObject *> nodes{512};
  if (fromList) {
    if (ListedFolder == nullptr)
      return {};
    QModelIndexList rows = ISOListView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &row : rows)
      if (row.row() < ListedFolder->Children.GetCount())
        nodes.Add(ListedFolder->Children[row.row()]);
  } else {
    for (QTreeWidgetItem *item : ISOTreeView->selectedItems()) {
      OrvekISONodeTree *node = ItemFolderNode(item);
      // The root would spill the whole image into the folder under no name.
      if (node && node->Parent)
        nodes.Add(node);
    }
  }
  if (nodes.GetCount() == 0)
    return {};
  for (int i = 0; i < nodes.GetCount(); ++i)
    names << QString::fromUtf8(nodes[i]->Name.GetData() ? nodes[i]->Name.GetData() : "");
  uint8_t overwrite = 1;
  if (askBeforeReplacing && !KeepDropItemsAgreedTo(folder, nodes, overwrite))
    return {};
  return ExtractNodesSaying(this, QString::fromUtf8(folder), overwrite, nodes);
}
