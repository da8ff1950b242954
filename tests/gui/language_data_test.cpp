// The built-in language files checked as data: what the program would
// swallow silently (a file that does not parse, a missing message, a
// section or property that reaches nothing) fails here instead.
// thread lane: the disc-reading form starts its worker thread.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>
#include <memory>

#include "gui/burn/audio_burn_form.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/burn/vcd_burn_form.h"
#include "gui/dialogs/boot_option_form.h"
#include "gui/dialogs/boot_wizard_form.h"
#include "gui/dialogs/about_form.h"
#include "gui/dialogs/iso_file_prop_form.h"
#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/dialogs/orvek_property_form.h"
#include "gui/dialogs/convert_progress_form.h"
#include "gui/dialogs/convertor_form.h"
#include "gui/dialogs/dir_select_form.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/extract_notify_form.h"
#include "gui/dialogs/file_browser_form.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/iso_save_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/dialogs/multi_boot_form.h"
#include "gui/dialogs/overwrite_query.h"
#include "gui/dialogs/preview_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/language_table.h"
#include "gui/main/multi_language.h"
#include "gui/vcl/form.h"
#include "gui/vcl/property_by_name.h"
#include "support/gui_fixtures.h"
#include "support/scripted_ui.h"

namespace {

// Every message id the program has (76 is unused).
std::vector<std::string> MessageIds() {
  std::vector<std::string> ids;
  for (int id = 0; id <= 86; ++id)
    if (id != 76)
      ids.push_back(std::to_string(id));
  // The Video CD and audio CD burn dialogs'.
  for (int id = 160; id <= 172; ++id)
    ids.push_back(std::to_string(id));
  // Damaged entries, the image added to itself, sectors past the end.
  for (int id = 173; id <= 175; ++id)
    ids.push_back(std::to_string(id));
  // The save question about an image never saved.
  for (int id = 180; id <= 184; ++id)
    ids.push_back(std::to_string(id));
  // Drives, burn dialogs, boot items and the desktop's launcher.
  for (int id = 190; id <= 199; ++id)
    ids.push_back(std::to_string(id));
  // The Video CD's track limit.
  ids.push_back("210");
  // The converters: the BIN and its sheet replaced, an output folder missing.
  ids.push_back("211");
  ids.push_back("212");
  // What a conversion would lose, a replaced image file, refused outputs.
  for (int id = 213; id <= 218; ++id)
    ids.push_back(std::to_string(id));
  // What the any-format conversions would lose.
  ids.push_back("265");
  ids.push_back("266");
  // The audio CD view's status line.
  ids.push_back("270");
  // The burn of an edited image that leaves its audio tracks out.
  ids.push_back("290");
  // The audio CD view's tool hints, caption and capacity line; the floppy
  // view's folder total.
  for (int id = 291; id <= 297; ++id)
    ids.push_back(std::to_string(id));
  // How large the image and the free space of a disc too small for it are.
  ids.push_back("330");
  // The count of the entries an extraction could not write.
  ids.push_back("350");
  // The save into an ISO file that leaves an image's audio tracks out.
  ids.push_back("360");
  // A conversion into an ISO that leaves a BIN's music before its data
  // track out, and cuts the audio tracks behind it.
  ids.push_back("361");
  ids.push_back("362");
  // The session list's refusal of a session of audio tracks alone.
  ids.push_back("370");
  // A CUE sheet or track-table image chosen as a file for a DVD.
  ids.push_back("380");
  return ids;
}

// The forms that exist, made the way the program makes them.
struct Forms {
  testsupport::MainWindowHarness main;
  // The Video CD mode's panel exists only in that mode.
  bool videoCdPanel = (main.Form->SetImageMode(2), main.Form->VCDTrackPanel != nullptr);
  std::unique_ptr<TISOSelSessionForm> session{vcl::CreateForm<TISOSelSessionForm>(nullptr)};
  // Without an image its session list stays empty.
  std::unique_ptr<TISOMultiSelForm> sessionList{
      vcl::CreateForm<TISOMultiSelForm>(nullptr, static_cast<OrvekFile *>(nullptr))};
  std::unique_ptr<TISOOWQueryForm> overwrite{vcl::CreateForm<TISOOWQueryForm>(nullptr, QString("x"))};
  std::unique_ptr<TISOBurnCDForm> burn{vcl::CreateForm<TISOBurnCDForm>(nullptr)};
  std::unique_ptr<TVCDBurnForm> vcdBurn{vcl::CreateForm<TVCDBurnForm>(nullptr)};
  std::unique_ptr<TAudioBurnForm> audioBurn{vcl::CreateForm<TAudioBurnForm>(nullptr)};
  std::unique_ptr<TISOExtractForm> extract{vcl::CreateForm<TISOExtractForm>(main.Form)};
  std::unique_ptr<TISOExtractNotifyForm> extracting{
      vcl::CreateForm<TISOExtractNotifyForm>(main.Form, "", uint8_t(0), _Array<OrvekISONodeObject *>{512})};
  std::unique_ptr<TISODirSelectForm> dirSelect{vcl::CreateForm<TISODirSelectForm>(main.Form)};
  std::unique_ptr<TISOFileBrowserForm> browser{vcl::CreateForm<TISOFileBrowserForm>(main.Form)};
  std::unique_ptr<TISOConvertorForm> convertor{vcl::CreateForm<TISOConvertorForm>(main.Form)};
  std::unique_ptr<TISOConvertProgressForm> converting{
      vcl::CreateForm<TISOConvertProgressForm>(main.Form, nullptr, nullptr)};
  std::unique_ptr<TISOMakeFromCDRomForm> readDisc{vcl::CreateForm<TISOMakeFromCDRomForm>(nullptr)};
  // No drive is chosen, so its read ends at once with "No CD".
  std::unique_ptr<TISOCDRomProgressForm> readProgress{vcl::CreateForm<TISOCDRomProgressForm>(nullptr, readDisc.get())};
  std::unique_ptr<TISOSaveForm> save{vcl::CreateForm<TISOSaveForm>(nullptr, nullptr, QString())};
  std::unique_ptr<TISOBootOptionForm> bootOptions{vcl::CreateForm<TISOBootOptionForm>(main.Form, nullptr)};
  std::unique_ptr<TISOMultiBootForm> multiBoot{vcl::CreateForm<TISOMultiBootForm>(main.Form)};
  std::unique_ptr<TISOBootWizardForm> bootWizard{vcl::CreateForm<TISOBootWizardForm>(main.Form, nullptr)};
  std::unique_ptr<TISOPreviewForm> preview{vcl::CreateForm<TISOPreviewForm>(main.Form)};
  // Made without an image, so that no text of an image is added to their captions.
  std::unique_ptr<TOrvekPropertyForm> imageProperties{vcl::CreateForm<TOrvekPropertyForm>(main.Form, nullptr)};
  std::unique_ptr<TISOFilePropForm> fileProperties{
      vcl::CreateForm<TISOFilePropForm>(main.Form, _Array<OrvekISONodeObject *>{512})};
  std::unique_ptr<TAboutForm> about{vcl::CreateForm<TAboutForm>(main.Form)};
  std::unique_ptr<TISOMakerSearch> search{vcl::CreateForm<TISOMakerSearch>(nullptr, main.Form->ImageControl->Root)};
  std::vector<QObject *> All() {
    return {main.Form,
            session.get(),
            sessionList.get(),
            overwrite.get(),
            extract.get(),
            extracting.get(),
            dirSelect.get(),
            browser.get(),
            convertor.get(),
            converting.get(),
            burn.get(),
            readDisc.get(),
            readProgress.get(),
            save.get(),
            bootOptions.get(),
            multiBoot.get(),
            bootWizard.get(),
            preview.get(),
            imageProperties.get(),
            fileProperties.get(),
            about.get(),
            search.get(),
            vcdBurn.get(),
            audioBurn.get()};
  }
  QObject *Find(const std::string &name) {
    for (QObject *form : All())
      if (form->objectName().toStdString() == name)
        return form;
    return nullptr;
  }
};

// Each property of section must be settable on object; Columns sections
// address existing columns.
void CheckSection(QObject *object, const OrvekMultiObj &section, const std::string &path,
                  std::vector<std::string> &bad) {
  for (const auto &child : section.Children) {
    const std::string where = path + "." + child->Name;
    if (!child->IsSection) {
      if (!vcl::SetPropertyByName(object, QString::fromStdString(child->Name),
                                  QString::fromStdString(child->ValueText())))
        bad.push_back(where);
      continue;
    }
    const auto &sub = static_cast<const OrvekMultiObj &>(*child);
    if (QObject *component = object->findChild<QObject *>(QString::fromStdString(child->Name))) {
      CheckSection(component, sub, where, bad);
    } else if (child->Name == "Columns") {
      for (const auto &column : sub.Children)
        for (const auto &entry : static_cast<const OrvekMultiObj &>(*column).Children)
          if (!column->IsSection || entry->IsSection ||
              !vcl::SetPropertyByName(object, QString::fromStdString("Columns." + column->Name + "." + entry->Name),
                                      QString::fromStdString(entry->ValueText())))
            bad.push_back(where + "." + column->Name + "." + entry->Name);
    } else {
      bad.push_back(where);
    }
  }
}

// The printf fields and filter separators a translation must keep.
QStringList Fields(const QString &text) {
  QStringList fields;
  static const QRegularExpression pattern(R"(%[ds]|\|)");
  for (auto it = pattern.globalMatch(text); it.hasNext();)
    fields << it.next().captured(0);
  return fields;
}

TEST(LanguageData, EveryBuiltInFileParsesAndReachesItsForms) {
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  OrvekMultiLanguage english;
  ASSERT_TRUE(english.LoadLanguageText(ReadLanguageResource(160).value()));
  int present = 0;
  for (const LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    SCOPED_TRACE(row->Name);
    const std::optional<std::string> text = ReadLanguageResource(row->ResourceId);
    if (!text)
      continue;
    ++present;
    EXPECT_TRUE(QString::fromStdString(*text).toUtf8().toStdString() == *text) << "not valid UTF-8";
    OrvekMultiLanguage language;
    ASSERT_TRUE(language.LoadLanguageText(*text)) << "code " << language.ErrorCode << " line " << language.ErrorLine;
    ASSERT_NE(language.Strings, nullptr);
    for (const std::string &id : MessageIds()) {
      ASSERT_NE(language.Strings->FindChild(id), nullptr) << "message " << id;
      const QString translated = QString::fromStdString(language.LookupMessageText(id, ""));
      const QString reference = QString::fromStdString(english.LookupMessageText(id, ""));
      EXPECT_FALSE(translated.isEmpty()) << "message " << id;
      EXPECT_EQ(Fields(translated), Fields(reference)) << "message " << id;
    }
    Forms forms;
    for (const auto &section : language.Root.Children) {
      if (section->Name == "Strings")
        continue;
      QObject *form = forms.Find(section->Name);
      ASSERT_NE(form, nullptr) << "no form " << section->Name;
      ASSERT_TRUE(section->IsSection);
      std::vector<std::string> bad;
      CheckSection(form, static_cast<const OrvekMultiObj &>(*section), section->Name, bad);
      if (form == forms.main.Form && !bad.empty()) {
        // The audio CD view's panel replaces the Video CD view's: what one
        // mode's panel lacks is looked for in the other's.
        std::vector<std::string> inAudioMode;
        forms.main.Form->SetImageMode(vcl::kAudioCDMode);
        CheckSection(form, static_cast<const OrvekMultiObj &>(*section), section->Name, inAudioMode);
        forms.main.Form->SetImageMode(vcl::kVideoCDMode);
        std::vector<std::string> inNeither;
        for (const std::string &entry : bad)
          if (std::find(inAudioMode.begin(), inAudioMode.end(), entry) != inAudioMode.end())
            inNeither.push_back(entry);
        bad = inNeither;
      }
      EXPECT_TRUE(bad.empty()) << bad.front();
    }
    // Every translated form has its section.
    for (const auto &section : english.Root.Children)
      EXPECT_NE(language.Root.FindChild(section->Name), nullptr) << section->Name;
  }
  EXPECT_EQ(present, 16);
}

// Every text a form or message shows: captions, titles, hints, headers.
std::map<QString, QString> ShownTexts(QObject *form) {
  std::map<QString, QString> texts;
  QList<QObject *> objects = form->findChildren<QObject *>();
  objects.prepend(form);
  for (QObject *object : objects) {
    const QString name = object->objectName();
    if (name.isEmpty())
      continue;
    if (auto *action = qobject_cast<QAction *>(object))
      texts[name + ".Caption"] = action->text(), texts[name + ".Hint"] = action->toolTip();
    else if (auto *menu = qobject_cast<QMenu *>(object))
      texts[name + ".Caption"] = menu->title();
    else if (auto *button = qobject_cast<QAbstractButton *>(object))
      texts[name + ".Caption"] = button->text();
    else if (auto *label = qobject_cast<QLabel *>(object))
      texts[name + ".Caption"] = label->text();
    if (auto *widget = qobject_cast<QWidget *>(object)) {
      texts[name + ".Hint"] += widget->toolTip();
      if (widget->isWindow())
        texts[name + ".Title"] = widget->windowTitle();
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(object); view && view->model())
      for (int column = 0; column < view->model()->columnCount(); ++column)
        texts[name + ".Column" + QString::number(column)] =
            view->model()->headerData(column, Qt::Horizontal).toString();
  }
  return texts;
}

TEST(LanguageData, EnglishFileEqualsTheBuiltInTexts) {
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  OrvekMultiLanguage english;
  ASSERT_TRUE(english.LoadLanguageText(ReadLanguageResource(160).value()));
  Forms forms;
  for (QObject *form : forms.All()) {
    const auto before = ShownTexts(form);
    EXPECT_TRUE(english.ApplyToForm(form));
    for (const auto &[key, text] : ShownTexts(form))
      EXPECT_EQ(text, before.at(key)) << key.toStdString();
  }
  // Each message's English default in the code is the file's text.
  const QRegularExpression call(R"re(MessageText\((\d+),\s*"((?:[^"\\]|\\.)*)"\))re");
  int calls = 0;
  for (QDirIterator it(ORVEK_SOURCE_DIR "/gui", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    for (auto match = call.globalMatch(source); match.hasNext(); ++calls) {
      const auto found = match.next();
      const std::string id = found.captured(1).toStdString();
      // The disk-image install passes its own caption for message 1.
      const QString text = found.captured(2).replace("\\\"", "\"");
      if (id == "1" && text == "Orvek ISO Maker - New Disk image file")
        continue;
      EXPECT_EQ(QString::fromStdString(english.LookupMessageText(id, "")), text) << it.filePath().toStdString();
    }
  }
  EXPECT_GT(calls, 10);
}

// A word a translation has settled on, and the words that must not stand in
// its place. The wrong words are patterns matched without regard to case
// unless they start with (?-i).
struct Term {
  const char *Word;
  std::vector<const char *> Wrong;
};

// What each translation calls a track, an audio CD and an image, and the
// other words its review settled. A message added later is written apart
// from the rest and tends to bring back the first word that comes to mind
// (an "audio track" on a Video CD, the English "Image" in German), so every
// text of the file is held to these.
struct FileTerms {
  const char *File;
  uint32_t ResourceId;
  Term Track, AudioCd, Image;
  std::vector<Term> Others;
};

const FileTerms kFileTerms[] = {
    {"albanian.lng",
     173,
     {"pjes", {R"(\bgjurm)", R"(\bkëng)"}},
     {"CD audio", {"CD zanor", "CD muzikor", "CD-në e re audio"}},
     {"imazh", {R"(\bfigur)"}},
     {{"sesion", {"seanc"}}}},
    {"chinese_simplified.lng", 161, {"轨道", {"音轨"}}, {"音乐 CD", {"音频 CD"}}, {"映像", {"图像", "镜像"}}, {}},
    {"chinese_traditional.lng", 162, {"軌道", {"音軌"}}, {"音樂 CD", {"音訊 CD"}}, {"映像", {"影像", "鏡像"}}, {}},
    {"danish.lng",
     163,
     {"spor", {R"(\btracks?\b)"}},
     {"lyd-cd", {"audio-?cd", "musik-cd"}},
     {"billede", {R"(\bimage)"}},
     {{"Video-cd", {R"((?-i)\bvideo-cd)"}}}},
    {"dutch.lng",
     167,
     {"track", {R"(\bnummers?\b)"}},
     {"audio-cd", {"muziek-cd", "geluids-cd"}},
     {"image", {"afbeelding"}},
     {{"Video-cd", {R"((?-i)\bvideo-cd)"}}}},
    {"french.lng",
     170,
     {"piste", {R"(\btracks?\b)", R"(\bplages?\b)"}},
     {"CD audio", {"CD musical", "CD de musique"}},
     {"image", {}},
     {{"Continuer", {"Poursuivre"}}}},
    {"german.lng",
     175,
     {"Titel", {R"(\bTracks?\b)"}},
     {"Audio-CD", {"Musik-CD", "Audio CD"}},
     {"Abbild", {R"(\bImage)", R"(\bBild)"}},
     {{"Session", {"Sitzung"}}, {"Diskettenabbild", {"Disketten-Abbild"}}}},
    {"hungarian.lng",
     169,
     {"sáv", {R"(\btracks?\b)"}},
     {"hang-CD", {"audio CD", "zenei CD"}},
     {"kép", {R"(\bimage)"}},
     {}},
    {"italian.lng",
     172,
     {"traccia", {R"(\btracks?\b)", R"(\bbran[oi]\b)"}},
     {"CD audio", {"CD musicale"}},
     {"immagine", {R"(\bimage\b)"}},
     {{"tasto di scelta rapida", {"tast[oi] di scelta(?! rapida)"}}}},
    {"korean.lng", 174, {"트랙", {"음악 트랙"}}, {"오디오 CD", {"음악 CD"}}, {"이미지", {"영상 파일"}}, {}},
    {"norwegian.lng",
     166,
     {"spor", {R"(\btracks?\b)"}},
     {"lyd-CD", {"audio-?CD", "musikk-CD"}},
     {"bilde", {R"(\bimage)"}},
     {{"sesjon", {R"(\bøkt)"}}, {"Super Video-CD", {R"((?-i)\bsuper video)"}}, {"Video-CD", {R"((?-i)\bvideo-CD)"}}}},
    {"portuguese.lng",
     164,
     {"faixa", {R"(\bpistas?\b)", R"(\btrilhas?\b)"}},
     {"CD de áudio", {"CD áudio", "CD de música"}},
     {"imagem", {}},
     // A burn's outcome is a title naming the burn, not a command.
     {{"Gravação de", {R"(Gravar [^"]*! \()"}}}},
    {"russian.lng", 171, {"дорожк", {"трек"}}, {"аудио-CD", {"музыкальн", "аудио CD"}}, {"образ", {"имидж"}}, {}},
    {"spanish.lng",
     168,
     {"pista", {R"(\btracks?\b)"}},
     {"CD de audio", {"CD de música", "CD audio"}},
     {"imagen", {}},
     {}},
    {"swedish.lng",
     165,
     {"spår", {R"(\btracks?\b)"}},
     {"ljud-cd", {"audio-?cd", "musik-cd"}},
     {"avbildning", {R"(\bimage)", R"(\bbild)"}},
     {{"Video-cd", {R"((?-i)\bvideo-cd)", R"((?-i)\bsuper video)"}}}},
};

// Every value of a file with its dotted path ("Strings.210").
void CollectValues(const OrvekMultiObj &section, const std::string &path,
                   std::vector<std::pair<std::string, QString>> &values) {
  for (const auto &child : section.Children) {
    const std::string where = path.empty() ? child->Name : path + "." + child->Name;
    if (child->IsSection)
      CollectValues(static_cast<const OrvekMultiObj &>(*child), where, values);
    else
      values.emplace_back(where, QString::fromStdString(child->ValueText()));
  }
}

TEST(LanguageData, EachFileKeepsItsOwnWordsForTrackAudioCdAndImage) {
  std::set<uint32_t> covered;
  for (const FileTerms &file : kFileTerms) {
    covered.insert(file.ResourceId);
    OrvekMultiLanguage language;
    ASSERT_TRUE(language.LoadLanguageText(ReadLanguageResource(file.ResourceId).value())) << file.File;
    std::vector<std::pair<std::string, QString>> values;
    CollectValues(language.Root, "", values);
    std::vector<const Term *> terms = {&file.Track, &file.AudioCd, &file.Image};
    for (const Term &term : file.Others)
      terms.push_back(&term);
    for (const Term *term : terms) {
      const QString word = QString::fromUtf8(term->Word);
      // A word the file does not use would hold nothing in place.
      EXPECT_TRUE(std::any_of(values.begin(), values.end(),
                              [&](const auto &value) { return value.second.contains(word, Qt::CaseInsensitive); }))
          << file.File << " never says '" << term->Word << "'";
      for (const char *wrong : term->Wrong) {
        const QRegularExpression pattern(QString::fromUtf8(wrong), QRegularExpression::CaseInsensitiveOption |
                                                                       QRegularExpression::UseUnicodePropertiesOption);
        ASSERT_TRUE(pattern.isValid()) << wrong;
        for (const auto &[key, text] : values)
          if (const QRegularExpressionMatch found = pattern.match(text); found.hasMatch())
            ADD_FAILURE() << file.File << ": " << key << " says '" << found.captured(0).toStdString()
                          << "' where the file says '" << term->Word << "': " << text.toStdString();
      }
    }
  }
  // A new translation comes with its own row.
  for (const LanguageRow *row = LanguageTable; row->Name != nullptr; ++row)
    EXPECT_TRUE(row->ResourceId == 160 || covered.count(row->ResourceId)) << row->Name << " has no terms";
}

// Captions a translation must not leave in English: the check box against
// buffer underruns and the two recording modes of the data burn.
TEST(LanguageData, NoTranslationKeepsTheEnglishBurnOptionCaptions) {
  OrvekMultiLanguage english;
  ASSERT_TRUE(english.LoadLanguageText(ReadLanguageResource(160).value()));
  std::vector<std::pair<std::string, QString>> englishValues;
  CollectValues(english.Root, "", englishValues);
  const std::map<std::string, QString> englishText(englishValues.begin(), englishValues.end());
  const std::set<std::string> kCaptions = {"ISOBurnCDForm.ProofCheckBox.Caption", "VCDBurnForm.ProofCheckBox.Caption",
                                           "AudioBurnForm.ProofCheckBox.Caption", "ISOBurnCDForm.Mode1Btn.Caption",
                                           "ISOBurnCDForm.Mode2Btn.Caption"};
  for (const LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    if (row->ResourceId == 160)
      continue;
    OrvekMultiLanguage language;
    ASSERT_TRUE(language.LoadLanguageText(ReadLanguageResource(row->ResourceId).value())) << row->Name;
    std::vector<std::pair<std::string, QString>> values;
    CollectValues(language.Root, "", values);
    int seen = 0;
    for (const auto &[key, text] : values) {
      if (!kCaptions.count(key))
        continue;
      ++seen;
      // "Mode" is the French word as well.
      if (row->ResourceId == 170 && key.find(".Mode") != std::string::npos)
        continue;
      EXPECT_NE(text, englishText.at(key)) << row->Name << ": " << key << " is left in English";
    }
    EXPECT_EQ(seen, int(kCaptions.size())) << row->Name;
  }
}

// The key an item's text gives it (its '&' letter), or none.
QKeySequence Mnemonic(const QString &text) { return QKeySequence::mnemonic(text); }

// The items of one menu, menu bar or form page that share a key, as "key: a / b".
void AddClashes(const QString &where, const std::vector<std::pair<QString, QString>> &items,
                std::vector<std::string> &bad) {
  std::map<QString, QStringList> byKey;
  for (const auto &[name, text] : items)
    if (const QKeySequence key = Mnemonic(text); !key.isEmpty())
      byKey[key.toString()] << name + " '" + text + "'";
  for (const auto &[key, names] : byKey)
    if (names.size() > 1)
      bad.push_back((where + " " + key + ": " + names.join(" / ")).toStdString());
}

// Every menu and the menu bar of the main window, as the language set them.
void MenuClashes(QObject *form, std::vector<std::string> &bad) {
  QList<QMenu *> menus = form->findChildren<QMenu *>();
  for (QMenu *menu : menus) {
    std::vector<std::pair<QString, QString>> items;
    for (QAction *action : menu->actions())
      if (!action->isSeparator())
        items.emplace_back(action->objectName().isEmpty() && action->menu() ? action->menu()->objectName()
                                                                            : action->objectName(),
                           action->text());
    AddClashes(menu->objectName(), items, bad);
  }
  for (QMenuBar *bar : form->findChildren<QMenuBar *>()) {
    std::vector<std::pair<QString, QString>> items;
    for (QAction *action : bar->actions())
      items.emplace_back(action->menu() ? action->menu()->objectName() : action->objectName(), action->text());
    AddClashes(bar->objectName(), items, bad);
  }
}

// The buttons and labelled fields of a dialog: one group per tab page (keys of
// pages that are not shown do not fire), the rest of the form another.
void DialogClashes(QWidget *form, std::vector<std::string> &bad) {
  std::map<QWidget *, std::vector<std::pair<QString, QString>>> groups;
  auto groupOf = [form](QWidget *widget) {
    for (QWidget *up = widget->parentWidget(); up && up != form; up = up->parentWidget())
      if (up->parentWidget() && qobject_cast<QTabWidget *>(up->parentWidget()->parentWidget()))
        return up;
    return form;
  };
  for (QAbstractButton *button : form->findChildren<QAbstractButton *>())
    groups[groupOf(button)].emplace_back(button->objectName(), button->text());
  for (QLabel *label : form->findChildren<QLabel *>())
    if (label->buddy())
      groups[groupOf(label)].emplace_back(label->objectName(), label->text());
  for (QTabWidget *tabs : form->findChildren<QTabWidget *>()) {
    std::vector<std::pair<QString, QString>> items;
    for (int i = 0; i < tabs->count(); ++i)
      items.emplace_back(tabs->widget(i)->objectName(), tabs->tabText(i));
    groups[groupOf(tabs)].insert(groups[groupOf(tabs)].end(), items.begin(), items.end());
  }
  for (const auto &[page, items] : groups)
    AddClashes(form->objectName() + (page == form ? QString() : "." + page->objectName()), items, bad);
}

// No menu, menu bar or dialog of any language gives one key to two items:
// Qt then only moves between them, and the key no longer does what it names.
TEST(LanguageData, NoTwoItemsShareAKeyInAnyLanguage) {
  testsupport::ScriptedUi ui;
  testsupport::MemorySettings store;
  int checked = 0;
  for (const LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    SCOPED_TRACE(row->Name);
    const std::optional<std::string> text = ReadLanguageResource(row->ResourceId);
    if (!text)
      continue;
    OrvekMultiLanguage language;
    ASSERT_TRUE(language.LoadLanguageText(*text));
    Forms forms;
    // The mode menus exist once each mode has been shown.
    for (int mode : {1, 4, 0})
      forms.main.Form->SetImageMode(mode);
    std::vector<std::string> bad;
    for (QObject *form : forms.All()) {
      language.ApplyToForm(form);
      MenuClashes(form, bad);
      if (form != forms.main.Form)
        DialogClashes(static_cast<QWidget *>(form), bad);
    }
    for (const std::string &clash : bad)
      ADD_FAILURE() << clash;
    ++checked;
  }
  EXPECT_EQ(checked, 16);
}

} // namespace
