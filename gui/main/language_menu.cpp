// The Language submenu of the View menu, loading a built-in language, and
// the "Language" setting that brings it back at the next start.
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileSystemModel>
#include <QActionGroup>
#include <QMenu>

#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/language_locale.h"
#include "gui/main/language_table.h"
#include "gui/vcl/components.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/settings.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/ui_script.h"

namespace {

const QString kLanguageValue = QStringLiteral("Language");

} // namespace

void TISOMakerForm::BuildLanguageMenu() {
  LanguageMenu = vcl::Named<QMenu>("Language1", "Language", this);
  QAction *first = ViewMenu->actions().isEmpty() ? nullptr : ViewMenu->actions().first();
  ViewMenu->insertMenu(first, LanguageMenu);
  ViewMenu->insertSeparator(first);
  auto *group = new QActionGroup(LanguageMenu);
  group->setExclusive(true);
  for (LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    QAction *item = LanguageMenu->addAction(QString::fromUtf8(row->Name));
    item->setStatusTip(QString::fromUtf8(row->Name));
    item->setToolTip(QString::fromUtf8(row->Name));
    item->setCheckable(true);
    item->setActionGroup(group);
    row->MenuItem = item;
    connect(item, &QAction::triggered, this, [this, item] { LanguageItemClick(item); });
  }
  LanguageTable[0].MenuItem->setChecked(true);
  checkedLanguage_ = LanguageTable[0].MenuItem;
  LanguageMenu->addSeparator();
  QAction *translate = LanguageMenu->addAction(vcl::MessageText(80, "Help us translate OrvekISO"));
  const QString hint =
      vcl::MessageText(81, "Translate OrvekISO into your native language or update exist native language.");
  translate->setStatusTip(hint);
  translate->setToolTip(hint);
  connect(translate, &QAction::triggered, this, [this] { TranslateItemClick(); });
}

bool TISOMakerForm::SwitchLanguage(LanguageRow *row) {
  // A missing resource leaves everything as it was, without a message.
  const std::optional<std::string> text = ReadLanguageResource(row->ResourceId);
  if (!text)
    return false;
  if (!Language.LoadLanguageText(*text)) {
    vcl::MessageBox(this, "Failed to change language!", "ERROR");
    return false;
  }
  Language.ApplyToForm(this);
  FollowLanguageLocale(LanguageLocale(row->Name));
  // Texts the window sets itself from messages are set again now rather than
  // at their next change: the capacity line, the listed folder's type names
  // and its status-bar line.
  UpdateCapacityDisplay();
  if (ListedFolder != nullptr)
    ShowFolder(ListedFolder);
  // The audio view's tool hints and caption, and the floppy view's folder
  // total (each does nothing outside its view).
  RetranslateAudioView();
  ShowDIFolderTotals();
  // The Explorer pane's models keep each file's type name; a language
  // change makes them ask the type names again.
  for (QObject *model : {static_cast<QObject *>(ExploreFiles), static_cast<QObject *>(ExploreFolders)}) {
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(model, &change);
  }
  // Open search windows speak the new language at once.
  for (TISOMakerSearch *window : SearchForms)
    Language.ApplyToForm(window);
  if (row->MenuItem != nullptr) {
    row->MenuItem->setChecked(true);
    checkedLanguage_ = row->MenuItem;
  }
  return true;
}

void TISOMakerForm::LoadLanguage(const std::string &name) {
  if (LanguageRow *row = FindLanguageRow(name))
    SwitchLanguage(row);
}

void TISOMakerForm::LanguageItemClick(QAction *item) {
  for (LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    if (row->MenuItem != item || item == nullptr)
      continue;
    if (SwitchLanguage(row))
      SaveLanguageSetting(item->statusTip().toStdString());
    else if (checkedLanguage_ != nullptr)
      checkedLanguage_->setChecked(true); // the mark stays on the last language that loaded
    return;
  }
}

bool TISOMakerForm::ReadLanguageSetting(std::string &name) {
  vcl::SettingsStore &store = vcl::Settings();
  if (!store.KeyExists(vcl::kSettingsKey)) {
    store.CreateKey(vcl::kSettingsKey);
    return false;
  }
  QString value;
  if (!store.ReadString(vcl::kSettingsKey, kLanguageValue, value))
    return false;
  name = value.left(1023).toStdString();
  return true;
}

void TISOMakerForm::SaveLanguageSetting(const std::string &name) {
  vcl::SettingsStore &store = vcl::Settings();
  if (!store.KeyExists(vcl::kSettingsKey) && !store.CreateKey(vcl::kSettingsKey))
    return;
  store.WriteString(vcl::kSettingsKey, kLanguageValue, QString::fromStdString(name));
}

// Where translators find how to help: under the program's reserved domain
// unless a setting names another page, as the Help menu's links.
void TISOMakerForm::TranslateItemClick() { OpenWebLink("TranslateAddress", "https://orvekiso.example/translate/"); }
