#pragma once
// TISOPreviewForm ("Preview"): a boot menu's screen as the PC shows it,
// white fixed-pitch text on black, sized for 80 columns by 25 lines. The
// caller puts the text into PrevMemo and shows the form.
#include "gui/vcl/form.h"

class QPlainTextEdit;

class TISOPreviewForm : public vcl::TForm {
public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  explicit TISOPreviewForm(QWidget *owner);
  void FormCreate() override;

  QPlainTextEdit *PrevMemo;
};
