// The main window's side of what its dialogs and search windows ask of it
// (vcl::MainWindowLink, vcl::SearchWindowHost): the dialogs name only the
// interfaces, so they build and are tested without this window's files.

#include <QAction>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "gui/main/multiboot_view.h"

namespace {

bool HasSelectedRow(QAbstractItemView *view) {
  return view && view->selectionModel() && view->selectionModel()->hasSelection();
}

} // namespace

bool TISOMakerForm::HasSelectedItems() const {
  const int mode = GetImageMode();
  if (mode == vcl::kAudioCDMode)
    return AudioListView && !AudioListView->selectedItems().isEmpty();
  if (mode == vcl::kDiskImageMode)
    return HasSelectedRow(DIListView);
  return HasSelectedRow(ISOListView);
}

bool TISOMakerForm::ApplyMultiBoot(OrvekMultiBootImage &menu, QWidget *owner) {
  return ApplyMultiBootToMainWindow(menu, *this, owner);
}

void TISOMakerForm::BringToFront() {
  show();
  raise();
}

void TISOMakerForm::ShowRenamed(OrvekISONodeObject *node) {
  if (node->IsFolder())
    if (auto *item = static_cast<QTreeWidgetItem *>(static_cast<OrvekISONodeTree *>(node)->TreeItem)) {
      const QSignalBlocker quiet(ISOTreeView);
      item->setText(0, QString::fromUtf8(node->Name.GetData() ? node->Name.GetData() : ""));
    }
  if (node->GetParent() == ListedFolder)
    ISOListModel->RedrawAll();
}

void TISOMakerForm::AddFolderToTree(OrvekISONodeTree *parent, OrvekISONodeTree *folder) {
  AddTreeNodes(MakeTreeItem(static_cast<QTreeWidgetItem *>(parent->TreeItem), folder), folder);
}

void TISOMakerForm::DragSearchResults(TISOMakerSearch *search, QWidget *view) {
  if (DraggedData || DropSource == nullptr)
    return;
  auto *data = new CImpIDataObject(this, nullptr, true);
  data->SearchForm = search;
  data->FromSearch = 1;
  DraggedData = data;
  DropSource->RunDrag(view, data);
  DraggedData = nullptr;
}

void TISOMakerForm::HoldEdits(bool free) {
  ISOViewerGroup->setEnabled(free);
  menuBar()->setEnabled(free);
  ISOToolBar->setEnabled(free);
  if (ToolButton24)
    ToolButton24->setEnabled(free);
  for (QAction *action : {Save1, SaveAs1})
    if (action)
      action->setEnabled(free);
}
