#pragma once
// TISOBootOptionForm ("Bootable Option"): makes the open data image
// bootable with a boot image taken from a file, from the floppy disk in
// drive A: or from a multi-boot container (".mbi", applied as a whole menu).
// The emulation, load segment and sector count come from the expert
// settings or from the boot image's size. The dialog changes the image
// itself; its creator updates the boot indicator after OK.
#include <cstdint>

#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class OrvekISOControl;

// 1 to 4 hexadecimal digits (either case); false for anything else.
bool ParseHexDigits(const QString &text, uint32_t &value);
// Decimal digits only (at most 9); false for anything else.
bool ParseDecimalDigits(const QString &text, uint32_t &value);

// What a boot image of size bytes is booted as without expert settings.
struct BootEmulation {
  uint32_t Kind;    // El Torito emulation 0-4
  uint32_t Sectors; // sectors loaded
};
BootEmulation EmulationForSize(int64_t size);

class TISOBootOptionForm : public vcl::TForm {
public:
  // image: the open data image the dialog changes.
  TISOBootOptionForm(QWidget *owner, OrvekISOControl *image);

  void FormCreate() override;
  void FromFloppyBtnClick();
  void ExpertCheckBoxClick();
  void ImageFileEditChange();
  void ImageFileBrwBtnClick();
  void MBIFileBrwBtnClick();
  void OkBtnClick();
  // Loads the container named in MBIFileEdit and applies it to the image.
  void SetBootFromMultiBootFile();

  QGroupBox *GroupBox1, *ExpertGroupBox;
  QRadioButton *FromFloppyBtn, *FromMBIFileBtn, *FromFileBtn;
  QLineEdit *MBIFileEdit, *ImageFileEdit, *LSEdit, *SectorCountEdit;
  QToolButton *MBIFileBrwBtn, *ImageFileBrwBtn;
  QCheckBox *ExpertCheckBox;
  QComboBox *EnumComboBox;
  QPushButton *OkBtn, *CancelBtn;
  vcl::TOpenDialog BootOpenDialog, MBIOpenDialog;

private:
  // Shows text under "ERROR" and keeps the dialog open.
  void Refuse(const QString &text);
  OrvekISOControl *image_;
};
