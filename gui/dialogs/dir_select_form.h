#pragma once
// TISODirSelectForm ("Choose directory from cd image file"): a tree of the
// folders of the main window's data image, from its root; the caller reads
// SelectedFolder after mrOk. The image is not changed.
#include "gui/vcl/form.h"

class OrvekISOControl;
class OrvekISONodeTree;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Adds a tree item under item for every sub-folder of folder, in child
// order and recursively, each carrying its folder (pictures: 0, selected 1).
void AddImageFolderItems(QTreeWidgetItem *item, OrvekISONodeTree *folder, const QIcon &closed, const QIcon &open);
// The top item of an image's folder tree: the root's name without trailing
// blanks and the disc picture; null when there is no image root.
QTreeWidgetItem *AddImageRootItem(QTreeWidget *tree, OrvekISOControl *image, const QIcon &disc);
// The folder a chooser's tree item carries.
OrvekISONodeTree *ItemFolder(const QTreeWidgetItem *item);

class TISODirSelectForm : public vcl::TForm {
public:
  explicit TISODirSelectForm(QWidget *owner);

  // Translates and fills the tree from the main window's image.
  void FormCreate() override;
  void ISODirTreeViewChange();
  void OkBitBtnClick();

  OrvekISONodeTree *SelectedFolder = nullptr;
  OrvekISOControl *ImageControl = nullptr;

  QLabel *fcLabel1;
  QLabel *DirLabel;
  QTreeWidget *ISODirTreeView;
  QPushButton *OkBitBtn, *BitBtn2;
};
