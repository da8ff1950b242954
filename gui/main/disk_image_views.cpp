#include "gui/main/disk_image_views.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "gui/main/Torvekisoform.h"

DiskListModel::DiskListModel(TISOMakerForm *form) : QAbstractTableModel(form), form_(form) {}

void DiskListModel::SetFolder(OrvekDIObject *folder) {
  beginResetModel();
  folder_ = folder;
  endResetModel();
}

void DiskListModel::ResetRows() {
  beginResetModel();
  endResetModel();
}

void DiskListModel::RedrawAll() {
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

OrvekDIObject *DiskListModel::ObjectAt(int row) const {
  if (folder_ == nullptr || row < 0 || row >= folder_->Children.GetCount())
    return nullptr;
  return folder_->Children[row];
}

int DiskListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() || folder_ == nullptr ? 0 : folder_->Children.GetCount();
}

int DiskListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant DiskListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  if (role == Qt::TextAlignmentRole)
    return index.column() == SizeColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::DecorationRole)
    return {};
  DIListRow row;
  if (!form_->DIListViewData(index.row(), row))
    return {};
  if (role == Qt::DecorationRole)
    return index.column() == NameColumn ? QVariant(form_->DILVImageList.At(row.Picture)) : QVariant();
  switch (index.column()) {
  case NameColumn: return row.Caption;
  case SizeColumn: return row.Size;
  case TypeColumn: return row.Type;
  case TimeColumn: return row.Time;
  }
  return {};
}

bool DiskListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::EditRole || index.column() != NameColumn)
    return false;
  const bool renamed = form_->DIListViewEdited(index.row(), value.toString());
  emit dataChanged(index, index);
  return renamed;
}

Qt::ItemFlags DiskListModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == NameColumn && form_->DIListViewEditing(index.row()))
    flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant DiskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
    return {};
  if (role == Qt::DisplayRole)
    return captions_[section];
  if (role == Qt::TextAlignmentRole)
    return section == SizeColumn ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

bool DiskListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
      (role != Qt::DisplayRole && role != Qt::EditRole))
    return false;
  captions_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

DiskTreeWidget::DiskTreeWidget(TISOMakerForm *form) : form_(form) {
  setHeaderHidden(true);
  setIndentation(19);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void DiskTreeWidget::keyPressEvent(QKeyEvent *event) {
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

DiskListView::DiskListView(TISOMakerForm *form) : form_(form) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setAllColumnsShowFocus(true);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  header()->setStretchLastSection(false);
}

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
