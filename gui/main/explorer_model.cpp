/*
 * Keeps horizontal header texts set at run time in headers_ and gives them before the base model's
 * own headers.
 */
#include "gui/main/explorer_model.h"

QVariant ExplorerFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    auto found = headers_.constFind(section);
    if (found != headers_.constEnd())
      return *found;
  }
  return QFileSystemModel::headerData(section, orientation, role);
}

bool ExplorerFileModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) {
  // Example: if columnCount() returns 4, section 4 is refused, so headers_ only ever holds
  // existing columns.
  if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 ||
      section >= columnCount())
    return false;
  headers_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}
