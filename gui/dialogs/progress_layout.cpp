/*
 * Lays out a progress dialog in one column: the animation centred at the top, then the name line
 * when one is given, then the gauge, then a row with Cancel pushed to the right. The gauge and the
 * button are handed back so the caller can connect them to its work.
 */
#include "gui/dialogs/progress_layout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/vcl/components.h"

ProgressControls LayOutProgressForm(QDialog *form, QWidget *animation, QLabel *name) {
  ProgressControls made;
  made.Gauge = vcl::Named<QProgressBar>("ExtractProgressBar");
  made.Gauge->setRange(0, 0); // moving until the worker gives the range
  made.Cancel = vcl::Named<QPushButton>("CancelBitBtn", "Cancel");
  // Not auto-default, so pressing Enter in the dialog does not press Cancel.
  made.Cancel->setAutoDefault(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(made.Cancel);
  auto *layout = new QVBoxLayout(form);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->addWidget(animation, 0, Qt::AlignHCenter);
  if (name)
    layout->addWidget(name);
  layout->addWidget(made.Gauge);
  layout->addLayout(buttons);
  return made;
}
