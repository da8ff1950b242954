#pragma once
// The Explorer pane's folder tree and file list. Files dropped on them are
// copied into the folder under the pointer, as a file manager does; the
// main window sees every drop first (OnOleDrop) and keeps its own drags for
// itself by clearing accept.
#include <QPersistentModelIndex>
#include <QTreeView>
#include <functional>

class QFileSystemModel;
class QMimeData;

class ExplorerDropView : public QTreeView {
public:
  // Fired first with accept preset to true; the pane's own copy runs only
  // while accept stays true.
  std::function<void(const QMimeData *data, bool &accept, const QPoint &viewportPoint)> OnOleDrop;
  // The item under the pointer during a drag (invalid when none).
  QPersistentModelIndex DropTarget;
  // The folder a drop at a point goes to; empty when none.
  virtual QString DropFolderAt(const QPoint &viewportPoint) const = 0;
  // Clears the drop highlight.
  void ClearDropTarget();

protected:
  QFileSystemModel *FileModel() const;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
};

class TPTOrvekISOShellTree : public ExplorerDropView {
public:
  TPTOrvekISOShellTree();
  QString DropFolderAt(const QPoint &viewportPoint) const override;
};

class TPTOrvekISOShellList : public ExplorerDropView {
public:
  TPTOrvekISOShellList();
  QString DropFolderAt(const QPoint &viewportPoint) const override;
};

// The pane's own drop: copies local files and folders into folder, asking
// before anything there is replaced (the overwrite query, owned by owner).
// Links are not followed, a folder is never copied into itself, and every
// file is written through a work file. False when the run was cancelled or
// something could not be copied.
bool CopyDroppedPaths(QWidget *owner, const QStringList &paths, const QString &folder);
