#pragma once
// TISOExtractForm ("Extract to ..."): asks where extracted items go. The
// user picks a folder in a folder tree of the local file system, chooses
// between the selected items and all of them, and sets whether existing
// files are overwritten and whether the folder is opened afterwards. OK is
// possible only with a folder that has a file-system path. In audio CD mode
// the form also offers MP3 encoding.
#include <QString>

#include "engine/image/growable_array.h"
#include "gui/vcl/form.h"

class QCheckBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeView;

class TISOExtractForm : public vcl::TForm {
public:
  explicit TISOExtractForm(QWidget *owner);

  // Translates, opens the computer's top folder one level and sets the
  // "Files" choice from the main window's selection.
  void FormCreate() override;
  // The label and OK follow the folder selected in the tree.
  void ExtractShellTreeChange();
  // Makes a new folder inside the selected one and starts its rename.
  void SpeedButton1Click();

  // The selected folder's path; empty when none (or a folder without a path).
  QString SelectedPathName() const;
  // Selects a local folder in the tree (as a click would); false when the
  // path is no folder.
  bool SelectPathName(const QString &path);

  QLabel *Label1;
  QLabel *PathLabel;
  QToolButton *SpeedButton1;
  QTreeView *ExtractShellTree;
  QFileSystemModel *ShellFolders;
  QGroupBox *GroupBox1;
  QRadioButton *SelRadioButton, *AllRadioButton;
  QCheckBox *FolderCheckBox, *OWCheckBox;
  QPushButton *OkBitBtn, *BitBtn2;
  // Made in audio CD mode only; null otherwise.
  QCheckBox *MP3CheckBox = nullptr;
};

class OrvekISONodeObject;
// After the dialog's OK: extracts nodes into the chosen folder with its
// overwrite choice through the progress dialog (owned by owner), shows an
// engine error, and opens the folder when asked to.
void ExtractNodesAsChosen(QWidget *owner, const TISOExtractForm &form, const _Array<OrvekISONodeObject *> &nodes);
// Extracts nodes into target through the extract progress form owned by
// owner; shows the error, and opens the folder when asked.
void ExtractNodesInto(QWidget *owner, const QString &target, uint8_t overwrite,
                      const _Array<OrvekISONodeObject *> &nodes, bool openFolder);
// The same without a box: what failed, named, or empty when all was
// extracted. For roads that must say it later (a drag's data request).
QString ExtractNodesSaying(QWidget *owner, const QString &target, uint8_t overwrite,
                           const _Array<OrvekISONodeObject *> &nodes);
