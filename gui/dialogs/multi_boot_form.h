#pragma once
// TISOMultiBootForm ("Multi-Boot Image Editor"): builds a boot menu (items,
// information text, help text, time-out), keeps it in a container file
// (".mbi"), previews its screen and applies it to the main window's open
// data image, which then boots into the menu.
#include <QString>
#include <cstdint>
#include <vector>

#include "authoring/diskimage/multiboot_image.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/form.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The editor's "Command" text of an item.
QString DescribeBootItem(const _ORVEK_BOOT_ITEM &item);

class TISOMultiBootForm : public vcl::TForm {
public:
  explicit TISOMultiBootForm(QWidget *owner);

  void FormCreate() override;
  // The controls from the container, and back; false, after saying so and
  // showing the text, when a text is longer than the boot screen shows
  // whole (the information text above the menu, the help text on a screen
  // of its own; the container is then left as it was).
  void LoadControls();
  bool StoreControls();
  void ShowItem(QTreeWidgetItem *row, const _ORVEK_BOOT_ITEM &item);
  void RefreshList();
  void UpdateCaption(bool modified);

  void BootListViewChange();
  void AddBitBtnClick();
  void ModifyBtnClick();
  void DeleteBtnClick();
  void DefaultBtnClick();
  void MoveUpBtnClick();
  void MoveDownBtnClick();
  void HelpCheckBoxClick();
  void WaitForCheckBoxClick();
  void NewBtnClick();
  void OpenBtnClick();
  void SaveBtnClick();
  void SaveAsBtnClick();
  void ApplyBtnClick();
  void PrevBtnClick();

  OrvekMultiBootImage Image;
  QString FilePath;
  bool Modified = false;

  QTabWidget *PageControl1;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;
  QTreeWidget *BootListView;
  QPushButton *AddBitBtn, *DeleteBtn, *ModifyBtn, *MoveUpBtn, *MoveDownBtn, *DefaultBtn;
  QLabel *Label1, *Label2;
  QPlainTextEdit *InfoMemo, *HelpMemo;
  QCheckBox *HelpCheckBox, *WaitForCheckBox;
  QSpinBox *TimeoutSpinEdit;
  QPushButton *PrevBtn, *NewBtn, *OpenBtn, *SaveBtn, *SaveAsBtn, *ApplyBtn, *CloseBtn;
  vcl::TOpenDialog BootOpenDialog;
  vcl::TSaveDialog BootSaveDialog;

private:
  // Saves the container to target, then loads it from there; false after a
  // failure (shown).
  bool SaveTo(const QString &target);
  void ShowCode(int code);
  // The index of the selected row, -1 when none.
  int SelectedIndex() const;
  // The hot keys of every item but the one at index (-1: of every item).
  std::vector<uint32_t> KeysBesides(int index) const;
  // False, after saying which, when two items have the same hot key.
  bool KeysAreDistinct();
  void SelectRow(int index);
  void SwapItems(int a, int b);
};
