#pragma once
// The disk-image page's views: the file list's model (row i is child i of
// the listed folder, every cell asked of the main window when drawn), and
// the tree and list widgets that hand their keys, type-to-find, drags and
// drops to the main window's handlers.
#include <QStringList>
#include <QTreeView>
#include <QTreeWidget>

#include "gui/main/image_view_widgets.h"
#include "gui/main/owner_data_model.h"

class OrvekDIObject;
class TISOMakerForm;

// The disk-image object a tree node shows; null for none.
OrvekDIObject *DITreeItemObject(const QTreeWidgetItem *item);
// The tree node that shows a folder object; null when it has none.
QTreeWidgetItem *DITreeItemOf(const OrvekDIObject *object);
// An object's long name as shown.
QString DIObjectName(const OrvekDIObject *object);

// The contents of one row of the disk-image list, as the main window fills it.
struct DIListRow {
  OrvekDIObject *Object = nullptr;
  QString Caption, Size, Type, Time;
  int Picture = -1;
};

class DiskListModel : public OwnerDataModel {
public:
  enum Column { NameColumn, SizeColumn, TypeColumn, TimeColumn, ColumnCount };

  explicit DiskListModel(TISOMakerForm *form);

  // Shows folder (null: no rows).
  void SetFolder(OrvekDIObject *folder);
  OrvekDIObject *Folder() const { return folder_; }
  // The object of a row; null outside the folder.
  OrvekDIObject *ObjectAt(int row) const;

  int rowCount(const QModelIndex &parent = {}) const override;

protected:
  bool FillRow(int row, QStringList &cells, int &picture) const override;
  const ImageList &Pictures() const override;
  const void *RowObject(int row) const override { return ObjectAt(row); }
  bool IsHighlighted(int row) const override;
  bool CanRename(int row) const override;
  bool Rename(int row, const QString &text) override;

private:
  TISOMakerForm *form_;
  OrvekDIObject *folder_ = nullptr;
};

class DiskTreeWidget : public DropView<QTreeWidget> {
public:
  explicit DiskTreeWidget(TISOMakerForm *form);
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  // Drags out of the view start through the main window.
  void startDrag(Qt::DropActions supportedActions) override;

private:
  TISOMakerForm *form_;
};

class DiskListView : public DropView<QTreeView> {
public:
  explicit DiskListView(TISOMakerForm *form);
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  // Typed letters find a row through the main window's search.
  void keyboardSearch(const QString &search) override;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void startDrag(Qt::DropActions supportedActions) override;

private:
  TISOMakerForm *form_;
  QString typed_;
  qint64 lastKey_ = 0;
};
