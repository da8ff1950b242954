#include "gui/vcl/message_box.h"

#include <QMessageBox>

#include "gui/vcl/ui_script.h"

namespace vcl {

int MessageBox(QWidget *owner, const QString &text, const QString &caption, Buttons buttons) {
  if (UiScript *script = CurrentScript())
    return script->AnswerMessageBox({text, caption, buttons});
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  switch (buttons) {
  case Buttons::Ok: set = QMessageBox::Ok; break;
  case Buttons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
  case Buttons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
  case Buttons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  QMessageBox box(buttons == Buttons::Ok ? QMessageBox::NoIcon : QMessageBox::Question, caption, text, set, owner);
  switch (box.exec()) {
  case QMessageBox::Ok: return IDOK;
  case QMessageBox::Yes: return IDYES;
  case QMessageBox::No: return IDNO;
  default: return IDCANCEL;
  }
}

} // namespace vcl
