#pragma once
// TISOConvertorForm ("Convertor"): asks for the source file and the output
// file of one format conversion. The caller sets the caption and both file
// dialogs' default extensions and filters before showing it, and reads the
// two names after mrOk.
#include <functional>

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
  // "Convert" ends the form with mrOk once OutputCheck (when set) allows it;
  // otherwise the form stays open with both names, to be mended or left.
  void ConvertBitBtnClick();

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
  // Set by the caller: may the conversion write the output named now? It
  // asks or tells the user itself (over the form) before it says no.
  std::function<bool()> OutputCheck;
};
