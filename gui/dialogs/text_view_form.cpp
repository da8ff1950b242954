/*
 * Builds a read-only text viewer that does not wrap lines and uses a fixed-pitch font, and decides
 * how View opens a local file. The constructor only creates the memo and the Close button.
 * FormCreate, which runs later, applies the form texts, sets the window title to the file name and
 * loads the file. ViewDocument tries the desktop's program first and uses this viewer only for
 * plain text.
 */
#include "gui/dialogs/text_view_form.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/ui_script.h"

namespace {

// More than a viewer needs to show; a larger file shows its beginning.
constexpr qint64 kMostBytes = qint64(8) << 20;

} // namespace

TTextViewForm::TTextViewForm(QWidget *owner, const QString &path) : vcl::TForm(owner), path_(path) {
  setObjectName("TextViewForm");
  resize(640, 480);
  TextMemo = vcl::Named<QPlainTextEdit>("TextMemo");
  TextMemo->setReadOnly(true);
  TextMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  TextMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  CloseButton = vcl::Named<QPushButton>("CloseButton", "&Close");
  // Close ends the modal loop; ShowTextFile does not read the result.
  connect(CloseButton, &QPushButton::clicked, this, [this] { SetModalResult(vcl::mrOk); });
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(CloseButton);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(TextMemo, 1);
  layout->addLayout(buttons);
}

void TTextViewForm::FormCreate() {
  vcl::ApplyToForm(this);
  setWindowTitle(QFileInfo(path_).fileName());
  // Sets the caption again through message text 48, after ApplyToForm has set the form's texts.
  CloseButton->setText(vcl::MessageText(48, "&Close"));
  QFile file(path_);
  // A file that cannot be opened leaves the memo empty. A longer file is cut at kMostBytes before
  // UTF-8 decoding, so the cut can split a multi-byte character at the end.
  if (file.open(QIODevice::ReadOnly))
    TextMemo->setPlainText(QString::fromUtf8(file.read(kMostBytes)));
}

void ShowTextFile(QWidget *owner, const QString &path) {
  // The unique_ptr frees the form once ShowModal returns.
  std::unique_ptr<TTextViewForm> form(vcl::CreateForm<TTextViewForm>(owner, path));
  form->ShowModal();
}

void ViewDocument(QWidget *owner, const QString &path) {
  // A file that is not plain text goes to the desktop opener with its own message. A text file
  // falls back on this viewer only when the desktop cannot open it.
  if (!QMimeDatabase().mimeTypeForFile(path).inherits("text/plain")) {
    vcl::OpenDocumentOrSay(owner, path);
    return;
  }
  if (!vcl::OpenDocument(path))
    ShowTextFile(owner, path);
}
