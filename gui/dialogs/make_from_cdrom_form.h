#pragma once
// TISOMakeFromCDRomForm: the dialog of reading a disc into an image: the
// drive, the output file, the output format or the boot-image export. It
// keeps the drive list scanned while it lives, so the drives it lists stay
// valid for the copy that follows.
#include <QString>
#include <functional>

#include "engine/device/cdc_records.h"
#include "engine/image/growable_array.h"
#include "gui/vcl/form.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// name with its file name's extension replaced by extension (".iso"): the
// file name starts after the last '\' or '/', else after the last ':'; its
// last '.' and what follows go. An empty name stays empty.
QString ReplaceFileExtension(const QString &name, const QString &extension);

class TISOMakeFromCDRomForm : public vcl::TForm {
public:
  explicit TISOMakeFromCDRomForm(QWidget *owner);
  ~TISOMakeFromCDRomForm() override;

  void FormCreate() override;
  void FormDestroy();
  void FillDriveList();
  void ISONameEditChange();
  void SpeedButton1Click();
  void FormatComboBoxChange();
  void CDImageRadioButtonClick();
  void RadioButton2Click();
  // "OK" ends the form with mrOk once OutputCheck (when set) allows it.
  void OKBitBtnClick();

  _Array<_CDC_CDROM_INFO> Drives{28};

  QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
  QLabel *Label1;
  QComboBox *DriverComboBox;
  QLineEdit *ISONameEdit;
  QToolButton *SpeedButton1;
  QComboBox *FormatComboBox;
  QRadioButton *CDImageRadioButton, *RadioButton2;
  QPushButton *OKBitBtn, *BitBtn3;
  // Set by the caller: may the read write the output named now? It tells
  // or asks the user itself (over the form) before it says no; the form
  // then stays open with its choices.
  std::function<bool()> OutputCheck;

private:
  // The extension the format or the export asks for.
  void ApplyExtension();
  bool scanned_ = false;
};
