#pragma once
// TISOConvertorForm ("Convertor"): asks for the source file and the output
// file of one format conversion. The caller sets the caption and both file
// dialogs' default extensions and filters before showing it, and reads the
// two names after mrOk.
#include "gui/vcl/file_dialogs.h"
#include "gui/vcl/form.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class TISOConvertorForm : public vcl::TForm {
public:
  explicit TISOConvertorForm(QWidget *owner);

  void FormCreate() override;
  // Browse for the source, then for the output file.
  void SpeedButton1Click();
  void SpeedButton2Click();
  // "Convert" is possible exactly when both names are given.
  void DstFileEditChange();

  QString SourceName() const;
  QString OutputName() const;

  QGroupBox *GroupBox1, *GroupBox2;
  QLineEdit *SrcFileEdit;
  QToolButton *SpeedButton1;
  QComboBox *DstFileEdit;
  QToolButton *SpeedButton2;
  QPushButton *ConvertBitBtn, *BitBtn2;
  vcl::TOpenDialog SrcOpenDialog;
  vcl::TSaveDialog DstSaveDialog;
};
