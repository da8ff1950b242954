#pragma once
// TTextViewForm ("TextViewForm"): shows a local file as plain text, read
// only, for viewing a file of an image as text.
#include <QString>

#include "gui/vcl/form.h"

class QPlainTextEdit;
class QPushButton;

class TTextViewForm : public vcl::TForm {
public:
  TTextViewForm(QWidget *owner, const QString &path);
  void FormCreate() override;

  QPlainTextEdit *TextMemo;
  QPushButton *CloseButton;

private:
  QString path_;
};

// Shows path in the text viewer, modally.
void ShowTextFile(QWidget *owner, const QString &path);
