// The audio CD view and the floppy view speak the language chosen through
// View > Language: the audio view's column headers, status line, capacity
// line, tool button hints and window caption, and the floppy view's folder
// total, change at once when the language is switched with the view shown,
// and a view made after the switch comes in that language too. Pictures of
// the audio view in Chinese and in German are saved under the build folder
// for looking at.
// thread lane: the audio view's player starts its wave-out thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/audio_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ChooseLanguage;
using testsupport::MainWindowHarness;

// The audio view's tool buttons, in the order they stand on its tool bar.
const char *const kAudioButtons[] = {"AudioAddButton",    "AudioExtractButton",  "AudioDeleteButton",
                                     "AudioMoveUpButton", "AudioMoveDownButton", "AudioBurnButton",
                                     "AudioStopButton",   "AudioPlayButton"};

// What a language shows in the audio view with two tracks, and in the
// floppy view with three files.
struct ShownLanguage {
  const char *menuItem;
  QStringList headers;
  QString status;
  QString capacity;
  QStringList hints; // one per kAudioButtons entry
  QString caption;   // of an audio image, before its edit mark
  QString floppyTotal;
  const char *shot = nullptr;
};

const ShownLanguage kLanguages[] = {
    {"Chinese (Simplified)",
     {"轨道", "标题", "时长", "间隔", "大小"},
     "共 2 条音频轨道",
     "最大 700M",
     {"添加音频文件 ...", "提取音频文件 ...", "删除", "上移", "下移", "直接刻录当前音频映像 ...", "停止播放 ...",
      "播放选中的音频轨道 ..."},
     "Orvek ISO Maker - 音频映像文件",
     "共 3 个文件",
     "gui-audio-view-chinese.png"},
    {"German",
     {"Titel", "Name", "Dauer", "Pause", "Größe"},
     "Insgesamt 2 Audiotitel",
     "Max. 700M",
     {"Audiodateien hinzufügen ...", "Audiodateien extrahieren ...", "Löschen", "Nach oben", "Nach unten",
      "Das aktuelle Audio-Abbild direkt brennen ...", "Wiedergabe anhalten ...",
      "Den ausgewählten Audiotitel abspielen ..."},
     "Orvek ISO Maker - Audio-Abbilddatei",
     "Insgesamt 3 Dateien",
     "gui-audio-view-german.png"},
    {"Russian",
     {"Дорожка", "Название", "Длительность", "Пауза", "Размер"},
     "Всего звуковых дорожек: 2",
     "Макс. 700 МБ",
     {"Добавить аудиофайлы ...", "Извлечь аудиофайлы ...", "Удалить", "Вверх", "Вниз",
      "Записать текущий аудиообраз на лету ...", "Остановить воспроизведение ...",
      "Воспроизвести выбранную звуковую дорожку ..."},
     "Orvek ISO Maker - Файл аудиообраза",
     "Всего файлов: 3"},
    {"Korean",
     {"트랙", "제목", "재생 시간", "간격", "크기"},
     "오디오 트랙 총 2개",
     "최대 700M",
     {"오디오 파일 추가 ...", "오디오 파일 추출 ...", "삭제", "위로 이동", "아래로 이동",
      "현재 오디오 이미지를 바로 굽기 ...", "재생 중지 ...", "선택한 오디오 트랙 재생 ..."},
     "Orvek ISO Maker - 오디오 이미지 파일",
     "파일 총 3개"},
    {"English",
     {"Track", "Title", "Duration", "Pause", "Size"},
     "Total 2 Audio Tracks",
     "Max. 700M",
     {"Add Audio Files ...", "Extract Audio Files ...", "Delete", "Move Up", "Move Down",
      "Burn the current audio image on the fly ...", "Stop playing ...", "Play the selected audio track ..."},
     "Orvek ISO Maker - Audio Image File",
     "Total 3 files"},
};

const ShownLanguage &German() { return kLanguages[1]; }

QStringList Headers(const QTreeWidget *list) {
  QStringList texts;
  for (int column = 0; column < list->columnCount(); ++column)
    texts << list->headerItem()->text(column);
  return texts;
}

