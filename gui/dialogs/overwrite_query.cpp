#include "gui/dialogs/overwrite_query.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

TISOOWQueryForm::TISOOWQueryForm(QWidget *owner, const QString &text) : vcl::TForm(owner) {
  setObjectName("ISOOWQueryForm");
  setWindowTitle(vcl::MessageText(23, "Query"));
  MessageLabel = vcl::Named<QLabel>("MessageLabel", text);
  MessageLabel->setWordWrap(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  const struct {
    const char *name, *caption;
    int result;
  } kinds[] = {{"YesBtn", "&Yes", vcl::mrYes},
               {"NoBtn", "&No", vcl::mrNo},
               {"YesToAllBtn", "Yes To &All", vcl::mrYesToAll},
               {"NoToAllBtn", "N&o To All", vcl::mrNoToAll},
               {"CancelBtn", "Cancel", vcl::mrCancel}};
  for (const auto &kind : kinds) {
    auto *button = vcl::Named<QPushButton>(kind.name, kind.caption);
    const int result = kind.result;
    connect(button, &QPushButton::clicked, this, [this, result] { SetModalResult(result); });
    buttons->addWidget(button);
  }
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(MessageLabel);
  layout->addLayout(buttons);
}

void TISOOWQueryForm::FormCreate() { vcl::ApplyToForm(this); }
