#pragma once
// Message boxes owned by the window that shows them, with the caption and
// buttons each caller names. Returns IDOK, IDCANCEL, IDYES or IDNO.
#include <QString>

#include "gui/vcl/modal_result.h"

class QWidget;

namespace vcl {

int MessageBox(QWidget *owner, const QString &text, const QString &caption, Buttons buttons = Buttons::Ok);

} // namespace vcl
