#pragma once
// TISOOWQueryForm ("Query for overwriting"): asked when an item being added,
// copied, moved or dropped meets an item of the same name. Its modal result
// answers for this item (mrYes replace, mrNo skip), for every further clash
// of the same command (mrYesToAll, mrNoToAll), or ends the command (mrCancel,
// also when the window is closed).
#include <QString>

#include "gui/vcl/form.h"

class QLabel;
class QPushButton;

class TISOOWQueryForm : public vcl::TForm {
public:
  // text: the question, already formatted with the clashing item's name.
  TISOOWQueryForm(QWidget *owner, const QString &text);
  // Translates the form and puts the system's question picture in Image1.
  void FormCreate() override;

  QLabel *Image1;
  QLabel *MessageLabel;
  QPushButton *YesBtn, *NoBtn, *AllYesBtn, *AllNoBtn, *BitBtn5;
};
