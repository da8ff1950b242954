#pragma once
// TAboutForm ("About Orvek ISO Maker"): the program's picture, title and
// version, and a Close button.
#include "gui/vcl/form.h"

class QLabel;
class QPushButton;

class TAboutForm : public vcl::TForm {
public:
  explicit TAboutForm(QWidget *owner);
  void FormCreate() override;

  QLabel *Image1, *fcLabel3, *fcLabel1, *fcLabel2;
  QPushButton *BitBtn1;
};

// "Version: " then the version and build numbers.
QString VersionLine();
