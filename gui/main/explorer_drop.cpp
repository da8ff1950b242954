// Drops onto the Explorer pane that this window sees before the pane's own
// copy: a drag out of this process's image views is extracted straight into
// the folder under the pointer, with no temp folder between. Drags of other
// processes (another instance, a file manager) are left to the pane.
#include <QFileSystemModel>
#include <QMimeData>

#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "gui/main/explorer_shell_views.h"

namespace {

// Extracts this window's drag into folder, by the mode the views show.
void ExtractOwnDragTo(TISOMakerForm *form, const QString &folder) {
  if (folder.isEmpty() || form->DraggedData == nullptr)
    return;
  const int mode = form->GetImageMode();
  // The audio mode's tracks and the disk image's objects have drags of
  // their own; the data-image views share this one.
  if (mode == 4 || mode == 1)
    return;
  QStringList names;
  form->ExtractDraggedItems(folder.toUtf8().constData(), names, form->DraggedData->SourceIsList != 0);
}

} // namespace

void TISOMakerForm::ExploreShellListOleDrop(const QMimeData *data, bool &accept, const QPoint &viewportPoint) {
  if (!IsDragOfThisProcess(data))
    return;
  accept = false;
  auto *list = static_cast<ExplorerDropView *>(ExploreShellList);
  const QString folder = list->DropFolderAt(viewportPoint);
  list->ClearDropTarget();
  ExtractOwnDragTo(this, folder);
}

void TISOMakerForm::ExploreShellTreeOleDrop(const QMimeData *data, bool &accept) {
  auto *tree = static_cast<ExplorerDropView *>(ExploreShellTree);
  if (!tree->DropTarget.isValid() || !IsDragOfThisProcess(data))
    return;
  accept = false;
  const QString folder = tree->DropFolderAt(QPoint());
  tree->ClearDropTarget();
  ExtractOwnDragTo(this, folder);
}
