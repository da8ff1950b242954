#pragma once
// Where the texts a user sees come from. Forms call ApplyToForm first in
// their creation handler and look up message texts by id with their English
// default; the language object plugs itself in here. Until a language is
// loaded both leave the built-in English as it is.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vcl {

struct TextSource {
  // Translates a form's components from the section named after the form.
  std::function<void(QWidget *form)> ApplyToForm;
  // The text of a decimal message id, or the English default.
  std::function<QString(int id, const char *english)> LookupMessageText;
};

// The source in force (both members may be empty).
TextSource &Texts();

// Runs the form translation when one is plugged in.
void ApplyToForm(QWidget *form);
// The message text of id, or english when no language supplies one.
QString MessageText(int id, const char *english);
// Fills the "%s" places of text with values, in turn, each place once: the
// search for the next place goes on after the value just put in, so a
// value holding "%s" (a file name may) stays as it is.
QString FillIn(QString text, const QStringList &values);

} // namespace vcl
