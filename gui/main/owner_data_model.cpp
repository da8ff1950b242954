/*
 * Implements a table model whose cells the subclass produces on demand through FillRow, RowObject,
 * CanRename and Rename, adding header captions, a right-aligned size column, reorders that keep
 * the selection and a hold state. While rows are held, data returns nothing and flags add nothing;
 * ReleaseRows then resets or redraws, depending on whether the row count changed.
 */
#include "gui/main/owner_data_model.h"

#include <QPalette>
#include <unordered_map>
#include <vector>

#include "gui/vcl/image_list.h"

OwnerDataModel::OwnerDataModel(QObject *parent, QStringList captions, int sizeColumn)
    : QAbstractTableModel(parent), captions_(std::move(captions)), sizeColumn_(sizeColumn) {}

void OwnerDataModel::ResetRows() {
  beginResetModel();
  endResetModel();
}

void OwnerDataModel::RedrawAll() {
  // An empty model emits nothing, since index(0, 0) would be invalid.
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Persistent indexes such as the view's selection and current row are remembered by the object
// each row shows before reorder runs, then moved to that object's new row; an object that is gone
// gets an invalid index. With duplicate objects, emplace keeps the first row found.
void OwnerDataModel::Reorder(const std::function<void()> &reorder) {
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  std::vector<const void *> objects;
  objects.reserve(size_t(before.size()));
  for (const QModelIndex &index : before)
    objects.push_back(RowObject(index.row()));
  reorder();
  std::unordered_map<const void *, int> rowOf;
  for (int row = 0; row < rowCount(); ++row)
    rowOf.emplace(RowObject(row), row);
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    const auto found = rowOf.find(objects[size_t(i)]);
    after.push_back(found == rowOf.end() ? QModelIndex() : index(found->second, before[i].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

void OwnerDataModel::HoldRows() { heldRows_ = rowCount(); }

void OwnerDataModel::ReleaseRows() {
  const int held = heldRows_;
  heldRows_ = -1;
  // With 10 rows held and 12 now the model is reset; with the same count a redraw is enough.
  if (rowCount() != held)
    ResetRows();
  else
    RedrawAll();
}

int OwnerDataModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(captions_.size());
}

QVariant OwnerDataModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || RowsHeld())
    return {};
  if (role == Qt::TextAlignmentRole)
    return index.column() == sizeColumn_ ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
  if (role == Qt::BackgroundRole)
    return IsHighlighted(index.row()) ? QVariant(QPalette().highlight()) : QVariant();
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::DecorationRole)
    return {};
  QStringList cells;
  int picture = -1;
  // Texts and picture come from one FillRow call per request; a row outside the folder gives an
  // empty value for every role.
  if (!FillRow(index.row(), cells, picture))
    return {};
  if (role == Qt::DecorationRole)
    return index.column() == 0 ? QVariant(Pictures().At(picture)) : QVariant();
  return cells.value(index.column());
}

bool OwnerDataModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::EditRole || index.column() != 0)
    return false;
  const bool renamed = Rename(index.row(), value.toString());
  // dataChanged is emitted even when Rename fails, so the view reads the cell again and shows the
  // name the object really holds.
  emit dataChanged(index, index);
  return renamed;
}

Qt::ItemFlags OwnerDataModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (RowsHeld())
    return flags;
  if (index.isValid())
    flags |= Qt::ItemIsDragEnabled; // every row can be dragged out
  if (index.isValid() && index.column() == 0 && CanRename(index.row()))
    flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant OwnerDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size())
    return {};
  if (role == Qt::DisplayRole)
    return captions_[section];
  if (role == Qt::TextAlignmentRole)
    return section == sizeColumn_ ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

bool OwnerDataModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) {
  // Only existing horizontal captions change; the column count stays as given to the constructor.
  if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size() ||
      (role != Qt::DisplayRole && role != Qt::EditRole))
    return false;
  captions_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}
