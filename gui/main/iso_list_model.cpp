#include "gui/main/iso_list_model.h"

#include <unordered_map>
#include <vector>

#include "engine/image/Torvekisoobjtree.h"
#include "gui/main/Torvekisoform.h"

IsoListModel::IsoListModel(TISOMakerForm *form) : QAbstractTableModel(form), form_(form) {}

void IsoListModel::SetFolder(OrvekISONodeTree *folder) {
  beginResetModel();
  folder_ = folder;
  endResetModel();
}

void IsoListModel::ResetRows() {
  beginResetModel();
  endResetModel();
}

void IsoListModel::RedrawAll() {
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void IsoListModel::Reorder(const std::function<void()> &reorder) {
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  std::vector<OrvekISONodeObject *> nodes;
  nodes.reserve(size_t(before.size()));
  for (const QModelIndex &index : before)
    nodes.push_back(NodeAt(index.row()));
  reorder();
  std::unordered_map<const OrvekISONodeObject *, int> rowOf;
  for (int row = 0; row < rowCount(); ++row)
    rowOf.emplace(NodeAt(row), row);
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    const auto found = rowOf.find(nodes[size_t(i)]);
    after.push_back(found == rowOf.end() ? QModelIndex() : index(found->second, before[i].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

OrvekISONodeObject *IsoListModel::NodeAt(int row) const {
  if (folder_ == nullptr || row < 0 || row >= folder_->Children.GetCount())
    return nullptr;
  return folder_->Children[row];
}

int IsoListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() || folder_ == nullptr ? 0 : folder_->Children.GetCount();
}

int IsoListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant IsoListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  if (role == Qt::TextAlignmentRole)
    return index.column() == SizeColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::DecorationRole && role != Qt::BackgroundRole)
    return {};
  if (role == Qt::BackgroundRole)
    return form_->IsDropHighlighted(index.row()) ? QVariant(form_->palette().highlight()) : QVariant();
  ListRow row;
  if (!form_->ISOListViewData(index.row(), row))
    return {};
  if (role == Qt::DecorationRole)
    return index.column() == NameColumn ? QVariant(form_->ISOLVImageList.At(row.Picture)) : QVariant();
  switch (index.column()) {
  case NameColumn: return row.Caption;
  case SizeColumn: return row.Size;
  case TypeColumn: return row.Type;
  case TimeColumn: return row.Time;
  case LbaColumn: return row.Lba;
  }
  return {};
}

bool IsoListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::EditRole || index.column() != NameColumn)
    return false;
  const bool renamed = form_->ISOListViewEdited(index.row(), value.toString());
  emit dataChanged(index, index);
  return renamed;
}

Qt::ItemFlags IsoListModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid())
    flags |= Qt::ItemIsDragEnabled; // every row can be dragged out
  if (index.isValid() && index.column() == NameColumn && form_->ISOListViewEditing(index.row()))
    flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant IsoListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
    return {};
  if (role == Qt::DisplayRole)
    return captions_[section];
  if (role == Qt::TextAlignmentRole)
    return section == SizeColumn ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

bool IsoListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
      (role != Qt::DisplayRole && role != Qt::EditRole))
    return false;
  captions_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}
