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
// Opens a local file with the desktop's program. When the desktop has none,
// a text file is shown in the text viewer above and any other file is named
// in a message box, so a View never ends in nothing.
void ViewDocument(QWidget *owner, const QString &path);
