#include "gui/vcl/texts.h"

namespace vcl {

TextSource &Texts() {
  static TextSource source;
  return source;
}

void ApplyToForm(QWidget *form) {
  if (Texts().ApplyToForm)
    Texts().ApplyToForm(form);
}

QString MessageText(int id, const char *english) {
  if (Texts().LookupMessageText)
    return Texts().LookupMessageText(id, english);
  return QString::fromUtf8(english);
}

} // namespace vcl
