// The language object: the parser's edge cases, applying a file to real
// forms, loading at start and from the menu, and engine error texts.
#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/main/language_table.h"
#include "gui/main/multi_language.h"
#include "gui/vcl/type_info.h"
#include "gui/vcl/form.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/ui_script.h"
#include "support/form_helpers.h"
#include "support/gui_fixtures.h"
#include "support/scripted_ui.h"

namespace {

std::string ValueOf(const OrvekMultiLanguage &language, const std::string &section, const std::string &name) {
  auto *found = static_cast<OrvekMultiObj *>(language.Root.FindChild(section));
  if (found == nullptr || !found->IsSection)
    return "<no section>";
  OrvekMultiProperty *entry = found->FindChild(name);
  return entry ? entry->ValueText() : "<no entry>";
}

struct ParseCase {
  const char *text;
  bool ok;
  int code, line;
};

TEST(LanguageParser, ErrorCodesAndLines) {
  const std::string longLine(4097, ';');
  const std::string longLf = "a=1\n" + std::string(4100, ';');
  const ParseCase cases[] = {
      {":-\r\n", false, 2, 1},
      {"; c\r\n:+S\r\n:-\r\n:-\r\n", false, 2, 4},
      {":+S\r\na = 'open\r\n", false, 2, 2},
      {":+S\r\na = 12abc\r\n", false, 2, 2},
      {":+S\r\na = 12.5x\r\n", false, 2, 2},
      {":+S\r\na 1\r\n", false, 2, 2},
      {":+S\r\n:*\r\n", false, 2, 2},
      {":+\r\n", false, 2, 1},
      {":+S.x\r\n", false, 2, 1},
      {"a=1\r\na.b=2\r\n", false, 2, 2},
      {":+S\r\n:-\r\nS=1\r\n", false, 2, 3},
      {"a=1\r\n:+a\r\n", false, 2, 2},
      {"#x\r\n", false, 2, 1},
      {"a = abc\r\n", false, 2, 1},
      {"a = 4294967296\r\n", false, 2, 1},
      {"a = 0x1G\r\n", false, 2, 1},
      {"\t  ; indented comment\r\n\r\n:+S ; note\r\n:+T\r\n", true, 0, 6},
      {"a=1\r\r\n", true, 0, 4},
  };
  for (const ParseCase &c : cases) {
    OrvekMultiLanguage language;
    EXPECT_EQ(language.LoadLanguageText(c.text), c.ok) << c.text;
    EXPECT_EQ(language.ErrorCode, c.code) << c.text;
    EXPECT_EQ(language.ErrorLine, c.line) << c.text;
    if (!c.ok) {
      EXPECT_TRUE(language.Root.Children.empty());
      EXPECT_EQ(language.Strings, nullptr);
    }
  }
  OrvekMultiLanguage language;
  EXPECT_FALSE(language.LoadLanguageText(longLine));
  EXPECT_EQ(language.ErrorCode, 1);
  EXPECT_EQ(language.ErrorLine, 1);
  // LF alone is no line break: the whole text is one (too long) line.
  EXPECT_FALSE(language.LoadLanguageText(longLf));
  EXPECT_EQ(language.ErrorCode, 1);
  // ...and a short one keeps only its first entry, the rest being ignored
  // after the quoted value.
  ASSERT_TRUE(language.LoadLanguageText("Strings.7 = \"a\"\nStrings.8 = \"b\""));
  EXPECT_EQ(language.LookupMessageText("7", "x"), "a");
  EXPECT_EQ(language.LookupMessageText("8", "x"), "x");
  // A section name must end in a blank, a tab, ";" or the line's end.
  EXPECT_FALSE(language.LoadLanguageText(":+Strings\n7 = \"a\""));
}

TEST(LanguageParser, ValuesSectionsAndFirstMatch) {
  OrvekMultiLanguage language;
  ASSERT_TRUE(language.LoadLanguageText(":+F\r\n"
                                        "  a = 'It\\'s'  ; comment\r\n"
                                        "  b = 12.5\r\n"
                                        "  c = 0x1F ; comment\r\n"
                                        "  d =\r\n"
                                        "  e\t=\t\"say 'hi'\" tail is ignored\r\n"
                                        "  f = 42 ; comment\r\n"
                                        ":-\r\n"
                                        ":+Other\r\n"
                                        "  a = 1\r\n"
                                        ":-\r\n"
                                        ":+F\r\n"
                                        "  a = 'later'\r\n"
                                        "  ISOListView.Columns.1.Caption = 'Size'\r\n"
                                        ":-\r\n"));
  EXPECT_EQ(language.ErrorCode, 0);
  // The backslash stays; the later value of a repeated property wins in the
  // reopened section.
  EXPECT_EQ(ValueOf(language, "F", "a"), "later");
  ASSERT_TRUE(language.LoadLanguageText(":+F\r\na = 'It\\'s'\r\n:-"));
  EXPECT_EQ(ValueOf(language, "F", "a"), "It\\'s");

  ASSERT_TRUE(language.LoadLanguageText(":+F\r\nb = 12.5\r\nc = 0x1F ; x\r\nd =\r\ne=\"say 'hi'\" x\r\nf = 42 ; c\r\n"
                                        "g = 'q'\r\n:-\r\n:+F\r\nh=1\r\n:-\r\n:+Strings\r\n5 = \"Ordner\"\r\n"));
  auto *f = static_cast<OrvekMultiObj *>(language.Root.FindChild("F"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(language.Root.Children.size(), 2u); // F reopened, not added twice
  EXPECT_EQ(std::get<double>(f->FindChild("b")->Value), 12.5);
  EXPECT_EQ(std::get<int32_t>(f->FindChild("c")->Value), 31);
  EXPECT_EQ(std::get<int32_t>(f->FindChild("d")->Value), 0);
  EXPECT_EQ(std::get<std::string>(f->FindChild("e")->Value), "say 'hi'");
  EXPECT_EQ(std::get<int32_t>(f->FindChild("f")->Value), 42);
  EXPECT_EQ(f->Children.back()->Name, "h");
  // The Strings section left open at the end is closed silently.
  EXPECT_EQ(language.LookupMessageText("5", "Directory"), "Ordner");
  EXPECT_EQ(language.LookupMessageText("6", "%s exists"), "%s exists");
  EXPECT_EQ(language.LookupMessageText("6", nullptr), "");
  EXPECT_EQ(language.LookupMessageText("05", "x"), "x"); // names match exactly

  // Names are case-sensitive and the first child of a name is found.
  OrvekMultiObj root;
  for (const char *name : {"a", "A", "a"}) {
    root.Children.push_back(std::make_unique<OrvekMultiProperty>());
    root.Children.back()->Name = name;
    root.Children.back()->Value = int32_t(root.Children.size());
  }
  EXPECT_EQ(root.FindChild("a")->ValueText(), "1");
  EXPECT_EQ(root.FindChild("A")->ValueText(), "2");
  // "Columns" parts become column sections.
  ASSERT_TRUE(language.LoadLanguageText("V.Columns.0.Caption = 'N'"));
  auto *v = static_cast<OrvekMultiObj *>(language.Root.FindChild("V"));
  EXPECT_NE(dynamic_cast<OrvekMultiColumns *>(v->FindChild("Columns")), nullptr);
}

TEST(LanguageApply, CaptionsHintsAndColumnsOnARealForm) {
  testsupport::MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  const int propertiesBefore = form.Open1->dynamicPropertyNames().size();
  OrvekMultiLanguage language;
  ASSERT_TRUE(language.LoadLanguageText(":+ISOMakerForm\r\n"
                                        "  Open1.Caption = '&Öffnen ...'\r\n"
                                        "  Open1.NoSuchProperty = 'x'\r\n"
                                        "  NoSuchComponent.Caption = 'x'\r\n"
                                        "  ToolButton1.Hint = 'Abbilddatei öffnen.'\r\n"
                                        "  fcLabel1.Width = 0x80\r\n"
                                        "  Open1.objectName = 'Hijacked'\r\n"
                                        "  ISOListView.Columns.1.Caption = 'Größe'\r\n"
                                        "  ISOListView.Columns.9.Caption = 'none'\r\n"
                                        "  ISOListView.Columns.x.Caption = 'none'\r\n"
                                        "  Exit1.Caption = 'B&eenden'\r\n"
                                        ":-\r\n"
                                        ":+OtherForm\r\n  Exit1.Caption = 'wrong'\r\n:-\r\n"));
  EXPECT_TRUE(language.ApplyToForm(&form));
  EXPECT_EQ(form.Open1->text(), "&Öffnen ...");
  EXPECT_EQ(form.ToolButton1->toolTip(), "Abbilddatei öffnen.");
  EXPECT_EQ(form.fcLabel1->width(), 128);
  EXPECT_EQ(form.ISOListView->model()->headerData(1, Qt::Horizontal).toString(), "Größe");
  EXPECT_EQ(form.ISOListView->model()->headerData(0, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(form.Exit1->text(), "B&eenden"); // applied after the skipped lines
  EXPECT_EQ(form.Open1->dynamicPropertyNames().size(), propertiesBefore);
  EXPECT_EQ(form.Open1->objectName(), "Open1");
  EXPECT_FALSE(form.Open1->property("NoSuchProperty").isValid());

  // A form without a section keeps its texts.
  QWidget other;
  other.setObjectName("ISOSaveForm");
  EXPECT_FALSE(language.ApplyToForm(&other));
  EXPECT_FALSE(OrvekMultiLanguage().ApplyToForm(&form));
}

std::optional<std::string> CorruptResource(uint32_t) { return std::string(":+ISOMakerForm\r\n:-\r\n:-\r\n"); }

QAction *LanguageItem(const char *name) { return FindLanguageRow(name)->MenuItem; }

TEST(LanguageMenu, StoredLanguageLoadsAtStartAndTheMenuSwitches) {
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  store.Keys[vcl::kSettingsKey]["Language"] = {false, 0, "german"};
  TISOMakerForm *form = vcl::CreateForm<TISOMakerForm>();
  EXPECT_EQ(form->Open1->text(), "Ö&ffnen ...");
  EXPECT_TRUE(LanguageItem("German")->isChecked());
  EXPECT_FALSE(LanguageItem("English")->isChecked());
  // The Language submenu: first item of View, separator after it, sixteen
  // radio items, then the translation item.
  QList<QAction *> view = form->ViewMenu->actions();
  ASSERT_GE(view.size(), 3);
  EXPECT_EQ(view[0]->menu(), form->LanguageMenu);
  EXPECT_TRUE(view[1]->isSeparator());
  QList<QAction *> items = form->LanguageMenu->actions();
  ASSERT_EQ(items.size(), 18);
  EXPECT_EQ(items[0]->text(), "English");
  EXPECT_EQ(items[15]->text(), "Korean");
  EXPECT_TRUE(items[16]->isSeparator());
  EXPECT_EQ(items[17]->text(), "Help us translate OrvekISO");
  EXPECT_FALSE(items[17]->isCheckable());

  // Messages (such as the empty-rename refusal) come in German.
  EXPECT_EQ(vcl::MessageText(7, "Name can not be empty!"), "Der Name darf nicht leer sein!");
  EXPECT_EQ(vcl::MessageText(2, "ERROR"), "FEHLER");

  // A click loads and stores the language's name.
  LanguageItem("Russian")->trigger();
  EXPECT_TRUE(LanguageItem("Russian")->isChecked());
  EXPECT_EQ(store.Keys[vcl::kSettingsKey]["Language"].Text, "Russian");
  EXPECT_EQ(form->Exit1->text(), "В&ыход");

  // A resource that does not parse: the failure box, an empty language,
  // the texts and the mark as they were, the setting unchanged.
  LanguageResourceReader previous = SetLanguageResourceReader(CorruptResource);
  ui.MessageBoxes.clear();
  LanguageItem("French")->trigger();
  SetLanguageResourceReader(previous);
  ASSERT_EQ(ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(ui.MessageBoxes[0].Text, "Failed to change language!");
  EXPECT_EQ(ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_TRUE(form->Language.Root.Children.empty());
  EXPECT_EQ(form->Exit1->text(), "В&ыход");
  EXPECT_TRUE(LanguageItem("Russian")->isChecked());
  EXPECT_FALSE(LanguageItem("French")->isChecked());
  EXPECT_EQ(store.Keys[vcl::kSettingsKey]["Language"].Text, "Russian");
  EXPECT_EQ(vcl::MessageText(2, "ERROR"), "ERROR");
  delete form;
}

TEST(LanguageMenu, SwitchRetranslatesCapacityExplorerHeadersAndTypeNames) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // as the program starts
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  TISOMakerForm *form = vcl::CreateForm<TISOMakerForm>();
  QAbstractItemModel *explorer = form->ExploreShellList->model();
  auto headers = [&] {
    QStringList texts;
    for (int column = 0; column < explorer->columnCount(); ++column)
      texts << explorer->headerData(column, Qt::Horizontal).toString();
    return texts;
  };
  EXPECT_EQ(form->CapabilityLabel->text(), "Total Size: 0M");
  EXPECT_EQ(headers(), QStringList({"Name", "Size", "Type", "Date Modified"}));
  // A folder with a text file in the Explorer pane, its type as listed there.
  testsupport::ScratchDir dir;
  testsupport::WriteWholeFile(dir / "notes.txt", "some notes\n");
  emit form->ExploreShellCombo->textActivated(QString::fromStdString(dir.path()));
  auto listedType = [&] {
    const QModelIndex file = form->ExploreFiles->index(QString::fromStdString(dir / "notes.txt"), 2);
    return form->ExploreFiles->data(file).toString();
  };
  for (int i = 0; i < 200 && listedType().isEmpty(); ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(listedType(), "plain text document");
  QString type;
  GetTypeInfoByName("notes.txt", type);
  EXPECT_EQ(type, "plain text document");

  LanguageItem("German")->trigger();
  // At once, not at the next refresh.
  EXPECT_EQ(form->CapabilityLabel->text(), "Gesamtgröße: 0M");
  EXPECT_EQ(form->fcLabel1->text(), "Max. 700M (10G bei DVD)");
  EXPECT_EQ(headers(), QStringList({"Name", "Größe", "Typ", "Änderungsdatum"}));
  EXPECT_EQ(form->ExploreShellList->header()->model()->headerData(3, Qt::Horizontal).toString(), "Änderungsdatum");
  // The MIME database's type names follow the language's locale.
  GetTypeInfoByName("notes.txt", type);
  EXPECT_EQ(type, "Einfaches Textdokument");
  EXPECT_EQ(listedType(), "Einfaches Textdokument");
  // The capacity display run by the refresh keeps the translated label.
  form->UpdateCapacityDisplay();
  EXPECT_EQ(form->fcLabel1->text(), "Max. 700M (10G bei DVD)");
  // Qt's own texts (the Explorer pane's folder type, standard buttons)
  // come from Qt's German translation.
  const QFileInfo folder(QDir::tempPath());
  const QString germanFolder = QAbstractFileIconProvider().type(folder);
  EXPECT_NE(germanFolder, "Folder");

  LanguageItem("English")->trigger();
  EXPECT_EQ(QAbstractFileIconProvider().type(folder), "Folder") << germanFolder.toStdString();
  EXPECT_EQ(form->CapabilityLabel->text(), "Total Size: 0M");
  EXPECT_EQ(headers(), QStringList({"Name", "Size", "Type", "Date Modified"}));
  GetTypeInfoByName("notes.txt", type);
  EXPECT_EQ(type, "plain text document");
  delete form;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(LanguageMenu, UnknownStoredNameKeepsEnglish) {
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  store.Keys[vcl::kSettingsKey]["Language"] = {false, 0, "Klingon"};
  TISOMakerForm *form = vcl::CreateForm<TISOMakerForm>();
  EXPECT_EQ(form->Exit1->text(), "E&xit");
  EXPECT_TRUE(LanguageItem("English")->isChecked());
  EXPECT_TRUE(ui.MessageBoxes.empty());
  delete form;
}

// The menu names the language "Korean"; a setting stored under the name
// earlier versions showed ("Korea") still brings it back.
TEST(LanguageMenu, KoreanIsNamedSoAndTheOldStoredNameStillLoadsIt) {
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  store.Keys[vcl::kSettingsKey]["Language"] = {false, 0, "Korea"};
  TISOMakerForm *form = vcl::CreateForm<TISOMakerForm>();
  ASSERT_NE(LanguageItem("Korean"), nullptr);
  EXPECT_TRUE(LanguageItem("Korean")->isChecked());
  EXPECT_NE(form->Exit1->text(), "E&xit");
  LanguageItem("English")->trigger();
  LanguageItem("Korean")->trigger();
  EXPECT_EQ(store.Keys[vcl::kSettingsKey]["Language"].Text, "Korean");
  delete form;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Qt's own texts in the program's questions (their Yes, No and Cancel)
// follow the language chosen in the menu. Qt ships none under Portuguese's
// or Bokmål's own names; its Brazilian Portuguese and its Nynorsk give the
// same button words.
TEST(LanguageMenu, QuestionButtonsSpeakTheChosenLanguage) {
  const struct {
    const char *language;
    QStringList buttons;
  } cases[] = {
      {"Portuguese", {"Sim", "Não", "Cancelar"}},
      {"Norwegian", {"Ja", "Nei", "Avbryt"}},
      {"German", {"Ja", "Nein", "Abbrechen"}},
      {"English", {"Yes", "No", "Cancel"}},
  };
  testsupport::ScratchDir dir;
  testsupport::WriteWholeFile(dir / "note.txt", "an edit\n");
  for (const auto &test : cases) {
    SCOPED_TRACE(test.language);
    testsupport::MainWindowHarness h;
    h.Form->show();
    LanguageItem("German")->trigger(); // a language with Qt's texts before, so none stays from the start
    LanguageItem(test.language)->trigger();
    ASSERT_TRUE(LanguageItem(test.language)->isChecked());
    // An edited image, then File > New > 1.44MB floppy asks whether to save it.
    h.Ui.FileAnswers = {QString::fromStdString(dir / "note.txt")};
    h.Form->AddFiles1->trigger();
    vcl::UiScript *script = vcl::SetScript(nullptr);
    const testsupport::ShownMessageBox shown = testsupport::AnswerShownMessageBox(
        [&] { h.Form->N144MB1->trigger(); }, (std::string("question-buttons-") + test.language + ".png").c_str(),
        QMessageBox::Cancel);
    vcl::SetScript(script);
    QStringList words = shown.Buttons;
    for (QString &word : words)
      word.remove('&');
    EXPECT_EQ(words, test.buttons) << shown.Buttons.join(" / ").toStdString();
    EXPECT_EQ(h.Form->GetImageMode(), 0) << "Cancel keeps the edited image";
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(ErrorMessages, EngineDiskImageAndUnknownCodes) {
  struct Case {
    uint32_t code;
    const char *none, *english;
  };
  const Case cases[] = {
      {6, "Missing primary volumn in the ISO file", "Missing primary volume in the ISO file"},
      {2, "Can't find the file or file isn't CD image file!", "Can't find the file or file isn't CD image file!"},
      {41, "No enough memory!", "Unknown Error"},
      {0x40003, "Invalid the disk image file(At present,OrvekISO only supports disk image with FAT12/FAT16 format)!",
       "Invalid the disk image file(At present,OrvekISO only supports disk image with FAT12/FAT16 format)!"},
      {0x4000C, "Can't found the specified file.", "Can't found the specified file."},
      {0x3FFFF, "Unknown Error", "Unknown Error"},
  };
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  TISOMakerForm *form = vcl::CreateForm<TISOMakerForm>();
  for (const Case &c : cases)
    EXPECT_EQ(GetErrorMessage(c.code), c.none) << c.code;
  form->LoadLanguage("ENGLISH");
  for (const Case &c : cases)
    EXPECT_EQ(GetErrorMessage(c.code), c.english) << c.code;
  form->LoadLanguage("German");
  EXPECT_EQ(GetErrorMessage(41), "Unbekannter Fehler");
  EXPECT_EQ(GetErrorMessage(0x40001), "Unbekannter Fehler");
  EXPECT_EQ(GetErrorMessage(0x40003), cases[3].english); // never translated
  delete form;
}

} // namespace
