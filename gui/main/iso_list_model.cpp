/*
 * Adapts the main window's image list to OwnerDataModel, where row i is child i of the shown
 * folder. Each row's cells, picture, drop highlight and renaming are asked of the form by row
 * number. SetFolder resets the model, so views ask for every row again.
 */
#include "gui/main/iso_list_model.h"

#include <unordered_map>
#include <vector>

#include "engine/image/Torvekisoobjtree.h"
#include "gui/main/Torvekisoform.h"

IsoListModel::IsoListModel(TISOMakerForm *form)
    : OwnerDataModel(form, {"Name", "Size", "Type", "Time", "LBA"}, SizeColumn), form_(form) {}

void IsoListModel::SetFolder(OrvekISONodeTree *folder) {
  beginResetModel();
  folder_ = folder;
  endResetModel();
}

OrvekISONodeObject *IsoListModel::NodeAt(int row) const {
  if (folder_ == nullptr || row < 0 || row >= folder_->Children.GetCount())
    return nullptr;
  return folder_->Children[row];
}

int IsoListModel::rowCount(const QModelIndex &parent) const {
  // While RowsHeld reports true, the count comes from HeldRowCount instead of the folder. Only the
  // top level has rows, as with the folder.
  if (RowsHeld())
    return parent.isValid() ? 0 : HeldRowCount();
  return parent.isValid() || folder_ == nullptr ? 0 : folder_->Children.GetCount();
}

bool IsoListModel::FillRow(int row, QStringList &cells, int &picture) const {
  ListRow filled;
  // A row the form cannot fill gives false and leaves cells and picture untouched.
  if (!form_->ISOListViewData(row, filled))
    return false;
  cells = {filled.Caption, filled.Size, filled.Type, filled.Time, filled.Lba};
  picture = filled.Picture;
  return true;
}

const ImageList &IsoListModel::Pictures() const { return form_->ISOLVImageList; }

bool IsoListModel::IsHighlighted(int row) const { return form_->IsDropHighlighted(row); }

bool IsoListModel::CanRename(int row) const { return form_->ISOListViewEditing(row); }

bool IsoListModel::Rename(int row, const QString &text) { return form_->ISOListViewEdited(row, text); }
