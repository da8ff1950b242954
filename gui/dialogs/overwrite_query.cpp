/*
 * Asks whether to overwrite a clashing item, with five buttons that each close the dialog with
 * their own modal result. The constructor builds the question text, the buttons and the layout,
 * and FormCreate translates the form and loads the question icon.
 */
#include "gui/dialogs/overwrite_query.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

TISOOWQueryForm::TISOOWQueryForm(QWidget *owner, const QString &text) : vcl::TForm(owner) {
  setObjectName("ISOOWQueryForm");
  setWindowTitle("Query for overwriting");
  Image1 = vcl::Named<QLabel>("Image1");
  Image1->setFixedSize(32, 32);
  // A caller passing an empty text gets this default question, which still contains its %s
  // placeholder.
  MessageLabel = vcl::Named<QLabel>("MessageLabel", "%s has already been existed. Do you want to overwrite it?");
  MessageLabel->setWordWrap(true);
  MessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  MessageLabel->setMinimumWidth(360);
  if (!text.isEmpty())
    MessageLabel->setText(text);

  // Each button is bound to its member and closes the dialog by setting its modal result.
  const struct {
    QPushButton *&button;
    const char *name, *caption;
    int result;
  } kinds[] = {{YesBtn, "YesBtn", "&Yes", vcl::mrYes},
               {NoBtn, "NoBtn", "&No", vcl::mrNo},
               {AllYesBtn, "AllYesBtn", "Yes To &All", vcl::mrYesToAll},
               {AllNoBtn, "AllNoBtn", "No To A&ll", vcl::mrNoToAll},
               {BitBtn5, "BitBtn5", "Cancel", vcl::mrCancel}};
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (const auto &kind : kinds) {
    kind.button = vcl::Named<QPushButton>(kind.name, kind.caption);
    // With auto-default off, only YesBtn answers Enter.
    kind.button->setAutoDefault(false);
    const int result = kind.result;
    connect(kind.button, &QPushButton::clicked, this, [this, result] { SetModalResult(result); });
    buttons->addWidget(kind.button);
  }
  YesBtn->setDefault(true);

  auto *question = new QHBoxLayout;
  question->setSpacing(14);
  question->addWidget(Image1, 0, Qt::AlignTop);
  question->addWidget(MessageLabel, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 12);
  layout->setSpacing(14);
  layout->addLayout(question, 1);
  layout->addLayout(buttons);
  setSizeGripEnabled(false);
}

void TISOOWQueryForm::FormCreate() {
  vcl::ApplyToForm(this);
  // The standard question icon of the current style, drawn at the label's fixed 32×32 size.
  Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
}