// The hints the audio view's tool buttons show, in tool bar order.
QStringList AudioHints(TISOMakerForm &form) {
  QStringList hints;
  for (const char *name : kAudioButtons) {
    auto *button = form.AudioToolBar->findChild<QToolButton *>(name);
    hints << (button ? button->toolTip() : QString("<no %1>").arg(name));
  }
  return hints;
}

// A new audio CD from File > New with two tracks added through the add button.
void NewAudioCdWithTwoTracks(MainWindowHarness &h, const testsupport::ScratchDir &dir) {
  h.Form->AudioCDImage1->trigger();
  ASSERT_NE(h.Form->AudioListView, nullptr);
  const std::string one = dir / "one.wav", two = dir / "two.wav";
  testsupport::WriteWholeFile(one, testsupport::PcmWav(testsupport::TonePcm(30000, 1)));
  testsupport::WriteWholeFile(two, testsupport::PcmWav(testsupport::TonePcm(12345, 2)));
  h.Ui.FileAnswers.push_back(QString::fromStdString(one + "\n" + two));
  h.Form->AddAudioFile1->trigger();
  ASSERT_EQ(h.Form->AudioListView->topLevelItemCount(), 2);
}

// Everything the audio view shows in the language; the added tracks mark
// the caption as edited.
void ExpectAudioViewIn(TISOMakerForm &form, const ShownLanguage &language) {
  EXPECT_EQ(Headers(form.AudioListView), language.headers);
  EXPECT_EQ(form.StatusPanels[2]->text(), language.status);
  EXPECT_EQ(form.fcLabel1->text(), language.capacity);
  EXPECT_EQ(AudioHints(form), language.hints);
  EXPECT_EQ(form.windowTitle(), language.caption + "*");
}

// A new 1.44 MB floppy from File > New with three files added through the
// view's add item.
void NewFloppyWithThreeFiles(MainWindowHarness &h, const testsupport::ScratchDir &dir) {
  h.Form->N144MB1->trigger();
  ASSERT_EQ(h.Form->GetImageMode(), vcl::kDiskImageMode);
  QStringList files;
  for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
    testsupport::WriteWholeFile(dir / name, name);
    files << QString::fromStdString(dir / name);
  }
  h.Ui.FileAnswers.push_back(files.join('\n'));
  h.Form->DIAddFilesItem->trigger();
  ASSERT_EQ(h.Form->DIListView->model()->rowCount(), 3);
}

TEST(AudioViewLanguage, TheShownViewFollowsTheLanguageChosenInTheViewMenu) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  NewAudioCdWithTwoTracks(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  form.resize(900, 600);
  for (const ShownLanguage &language : kLanguages) {
    SCOPED_TRACE(language.menuItem);
    ChooseLanguage(form, language.menuItem);
    ExpectAudioViewIn(form, language);
    if (language.shot != nullptr)
      testsupport::SaveShot(&form, language.shot);
  }
}

TEST(AudioViewLanguage, AViewMadeAfterTheSwitchComesInTheLanguage) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  ChooseLanguage(*h.Form, German().menuItem);
  NewAudioCdWithTwoTracks(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  ExpectAudioViewIn(*h.Form, German());
}

TEST(FloppyViewLanguage, TheFolderTotalFollowsTheLanguageChosenInTheViewMenu) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  NewFloppyWithThreeFiles(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  for (const ShownLanguage &language : kLanguages) {
    SCOPED_TRACE(language.menuItem);
    ChooseLanguage(*h.Form, language.menuItem);
    EXPECT_EQ(h.Form->StatusPanels[2]->text(), language.floppyTotal);
  }
}

TEST(FloppyViewLanguage, AViewMadeAfterTheSwitchComesInTheLanguage) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  ChooseLanguage(*h.Form, German().menuItem);
  NewFloppyWithThreeFiles(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(h.Form->StatusPanels[2]->text(), German().floppyTotal);
}

} // namespace
