#pragma once
// The file lists' models: they hold no rows of their own. Every cell is
// asked of the main window's row filler when the view draws it, so a folder
// of any size shows at once; the subclass says how many rows there are and
// fills one row's texts and picture.
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>

class ImageList;

class OwnerDataModel : public QAbstractTableModel {
public:
  // captions: the columns' header texts; sizeColumn is right-aligned.
  OwnerDataModel(QObject *parent, QStringList captions, int sizeColumn);

  // The folder's child count changed behind the model: rows counted anew.
  void ResetRows();
  // Every row drawn again (after a sort or a change of the objects).
  void RedrawAll();
  // Runs reorder, which puts the folder's children in another order, and
  // moves the view's selection and current row with their objects, so the
  // same files stay selected.
  void Reorder(const std::function<void()> &reorder);
  // While held, the rows are not read (a worker is changing the tree they
  // show): the count stays what it was and the cells are empty. Release
  // reads them again.
  void HoldRows();
  void ReleaseRows();

  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

protected:
  bool RowsHeld() const { return heldRows_ >= 0; }
  int HeldRowCount() const { return heldRows_; }
  // One row's column texts and picture index; false outside the folder.
  virtual bool FillRow(int row, QStringList &cells, int &picture) const = 0;
  virtual const ImageList &Pictures() const = 0;
  // The object a row shows (what a selection follows); null outside the folder.
  virtual const void *RowObject(int row) const = 0;
  // Whether the row is the folder a drag would drop into.
  virtual bool IsHighlighted(int) const { return false; }
  virtual bool CanRename(int row) const = 0;
  // Ends a rename; true when the object took the new name.
  virtual bool Rename(int row, const QString &text) = 0;

private:
  QStringList captions_;
  int sizeColumn_;
  int heldRows_ = -1; // the row count while held; -1 when not held
};
