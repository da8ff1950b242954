/*
 * A fixed-size preview of a text screen: white monospaced text on black, read-only, with no
 * wrapping and no scroll bars. The window is sized to fit kColumns by kRows characters exactly,
 * and FormCreate clears any earlier text.
 */
#include "gui/dialogs/preview_form.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

TISOPreviewForm::TISOPreviewForm(QWidget *owner) : vcl::TForm(owner) {
  setObjectName("ISOPreviewForm");
  setWindowTitle("Preview");
  PrevMemo = vcl::Named<QPlainTextEdit>("PrevMemo");
  PrevMemo->setReadOnly(true);
  PrevMemo->setFrameShape(QFrame::NoFrame);
  PrevMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  PrevMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PrevMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  PrevMemo->setFont(font);
  QPalette colours = PrevMemo->palette();
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Text, Qt::white);
  PrevMemo->setPalette(colours);
  PrevMemo->setAutoFillBackground(true);
  PrevMemo->document()->setDocumentMargin(4);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PrevMemo);
  // The client area holds the whole text screen in the font in use.
  const QFontMetrics metrics(font);
  // Twice the document margin of 4, plus 2 pixels.
  const int margin = 2 * 4 + 2;
  // The width counts the advance of 'M', so every character of the fixed-pitch font fits.
  setFixedSize(kColumns * metrics.horizontalAdvance('M') + margin, kRows * metrics.lineSpacing() + margin);
}

void TISOPreviewForm::FormCreate() {
  vcl::ApplyToForm(this);
  // Starts every showing with an empty screen.
  PrevMemo->clear();
}
