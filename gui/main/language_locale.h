#pragma once
// The locale that goes with a built-in language: Qt looks up localised
// texts it owns (such as the MIME database's type names) and collates names
// through the default locale.
#include <QLocale>

// The locale of a language row's name ("German" -> de); English (United
// States) for a name not in the table.
QLocale LanguageLocale(const char *name);
