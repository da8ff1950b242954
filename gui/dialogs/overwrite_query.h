#pragma once
// TISOOWQueryForm: asks whether an item that clashes with an existing one
// replaces it: Yes, No, Yes To All, No To All or Cancel (the modal result).
// A plain form with the five buttons; its full form comes with the choosers
// inside an image.
#include <QString>

#include "gui/vcl/form.h"

class QLabel;

class TISOOWQueryForm : public vcl::TForm {
public:
  TISOOWQueryForm(QWidget *owner, const QString &text);
  void FormCreate() override;

  QLabel *MessageLabel;
};
