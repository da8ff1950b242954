#pragma once
// The locale that goes with a built-in language: Qt looks up localised
// texts it owns (such as the MIME database's type names) and collates names
// through the default locale.
#include <QLocale>

// The locale of a language row's name ("German" -> de); English (United
// States) for a name not in the table.
QLocale LanguageLocale(const char *name);
// Makes Qt's own localised texts (type names of the MIME database, the
// Explorer pane's "Folder", standard buttons) and the collation of names
// follow locale, process-wide.
void FollowLanguageLocale(const QLocale &locale);
