#pragma once
// The model of the file list: row i is child i of the listed folder. It
// holds no rows of its own: every cell is asked of the main window's row
// filler when the view draws it, so a folder of any size shows at once.
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>

class OrvekISONodeTree;
class OrvekISONodeObject;
class TISOMakerForm;

// The contents of one row, as the main window fills it.
struct ListRow {
  OrvekISONodeObject *Node = nullptr;
  QString Caption, Size, Type, Time, Lba;
  int Picture = -1;
};

class IsoListModel : public QAbstractTableModel {
public:
  enum Column { NameColumn, SizeColumn, TypeColumn, TimeColumn, LbaColumn, ColumnCount };

  explicit IsoListModel(TISOMakerForm *form);

  // Shows folder (null: no rows). Every row is asked for anew.
  void SetFolder(OrvekISONodeTree *folder);
  OrvekISONodeTree *Folder() const { return folder_; }
  // The folder's child count changed behind the model: rows counted anew.
  void ResetRows();
  // Every row drawn again (after a sort or a change of the nodes).
  void RedrawAll();
  // Runs reorder, which puts the folder's children in another order, and
  // moves the view's selection and current row with their nodes, so the
  // same files stay selected.
  void Reorder(const std::function<void()> &reorder);
  // The node of a row; null outside the folder.
  OrvekISONodeObject *NodeAt(int row) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

private:
  TISOMakerForm *form_;
  OrvekISONodeTree *folder_ = nullptr;
  QStringList captions_{"Name", "Size", "Type", "Time", "LBA"};
};
