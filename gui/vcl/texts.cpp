/*
 * Routes texts through one shared TextSource, falling back to built-in English.
 */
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

QString FillIn(QString text, const QStringList &values) {
  qsizetype from = 0;
  for (const QString &value : values) {
    const qsizetype at = text.indexOf("%s", from);
    if (at < 0)
      break;
    text.replace(at, 2, value);
    // "Copy %s to %s" with "a%s" and "b": the place at 5 becomes "a%s", search resumes at 8,
    // giving "Copy a%s to b".
    from = at + value.size();
  }
  return text;
}

} // namespace vcl
