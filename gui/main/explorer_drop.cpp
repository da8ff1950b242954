// Drops onto the Explorer pane that this window sees before the pane's own
// copy: a drag out of this process's image views (data image, disk image or
// search results) is extracted straight into the folder under the pointer,
// with no temp folder between, after the names that stand there already are
// asked about. Drags of other processes (another instance, a file manager)
// are left to the pane.
#include <QDir>
#include <QFileSystemModel>
#include <QMimeData>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "engine/image/extract_safety.h"
#include "engine/image/image_node.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/disk_image_views.h"
#include "gui/main/drag_data.h"
#include "gui/main/explorer_shell_views.h"

namespace {

QString ItemName(const OrvekISONodeObject *node) {
  return QString::fromUtf8(node->Name.GetData() ? node->Name.GetData() : "");
}
QString ItemName(const OrvekDIObject *object) { return DIObjectName(object); }

// Whether an item's extraction would replace what stands at its name in
// folder: a file (or a link) for a file, a folder (merged into) for a
// folder. Anything else there fails the item's extraction as before.
bool StandsInFolder(const char *folder, const QString &name, bool isFolder) {
  const DestinationKind there = InspectDestination(QDir(QString::fromUtf8(folder)).filePath(name).toStdString());
  return isFolder ? there == DestinationKind::Folder
                  : there == DestinationKind::File || there == DestinationKind::Symlink;
}

template <class Item>
bool KeepAgreed(TISOMakerForm &form, const char *folder, _Array<Item *> &items, uint8_t &overwrite) {
  TISOMakerForm::OverwriteDecision decision;
  overwrite = 0;
  for (int i = 0; i < items.GetCount();) {
    const QString name = ItemName(items[i]);
    if (!StandsInFolder(folder, name, items[i]->IsFolder())) {
      ++i;
      continue;
    }
    switch (form.AskOverwrite(name, decision)) {
    case TISOMakerForm::OverwriteVerdict::Replace:
      overwrite = 1;
      ++i;
      break;
    case TISOMakerForm::OverwriteVerdict::Skip: items.RemoveAt(i); break;
    case TISOMakerForm::OverwriteVerdict::Stop: return false;
    }
  }
  return items.GetCount() > 0;
}

// Extracts this window's drag into folder: the disk image's objects, a
// search window's results or the data image's items; what failed, named,
// or empty.
QString ExtractOwnDragInto(TISOMakerForm *form, const QByteArray &path) {
  QStringList names;
  if (form->DIDraggedData)
    return form->ExtractDraggedDIItems(path.constData(), names, form->DIDraggedData->SourceIsList != 0, true);
  CImpIDataObject *drag = form->DraggedData;
  if (drag == nullptr)
    return {};
  if (drag->FromSearch)
    return TISOMakerSearch::ExtractSearchResultsToFolder(
        drag->SearchForm.data(), path.constData(), names,
        [form, &path](_Array<OrvekISONodeObject *> &nodes, uint8_t &overwrite) {
          return form->KeepDropItemsAgreedTo(path.constData(), nodes, overwrite);
        });
  // The audio mode's tracks have no drag; the data-image views share this one.
  if (form->GetImageMode() != vcl::kAudioCDMode && form->GetImageMode() != vcl::kDiskImageMode)
    return form->ExtractDraggedItems(path.constData(), names, drag->SourceIsList != 0, true);
  return {};
}

// The drop happens inside the drag loop: what failed is said once the loop
// is over.
void ExtractOwnDragTo(TISOMakerForm *form, const QString &folder) {
  if (folder.isEmpty())
    return;
  const QString failure = ExtractOwnDragInto(form, folder.toUtf8());
  if (!failure.isEmpty() && form->DropSource)
    form->DropSource->SayAfterTheDrag(failure);
}

} // namespace

bool TISOMakerForm::KeepDropItemsAgreedTo(const char *folder, _Array<OrvekISONodeObject *> &items, uint8_t &overwrite) {
  return KeepAgreed(*this, folder, items, overwrite);
}

bool TISOMakerForm::KeepDropItemsAgreedTo(const char *folder, _Array<OrvekDIObject *> &items, uint8_t &overwrite) {
  return KeepAgreed(*this, folder, items, overwrite);
}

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
