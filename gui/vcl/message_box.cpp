#include "gui/vcl/message_box.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "gui/vcl/ui_script.h"

namespace vcl {
namespace {

// Width a title bar gives its icon and its buttons beside the caption.
constexpr int kTitleBarButtons = 140;

} // namespace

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
  // The box takes the width of its text; a short text would leave the
  // caption cut in the title bar. Room is kept for the caption in the
  // title bar's (often bold) font and the bar's buttons.
  QFont titleFont = box.font();
  titleFont.setBold(true);
  const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarButtons;
  if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
    grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  switch (box.exec()) {
  case QMessageBox::Ok: return IDOK;
  case QMessageBox::Yes: return IDYES;
  case QMessageBox::No: return IDNO;
  default: return IDCANCEL;
  }
}

} // namespace vcl
