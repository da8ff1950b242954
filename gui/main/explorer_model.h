#pragma once
// The Explorer pane's file list model: the file system as Qt lists it, with
// column headers a language file can set (Qt's own model keeps its built-in
// English headers and refuses new ones).
#include <QFileSystemModel>
#include <QMap>

class ExplorerFileModel : public QFileSystemModel {
public:
  using QFileSystemModel::QFileSystemModel;

  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Horizontal display texts of existing columns are kept; anything else is refused.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;

private:
  QMap<int, QString> headers_;
};
