// Files and folders dropped onto the views from outside the program: added
// to the folder under the pointer (or the listed folder), with the
// overwrite query on a name clash.
#include <QMimeData>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/left_out_entries.h"
#include "engine/image/temp_folder.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/wait_cursor.h"

namespace {

constexpr int kNodeRole = Qt::UserRole;

OrvekISONodeTree *TreeItemFolder(const QTreeWidgetItem *item) {
  return item ? static_cast<OrvekISONodeTree *>(item->data(0, kNodeRole).value<void *>()) : nullptr;
}

// A dropped path without trailing '/' (a folder's URL may end in one).
QString CleanPath(QString path) {
  while (path.size() > 1 && path.endsWith('/'))
    path.chop(1);
  return path;
}

} // namespace

QStringList TISOMakerForm::DroppedPaths(const QMimeData *data, bool &firstIsFolder) {
  QStringList paths;
  firstIsFolder = false;
  if (data == nullptr)
    return paths;
  if (data->hasFormat(kOrvekIsoFormat)) {
    firstIsFolder = true;
    for (const QByteArray &line : data->data(kOrvekIsoFormat).split('\n'))
      if (!line.isEmpty())
        paths << CleanPath(QString::fromUtf8(line));
    return paths;
  }
  for (const QUrl &url : data->urls())
    if (url.isLocalFile())
      paths << CleanPath(url.toLocalFile());
  return paths;
}

bool TISOMakerForm::ListDragEnter(const QMimeData *data) {
  return data && (data->hasFormat(kOrvekIsoFormat) || data->hasUrls());
}

OrvekISONodeTree *TISOMakerForm::FolderRowAt(const QPoint &viewportPoint) const {
  const QModelIndex index = ISOListView->indexAt(viewportPoint);
  OrvekISONodeObject *node = index.isValid() ? ISOListModel->NodeAt(index.row()) : nullptr;
  return node && node->IsFolder() ? static_cast<OrvekISONodeTree *>(node) : nullptr;
}

bool TISOMakerForm::ListDragOver(const QPoint &viewportPoint) {
  OrvekISONodeTree *folder = FolderRowAt(viewportPoint);
  if (folder != highlightedNode_) {
    highlightedNode_ = folder;
    ISOListModel->RedrawAll();
  }
  if (folder)
    ISOListView->scrollTo(ISOListView->indexAt(viewportPoint));
  if (DraggedData)
    return OwnListDragOver(viewportPoint);
  // A file row or empty space takes the drop into the listed folder.
  return folder != nullptr || ListedFolder != nullptr;
}

void TISOMakerForm::ListDragLeave() {
  highlightedNode_ = nullptr;
  ISOListModel->RedrawAll();
}

bool TISOMakerForm::ListDrop(const QMimeData *data, const QPoint &viewportPoint) {
  ListDragLeave();
  if (DraggedData)
    return OwnListDrop(viewportPoint);
  OrvekISONodeTree *target = FolderRowAt(viewportPoint);
  if (target == nullptr)
    target = ListedFolder;
  if (target == nullptr)
    return false;
  // The paths first: they say whether the first one is a folder.
  bool firstIsFolder = false;
  const QStringList paths = DroppedPaths(data, firstIsFolder);
  AddDroppedFiles(target, paths, firstIsFolder);
  return true;
}

bool TISOMakerForm::TreeDragOver(const QPoint &viewportPoint) {
  QTreeWidgetItem *item = ISOTreeView->itemAt(viewportPoint);
  if (item == nullptr || TreeItemFolder(item) == nullptr)
    return false;
  // Over the top visible item the one above comes into view, so a drag can scroll up.
  QTreeWidgetItem *above = ISOTreeView->itemAbove(item);
  ISOTreeView->scrollToItem(above && ISOTreeView->visualItemRect(item).top() <= 0 ? above : item);
  return DraggedData ? OwnTreeDragOver(viewportPoint) : true;
}

void TISOMakerForm::TreeDragLeave() {}

bool TISOMakerForm::TreeDrop(const QMimeData *data, const QPoint &viewportPoint) {
  if (DraggedData)
    return OwnTreeDrop(viewportPoint);
  OrvekISONodeTree *target = TreeItemFolder(ISOTreeView->itemAt(viewportPoint));
  if (target == nullptr)
    return false;
  // The paths first: they say whether the first one is a folder.
  bool firstIsFolder = false;
  const QStringList paths = DroppedPaths(data, firstIsFolder);
  AddDroppedFiles(target, paths, firstIsFolder);
  return true;
}

void TISOMakerForm::AddDroppedFiles(OrvekISONodeTree *target, QStringList paths, bool firstIsFolder) {
  if (target == nullptr || paths.isEmpty())
    return;
  LeftOutCollector leftOut;
  {
    vcl::WaitCursor wait;
    TakeOverDropFolder(paths, firstIsFolder);
    OverwriteDecision decision;
    for (const QString &path : paths)
      if (!AddOnePath(target, path, decision, leftOut))
        break;
    if (target == ListedFolder)
      ISOListModel->ResetRows();
    UpdateCapacityDisplay();
  }
  ReportLeftOut(leftOut);
}

void TISOMakerForm::TakeOverDropFolder(QStringList &paths, bool firstIsFolder) {
  if (!firstIsFolder || paths.isEmpty())
    return;
  // Another instance hands over the folder it extracted into; only a
  // folder such an instance makes is ever taken over for deletion.
  const QByteArray folder = paths.takeFirst().toUtf8();
  if (IsMadeTempFolder(folder.constData()))
    DragFolders.Add(MakeText(folder.constData()));
}
