// Drops onto the Explorer pane that this window sees before the pane's own
// copy: a drag out of this process's image views (data image, disk image or
// search results) is extracted straight into the folder under the pointer,
// with no temp folder between. Drags of other processes (another instance,
// a file manager) are left to the pane.
#include <QFileSystemModel>
#include <QMimeData>

#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "gui/main/explorer_shell_views.h"

namespace {

// Extracts this window's drag into folder: the disk image's objects, a
// search window's results or the data image's items.
void ExtractOwnDragTo(TISOMakerForm *form, const QString &folder) {
  if (folder.isEmpty())
    return;
  const QByteArray path = folder.toUtf8();
  QStringList names;
  if (form->DIDraggedData) {
    form->ExtractDraggedDIItems(path.constData(), names, form->DIDraggedData->SourceIsList != 0);
    return;
  }
  CImpIDataObject *drag = form->DraggedData;
  if (drag == nullptr)
    return;
  if (drag->FromSearch) {
    TISOMakerSearch::ExtractSearchResultsToFolder(drag->SearchForm.data(), path.constData(), names);
    return;
  }
  // The audio mode's tracks have no drag; the data-image views share this one.
  if (form->GetImageMode() != vcl::kAudioCDMode && form->GetImageMode() != vcl::kDiskImageMode)
    form->ExtractDraggedItems(path.constData(), names, drag->SourceIsList != 0);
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
