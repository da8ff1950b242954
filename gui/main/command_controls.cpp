// The menu items, tool buttons and popup menus of the data-image file
// commands, each named by its component name and wired to its handler.
#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "gui/main/Torvekisoform.h"
#include "gui/main/command_widgets.h"
#include "gui/vcl/components.h"

namespace {

// Creates an action owned by owner with the given component name and caption; with the default
// empty icon the item has no picture, as View3, SelectAll1, Rename2 and Delete2 do.
QAction *Item(QObject *owner, const char *name, const char *caption, const QIcon &icon = {}) {
  return vcl::Named<QAction>(name, icon, caption, owner);
}

} // namespace

// Dereferences FileMenu with its Open1 and Exit1 entries, ToolsMenu, the four tool bars, both
// views, Extract1 and Extract2, so these must exist before the call; all handlers are connected
// only after every action has been built.
void TISOMakerForm::BuildCommandControls() {
  // File: New > Data CD/DVD image, Open, Save, Save As, Reopen, Exit.
  New1 = vcl::Named<QMenu>("New1", "&New", this);
  New2 = Item(this, "New2", "&Data CD/DVD image", ThemeIcon("document-new", QStyle::SP_FileIcon));
  New2->setShortcut(QKeySequence::New);
  New1->addAction(New2);
  Save1 = Item(this, "Save1", "&Save", ThemeIcon("document-save", QStyle::SP_DialogSaveButton));
  Save1->setShortcut(QKeySequence::Save);
  SaveAs1 = Item(this, "SaveAs1", "Save &As ...", ThemeIcon("document-save-as", QStyle::SP_DialogSaveButton));
  Reopen1 = vcl::Named<QMenu>("Reopen1", "&Reopen", this);
  // The placeholder until the list is first shown.
  Reopen1->addAction(QString());
  // insertMenu and insertAction place each entry before the given action, so New lands above Open,
  // and Save, Save As, a separator, Reopen and a separator land in that order above Exit.
  FileMenu->insertMenu(Open1, New1);
  FileMenu->insertAction(Exit1, Save1);
  FileMenu->insertAction(Exit1, SaveAs1);
  FileMenu->insertSeparator(Exit1);
  FileMenu->insertMenu(Exit1, Reopen1);
  FileMenu->insertSeparator(Exit1);

  // Tools: the boot image.
  LoadBootImage1 =
      Item(this, "LoadBootImage1", "&Load Boot Image ...", ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
  ClearBootImage1 =
      Item(this, "ClearBootImage1", "&Clear Boot Image", ThemeIcon("edit-clear", QStyle::SP_DialogResetButton));
  SaveBootImage1 =
      Item(this, "SaveBootImage1", "&Save Boot Image ...", ThemeIcon("document-save", QStyle::SP_DialogSaveButton));
  ToolsMenu->addAction(LoadBootImage1);
  ToolsMenu->addAction(ClearBootImage1);
  ToolsMenu->addAction(SaveBootImage1);
  // Makes the Tools menu's entry visible in the menu bar now that it holds the boot image items.
  ToolsMenu->menuAction()->setVisible(true);

  // The main tool bar: New, then Open, Save and Save As.
  NewToolButton = ButtonFor("NewToolButton", New2, "Create new image file");
  SaveToolButton = ButtonFor("SaveToolButton", Save1, "Save the current image file.");
  SaveAsToolButton = ButtonFor("SaveAsToolButton", SaveAs1, "Save as");
  // On an empty bar value() gives null, and insertWidget with a null action appends, so New then
  // simply goes last.
  QAction *first = ISOToolBar->actions().value(0);
  ISOToolBar->insertWidget(first, NewToolButton);
  // This is read after New is inserted. With the bar at [New, Open, X], index 2 is X, the action
  // after Open, so Save and then Save As go between Open and X; on a shorter bar the null result
  // appends them.
  QAction *afterOpen = ISOToolBar->actions().value(2);
  ISOToolBar->insertWidget(afterOpen, SaveToolButton);
  ISOToolBar->insertWidget(afterOpen, SaveAsToolButton);

  // The list's tool bar and popup.
  AddFiles1 = Item(this, "AddFiles1", "Add Files ...", ThemeIcon("list-add", QStyle::SP_FileIcon));
  Adddirectory1 = Item(this, "Adddirectory1", "Add directory ...", ThemeIcon("folder", QStyle::SP_DirIcon));
  NewFolder1 = Item(this, "NewFolder1", "New Folder", ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder));
  Delete1 = Item(this, "Delete1", "Delete", ThemeIcon("edit-delete", QStyle::SP_TrashIcon));
  Rename1 = Item(this, "Rename1", "Rename", ThemeIcon("edit-select-all", QStyle::SP_FileDialogDetailedView));
  View3 = Item(this, "View3", "View");
  SelectAll1 = Item(this, "SelectAll1", "Select All");
  // The Up action has no member of its own: it survives only as the button's action and as an
  // entry in the handler table below.
  QAction *up = Item(this, "ISOUpAction", "Up one level", ThemeIcon("go-up", QStyle::SP_FileDialogToParent));
  ISOUpButton = ButtonFor("ISOUpButton", up, "Up one level");
  AddFilesToolButton = ButtonFor("AddFilesToolButton", AddFiles1, "Add Files");
  AddDirToolButton = ButtonFor("AddDirToolButton", Adddirectory1, "Add directory");
  NewFoldButton = ButtonFor("NewFoldButton", NewFolder1, "New folder");
  ToolButton7 = ButtonFor("ToolButton7", Delete1, "Delete the current selected files");
  ToolButton8 = ButtonFor("ToolButton8", Rename1, "Rename");
  for (QToolButton *button :
       {ISOUpButton, AddFilesToolButton, AddDirToolButton, NewFoldButton, ToolButton7, ToolButton8})
    ToolBar2->addWidget(button);
  ToolBar2->show();
  // The popup shares its actions with ToolBar2's buttons, whose enabled state follows those
  // actions through ButtonFor, so disabling an item greys both the menu entry and the button.
  ISOViewPopupMenu = vcl::Named<QMenu>("ISOViewPopupMenu", this);
  ISOViewPopupMenu->addAction(AddFiles1);
  ISOViewPopupMenu->addAction(Adddirectory1);
  ISOViewPopupMenu->addSeparator();
  ISOViewPopupMenu->addAction(View3);
  ISOViewPopupMenu->addAction(Extract1);
  ISOViewPopupMenu->addAction(Rename1);
  ISOViewPopupMenu->addAction(Delete1);
  ISOViewPopupMenu->addAction(SelectAll1);
  ISOViewPopupMenu->addAction(NewFolder1);
  // With CustomContextMenu the view emits customContextMenuRequested with a point in viewport
  // coordinates, which is why the lambda maps it through viewport() before popping the menu up.
  ISOListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ISOListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { ISOViewPopupMenu->popup(ISOListView->viewport()->mapToGlobal(at)); });

  // The tree's tool bar (boot image with its indicator) and popup.
  ToolButton5 = ButtonFor("ToolButton5", LoadBootImage1, "Load boot image ...");
  ToolButton6 = ButtonFor("ToolButton6", ClearBootImage1, "Clear boot information");
  BootSaveToolButton = ButtonFor("BootSaveToolButton", SaveBootImage1, "Save Boot Information");
  // The boot indicator, which ShowBootIndicator draws normal or greyed; the margins keep it apart
  // from the buttons beside it.
  BootImager = vcl::Named<QLabel>("BootImager");
  BootImager->setContentsMargins(6, 0, 6, 0);
  for (QToolButton *button : {ToolButton5, ToolButton6, BootSaveToolButton})
    ToolBar3->addWidget(button);
  ToolBar3->addWidget(BootImager);
  ToolBar3->show();
  // The tree has its own Rename and Delete actions, so its popup runs Rename2Click and
  // DeleteSelectedFolders while the list's runs ToolButton8Click and DeleteSelectedItems.
  Rename2 = Item(this, "Rename2", "Rename");
  Delete2 = Item(this, "Delete2", "Delete");
  ISOTreePopupMenu = vcl::Named<QMenu>("ISOTreePopupMenu", this);
  ISOTreePopupMenu->addAction(Rename2);
  ISOTreePopupMenu->addAction(Delete2);
  ISOTreePopupMenu->addAction(Extract2);
  ISOTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ISOTreeView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { ISOTreePopupMenu->popup(ISOTreeView->viewport()->mapToGlobal(at)); });

  // The Explorer pane's button that adds its selected files to the image.
  QAction *addFromExplorer = Item(this, "AddFromExplorerAction", "Add files to the current image file.",
                                  ThemeIcon("list-add", QStyle::SP_ArrowUp));
  ToolButton24 = ButtonFor("ToolButton24", addFromExplorer, "Add files to the current image file.");
  // The button goes before the bar's second action; on a bar with fewer than two, value(1) is null
  // and the button is appended.
  ExploreToolBar->insertWidget(ExploreToolBar->actions().value(1), ToolButton24);

  // One table maps each action to a member handler. Tool buttons need no entries, because
  // ButtonFor makes their clicks trigger these same actions.
  const std::pair<QAction *, void (TISOMakerForm::*)()> handlers[] = {
      {addFromExplorer, &TISOMakerForm::ToolButton24Click},
      {New2, &TISOMakerForm::New2Click},
      {Save1, &TISOMakerForm::SaveToolButtonClick},
      {SaveAs1, &TISOMakerForm::SaveAs1Click},
      {LoadBootImage1, &TISOMakerForm::ToolButton5Click},
      {ClearBootImage1, &TISOMakerForm::ToolButton6Click},
      {SaveBootImage1, &TISOMakerForm::BootSaveToolButtonClick},
      {AddFiles1, &TISOMakerForm::AddFiles1Click},
      {Adddirectory1, &TISOMakerForm::Adddirectory1Click},
      {NewFolder1, &TISOMakerForm::NewFoldButtonClick},
      {Delete1, &TISOMakerForm::DeleteSelectedItems},
      {Rename1, &TISOMakerForm::ToolButton8Click},
      {View3, &TISOMakerForm::View3Click},
      {SelectAll1, &TISOMakerForm::SelectAll1Click},
      {up, &TISOMakerForm::ISOUpButtonClick},
      {Rename2, &TISOMakerForm::Rename2Click},
      {Delete2, &TISOMakerForm::DeleteSelectedFolders},
  };
  // The member pointer is copied into each lambda, because handlers is a local array that is gone
  // when the signal fires; the init-capture is needed since structured bindings cannot be captured
  // directly before C++20.
  for (const auto &[action, handler] : handlers)
    connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });

  // The end of a tree label edit; other changes of item texts are the
  // program's own and pass by.
  connect(ISOTreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
    // The new name is always read from column 0, whichever column the signal reports.
    if (item == editingTreeItem_)
      ISOTreeViewEdited(item, item->text(0));
  });
  // closeEditor fires whether or not the edit was committed, so clearing the item here also covers
  // a cancelled edit and keeps later changes the program makes to that item from being taken for a
  // rename.
  connect(ISOTreeView->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this] { editingTreeItem_ = nullptr; });
  // Starts with the indicator greyed and Save Boot Image disabled until a boot image is loaded.
  ShowBootIndicator(false);
}
