#pragma once
// The model of the data image's file list: row i is child i of the listed
// folder.
#include <QStringList>
#include <functional>

#include "gui/main/owner_data_model.h"

class OrvekISONodeTree;
class OrvekISONodeObject;
class TISOMakerForm;

// The contents of one row, as the main window fills it.
struct ListRow {
  OrvekISONodeObject *Node = nullptr;
  QString Caption, Size, Type, Time, Lba;
  int Picture = -1;
};

class IsoListModel : public OwnerDataModel {
public:
  enum Column { NameColumn, SizeColumn, TypeColumn, TimeColumn, LbaColumn, ColumnCount };

  explicit IsoListModel(TISOMakerForm *form);

  // Shows folder (null: no rows). Every row is asked for anew.
  void SetFolder(OrvekISONodeTree *folder);
  OrvekISONodeTree *Folder() const { return folder_; }
  // The node of a row; null outside the folder.
  OrvekISONodeObject *NodeAt(int row) const;

  int rowCount(const QModelIndex &parent = {}) const override;

protected:
  bool FillRow(int row, QStringList &cells, int &picture) const override;
  const ImageList &Pictures() const override;
  const void *RowObject(int row) const override { return NodeAt(row); }
  bool IsHighlighted(int row) const override;
  bool CanRename(int row) const override;
  bool Rename(int row, const QString &text) override;

private:
  TISOMakerForm *form_;
  OrvekISONodeTree *folder_ = nullptr;
};
