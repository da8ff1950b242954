#pragma once
// The disk-image page's views: the file list's model (row i is child i of
// the listed folder, every cell asked of the main window when drawn), and
// the tree and list widgets that hand their keys and type-to-find to the
// main window's handlers.
#include <QAbstractTableModel>
#include <QStringList>
#include <QTreeView>
#include <QTreeWidget>

class OrvekDIObject;
class TISOMakerForm;

// The contents of one row of the disk-image list, as the main window fills it.
struct DIListRow {
  OrvekDIObject *Object = nullptr;
  QString Caption, Size, Type, Time;
  int Picture = -1;
};

class DiskListModel : public QAbstractTableModel {
public:
  enum Column { NameColumn, SizeColumn, TypeColumn, TimeColumn, ColumnCount };

  explicit DiskListModel(TISOMakerForm *form);

  // Shows folder (null: no rows).
  void SetFolder(OrvekDIObject *folder);
  OrvekDIObject *Folder() const { return folder_; }
  // The folder's child count changed behind the model.
  void ResetRows();
  // Every row drawn again.
  void RedrawAll();
  // The object of a row; null outside the folder.
  OrvekDIObject *ObjectAt(int row) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

private:
  TISOMakerForm *form_;
  OrvekDIObject *folder_ = nullptr;
  QStringList captions_{"Name", "Size", "Type", "Time"};
};

class DiskTreeWidget : public QTreeWidget {
public:
  explicit DiskTreeWidget(TISOMakerForm *form);
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  TISOMakerForm *form_;
};

class DiskListView : public QTreeView {
public:
  explicit DiskListView(TISOMakerForm *form);
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  // Typed letters find a row through the main window's search.
  void keyboardSearch(const QString &search) override;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  TISOMakerForm *form_;
  QString typed_;
  qint64 lastKey_ = 0;
};
