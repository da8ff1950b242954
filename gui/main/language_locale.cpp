#include "gui/main/language_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace {

struct NameLocale {
  const char *name;
  QLocale::Language language;
  QLocale::Territory territory;
};

const NameLocale kLocales[] = {
    {"English", QLocale::English, QLocale::UnitedStates},
    {"Chinese (Simplified)", QLocale::Chinese, QLocale::China},
    {"Chinese (Traditional)", QLocale::Chinese, QLocale::Taiwan},
    {"French", QLocale::French, QLocale::France},
    {"German", QLocale::German, QLocale::Germany},
    {"Danish", QLocale::Danish, QLocale::Denmark},
    {"Portuguese", QLocale::Portuguese, QLocale::Portugal},
    {"Swedish", QLocale::Swedish, QLocale::Sweden},
    {"Norwegian", QLocale::NorwegianBokmal, QLocale::Norway},
    {"Dutch", QLocale::Dutch, QLocale::Netherlands},
    {"Spanish", QLocale::Spanish, QLocale::Spain},
    {"Hungarian", QLocale::Hungarian, QLocale::Hungary},
    {"Russian", QLocale::Russian, QLocale::Russia},
    {"Italian", QLocale::Italian, QLocale::Italy},
    {"Albanian", QLocale::Albanian, QLocale::Albania},
    {"Korean", QLocale::Korean, QLocale::SouthKorea},
};

// Qt ships no translation of its own texts under some languages' names but
// a close one under another: its Brazilian Portuguese and its Nynorsk give
// the same button words as European Portuguese and Bokmål would.
const char *QtTranslationFallback(const QLocale &locale) {
  switch (locale.language()) {
  case QLocale::Portuguese: return "qtbase_pt_BR";
  case QLocale::NorwegianBokmal: return "qtbase_nn";
  default: return nullptr;
  }
}

} // namespace

QLocale LanguageLocale(const char *name) {
  for (const NameLocale &row : kLocales)
    if (name && std::strcmp(row.name, name) == 0)
      return QLocale(row.language, row.territory);
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

void FollowLanguageLocale(const QLocale &locale) {
  QLocale::setDefault(locale);
  // Qt's texts (the Explorer pane's "Folder", standard buttons, edit menus)
  // come from its translation files of the language; English needs none,
  // and a missing file leaves them English.
  static QTranslator qtBase;
  QCoreApplication::removeTranslator(&qtBase);
  if (locale.language() == QLocale::English)
    return;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  bool loaded = qtBase.load(locale, "qtbase", "_", folder);
  if (const char *fallback = QtTranslationFallback(locale); !loaded && fallback != nullptr)
    loaded = qtBase.load(QString::fromLatin1(fallback), folder);
  if (loaded)
    QCoreApplication::installTranslator(&qtBase);
}
