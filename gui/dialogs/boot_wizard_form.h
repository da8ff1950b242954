#pragma once
// TISOBootWizardForm ("Bootable Wizard "): defines one item of a multi-boot
// menu page by page: what it does (boot an image, a floppy, a hard disk, or
// reboot), where its boot image comes from, its menu text and its hot key.
// It works on its own copy of the item, so Cancel changes nothing; after OK
// the editor copies BootItem back.
#include <QLineEdit>
#include <vector>

#include "authoring/diskimage/multiboot_image.h"
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/form.h"

class QComboBox;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class OrvekISONodeFile;

// A hot-key field that takes plain keys only: a key pressed with Shift,
// Ctrl or Alt counts as the key alone. Its value is the key's virtual-key
// code (0 when none).
class THotKey : public QLineEdit {
public:
  explicit THotKey(QWidget *parent = nullptr);
  uint32_t HotKey() const { return hotKey_; }
  void SetHotKey(uint32_t key);
  // The virtual-key code of a Qt key; 0 for keys the field does not take.
  static uint32_t VirtualKeyOf(int qtKey);

protected:
  bool event(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  uint32_t hotKey_ = 0;
};

// The refusal of a hot key another boot item has (message 198, with the
// key as the hot-key field shows it).
QString HotKeyInUseText(uint32_t key);

class TISOBootWizardForm : public vcl::TForm {
public:
  // item: the item to edit (copied), or null for a new one; keysInUse: the
  // hot keys of the menu's other items, which this item may not take (a
  // boot menu starts only the first item of a key).
  TISOBootWizardForm(QWidget *owner, const _ORVEK_BOOT_ITEM *item, std::vector<uint32_t> keysInUse = {});

  void FormCreate() override;
  void LoadItem();
  void FromImageRadioBtnClick();
  void NextBtnClick();
  void BackBtnClick();
  void BWPageControlChange();
  void BootDescEditChange();
  void FinishBtnClick();
  void ImageFileBrwBtnClick();
  void FromCompBrwBtnClick();
  void FromImageFileBrwBtnClick();

  std::vector<QWidget *> PageHistory;
  _ORVEK_BOOT_ITEM BootItem;
  std::vector<uint32_t> KeysInUse;
  OrvekISONodeFile *ChosenNode = nullptr;

  QStackedWidget *BWPageControl;
  QWidget *BootTypeTabSheet, *BITabSheet, *DescTabSheet, *BootDiskTabSheet;
  QRadioButton *BBRadioBtn, *BFRadioBtn, *BHRadioBtn, *RebootRadioBtn;
  QRadioButton *NoChangeRadioBtn, *FromFileRadioBtn, *FromCompRadioBtn, *FromImageRadioBtn, *FromFloppyRadioBtn;
  QLineEdit *ImageFileEdit, *FromCompEdit, *FromImageEdit, *BootDescEdit;
  QToolButton *ImageFileBrwBtn, *FromCompBrwBtn, *FromImageFileBrwBtn;
  THotKey *BootHotKey;
  QComboBox *BootFromComboBox;
  QPushButton *BackBtn, *NextBtn, *FinishBtn, *CancelBtn;
  vcl::TOpenDialog BootOpenDialog;

private:
  // Settles the image source of BITabSheet; false keeps the page.
  bool AcceptImageSource();
  void GoTo(QWidget *page);
  void Refuse(const QString &text);
};
