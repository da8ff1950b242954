#pragma once
// TISOFileBrowserForm ("ISO Files Browser"): the folder tree and the file
// list of the main window's data image, for choosing one file of it; the
// caller reads SelectedNode after mrOk. The image is not changed: the
// pictures and type names the list shows are kept by the form.
#include <QHash>
#include <QIcon>
#include <QString>

#include "engine/image/growable_array.h"
#include "gui/vcl/form.h"

class OrvekISOControl;
class OrvekISONodeObject;
class OrvekISONodeTree;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeView;
class QTreeWidget;
class BrowserListModel;

class TISOFileBrowserForm : public vcl::TForm {
public:
  explicit TISOFileBrowserForm(QWidget *owner);

  // Translates and fills the tree from the main window's image.
  void FormCreate() override;
  void ISOTreeViewChange();
  // Lists the children of folder, sorted.
  void ShowFolder(OrvekISONodeTree *folder);
  // One row's texts and picture: name, size, type, time.
  struct Row {
    QString Caption, Size, Type, Time;
    QIcon Picture;
  };
  bool ISOListViewData(int row, Row &out);
  void ISOListViewChange();
  void ISOListViewDblClick();
  void ISOListViewColumnClick(int column);
  void ToolButton1Click();

  // The list's order (folders first, then the sort column; descending
  // reverses everything): negative, 0 or positive.
  int CompareNodes(const OrvekISONodeObject *a, const OrvekISONodeObject *b);

  OrvekISONodeTree *CurrentFolder = nullptr;
  OrvekISOControl *ImageControl = nullptr;
  _Array<OrvekISONodeObject *> Items{512};
  OrvekISONodeObject *SelectedNode = nullptr;
  int SortColumn = 0;
  bool SortAscending = true;

  QToolButton *ToolButton1;
  QTreeWidget *ISOTreeView;
  QTreeView *ISOListView;
  QSplitter *Splitter1;
  QPushButton *OkBitBtn, *BitBtn2;

private:
  void SortItems();
  // Selects the tree item that carries folder.
  void SelectFolderItem(OrvekISONodeTree *folder);
  BrowserListModel *model_;
  // Picture and type name per file node, fetched when first shown.
  struct TypeInfo {
    QIcon Picture;
    QString Name;
  };
  QHash<const OrvekISONodeObject *, TypeInfo> types_;
};
