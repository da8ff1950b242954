// The ways into the search window: the views' popups and the tool buttons
// above the tree and the list.
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/dir_select_form.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/command_widgets.h"
#include "gui/vcl/components.h"

// Creates Search1 for the tree's popup and Search2 for the list's popup, both with the same icon,
// and gives each a tool button, ToolButton37 on ToolBar3 and ToolButton38 on ToolBar2, that
// triggers the same action.
void TISOMakerForm::BuildSearchCommands() {
  const QIcon icon = ThemeIcon("edit-find", QStyle::SP_FileDialogContentsView);
  Search1 = vcl::Named<QAction>("Search1", icon, "Search ...", this);
  Search2 = vcl::Named<QAction>("Search2", icon, "Search ...", this);
  // On an empty popup value(0) yields null and insertAction appends, so Search1 ends up first
  // either way.
  ISOTreePopupMenu->insertAction(ISOTreePopupMenu->actions().value(0), Search1);
  ISOViewPopupMenu->insertAction(Extract1, Search2);
  ToolButton37 = ButtonFor("ToolButton37", Search1, "Search files or directories in CD image file");
  ToolButton38 = ButtonFor("ToolButton38", Search2, "Search files or directories in CD image file");
  ToolBar3->addWidget(ToolButton37);
  ToolBar2->addWidget(ToolButton38);
  connect(Search1, &QAction::triggered, this, [this] { Search1Click(); });
  connect(Search2, &QAction::triggered, this, [this] { Search2Click(); });
}

void TISOMakerForm::Search1Click() {
  QTreeWidgetItem *item = ISOTreeView->currentItem();
  OpenSearchWindow(item ? ItemFolder(item) : nullptr);
}

void TISOMakerForm::Search2Click() {
  OrvekISONodeObject *node = ListedFolder;
  if (ListedFolder) {
    // The lowest selected row wins, whatever the order of selecting: rows 5 and 2 selected give
    // row 2; with none selected the listed folder itself is searched.
    int first = -1;
    for (const QModelIndex &index : ISOListView->selectionModel()->selectedRows())
      if (first < 0 || index.row() < first)
        first = index.row();
    if (first >= 0)
      node = ISOListModel->NodeAt(first);
  }
  OpenSearchWindow(node);
}

void TISOMakerForm::OpenSearchWindow(OrvekISONodeObject *folder) {
  // A file or a null node opens nothing; the cast to the folder type below depends on this check.
  if (folder == nullptr || !folder->IsFolder())
    return;
  // Modeless and without an owner; it frees itself when closed.
  TISOMakerSearch *window = vcl::CreateForm<TISOMakerSearch>(nullptr, static_cast<OrvekISONodeTree *>(folder));
  window->show();
}
