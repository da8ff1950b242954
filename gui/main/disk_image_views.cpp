/*
 * Connects the disk-image objects to their Qt views. Tree nodes and folder objects point at each
 * other: the node through its Qt::UserRole data, the object through TreeNode. DiskListModel's row
 * i is child i of folder_, and each row's cells and picture are asked of the main window's
 * DIListViewData when drawn. The tree and list widgets pass drags, drops, keys and typed searches
 * to the main window's handlers.
 */
#include "gui/main/disk_image_views.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/image_view_widgets.h"

OrvekDIObject *DITreeItemObject(const QTreeWidgetItem *item) {
  // Reads the pointer that RebuildDITree and MakeDITreeItem store under the same role; a null item
  // gives null.
  return item ? static_cast<OrvekDIObject *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

QTreeWidgetItem *DITreeItemOf(const OrvekDIObject *object) {
  // The pointer stored in TreeNode when the node was made.
  return reinterpret_cast<QTreeWidgetItem *>(object->TreeNode);
}

QString DIObjectName(const OrvekDIObject *object) {
  return QString::fromUtf8(object->LongName.GetData() ? object->LongName.GetData() : "");
}

DiskListModel::DiskListModel(TISOMakerForm *form)
    : OwnerDataModel(form, {"Name", "Size", "Type", "Time"}, SizeColumn), form_(form) {}

void DiskListModel::SetFolder(OrvekDIObject *folder) {
  // A full reset makes views drop all rows and indexes; its modelReset also refreshes the main
  // window's file total.
  beginResetModel();
  folder_ = folder;
  endResetModel();
}

OrvekDIObject *DiskListModel::ObjectAt(int row) const {
  if (folder_ == nullptr || row < 0 || row >= folder_->Children.GetCount())
    return nullptr;
  return folder_->Children[row];
}

int DiskListModel::rowCount(const QModelIndex &parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() || folder_ == nullptr ? 0 : folder_->Children.GetCount();
}

bool DiskListModel::FillRow(int row, QStringList &cells, int &picture) const {
  DIListRow filled;
  if (!form_->DIListViewData(row, filled))
    return false;
  // Cell order must match the headers: Name, Size, Type, Time.
  cells = {filled.Caption, filled.Size, filled.Type, filled.Time};
  picture = filled.Picture;
  return true;
}

const ImageList &DiskListModel::Pictures() const { return form_->DILVImageList; }

bool DiskListModel::IsHighlighted(int row) const {
  // Marks the row whose object is the current drop target, if any.
  return form_->DIDropHighlight != nullptr && ObjectAt(row) == form_->DIDropHighlight;
}

bool DiskListModel::CanRename(int row) const { return form_->DIListViewEditing(row); }

bool DiskListModel::Rename(int row, const QString &text) { return form_->DIListViewEdited(row, text); }

DiskTreeWidget::DiskTreeWidget(TISOMakerForm *form) : form_(form) {
  setAcceptDrops(true);
  setDragEnabled(true);
  setDropIndicatorShown(false);
  OnEnter = [form](const QMimeData *data) { return form->DITreeDragEnter(data); };
  OnOver = [form](const QPoint &point) { return form->DITreeDragOver(point); };
  OnLeave = [form] { form->DITreeDragLeave(); };
  OnDrop = [form](const QMimeData *data, const QPoint &point) { return form->DITreeDrop(data, point); };
  setHeaderHidden(true);
  setIndentation(19);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void DiskTreeWidget::keyPressEvent(QKeyEvent *event) {
  // Delete in the tree removes folders only when the list is not editing a name, and the key is
  // taken either way.
  if (!IsEditing() && event->key() == Qt::Key_Delete) {
    if (!form_->DIListView->IsEditing())
      form_->DeleteSelectedDIFolders();
    return;
  }
  if (!IsEditing() && event->key() == Qt::Key_F2) {
    form_->DITreeRenameItemClick();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void DiskTreeWidget::mousePressEvent(QMouseEvent *event) {
  // The press position is kept before the base handling, for a drag that may start from it.
  form_->TreeMousePos = event->position().toPoint();
  QTreeWidget::mousePressEvent(event);
}

// Qt's own drag is replaced by the main window's handler.
void DiskTreeWidget::startDrag(Qt::DropActions) { form_->DITreeViewMouseMove(); }

DiskListView::DiskListView(TISOMakerForm *form) : form_(form) {
  setAcceptDrops(true);
  setDragEnabled(true);
  setDropIndicatorShown(false);
  SetUpFileList(this);
  OnEnter = [form](const QMimeData *data) { return form->DIListDragEnter(data); };
  OnOver = [form](const QPoint &point) { return form->DIListDragOver(point); };
  OnLeave = [form] { form->DIListDragLeave(); };
  OnDrop = [form](const QMimeData *data, const QPoint &point) { return form->DIListDrop(data, point); };
}

void DiskListView::startDrag(Qt::DropActions) { form_->DIListViewMouseMove(); }

void DiskListView::keyPressEvent(QKeyEvent *event) {
  if (!IsEditing() && form_->DIListViewKeyDown(event->key(), event->modifiers()))
    return;
  QTreeView::keyPressEvent(event);
}

void DiskListView::keyboardSearch(const QString &search) {
  if (search.isEmpty())
    return;
  // Letters typed in quick succession make one search text; after a pause
  // a new one starts, from the row after the current one.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Example: typing b then r within the interval searches "br" from the current row, so a row
  // already matched can stay current; after a pause, "b" searches from the row after the current
  // one, wrapping, or from row 0 when none is current.
  const bool continuing = now - lastKey_ <= QApplication::keyboardInputInterval();
  lastKey_ = now;
  typed_ = continuing ? typed_ + search : search;
  const int current = currentIndex().isValid() ? currentIndex().row() : -1;
  const int start = continuing ? std::max(current, 0) : current + 1;
  const int row = form_->DIListViewDataFind(typed_, start, true);
  if (row < 0)
    return;
  const QModelIndex found = model()->index(row, 0);
  setCurrentIndex(found);
  scrollTo(found);
}
