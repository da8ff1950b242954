// The audio CD view speaks the language chosen through View > Language: its
// column headers and its status line change at once when the language is
// switched with the view shown, and a view made after the switch comes in
// that language too. Pictures of the view in Chinese and in German are saved
// under the build folder for looking at.
// thread lane: the audio view's player starts its wave-out thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/audio_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;

// What a language shows in the audio view with two tracks.
struct ShownLanguage {
  const char *menuItem;
  QStringList headers;
  QString status;
  const char *shot = nullptr;
};

const ShownLanguage kLanguages[] = {
    {"Chinese (Simplified)", {"轨道", "标题", "时长", "间隔", "大小"}, "共 2 条音频轨道", "gui-audio-view-chinese.png"},
    {"German", {"Titel", "Name", "Dauer", "Pause", "Größe"}, "Insgesamt 2 Audiotitel", "gui-audio-view-german.png"},
    {"Russian", {"Дорожка", "Название", "Длительность", "Пауза", "Размер"}, "Всего звуковых дорожек: 2"},
    {"Korean", {"트랙", "제목", "재생 시간", "간격", "크기"}, "오디오 트랙 총 2개"},
    {"English", {"Track", "Title", "Duration", "Pause", "Size"}, "Total 2 Audio Tracks"},
};

// The item of View > Language that a person clicks for the language.
QAction *LanguageMenuItem(TISOMakerForm &form, const QString &name) {
  for (QAction *item : form.LanguageMenu->actions())
    if (item->text() == name)
      return item;
  ADD_FAILURE() << "no language item " << name.toStdString();
  return nullptr;
}

QStringList Headers(const QTreeWidget *list) {
  QStringList texts;
  for (int column = 0; column < list->columnCount(); ++column)
    texts << list->headerItem()->text(column);
  return texts;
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

TEST(AudioViewLanguage, HeadersAndStatusFollowTheLanguageChosenInTheViewMenu) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  NewAudioCdWithTwoTracks(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  form.resize(900, 600);
  for (const ShownLanguage &language : kLanguages) {
    SCOPED_TRACE(language.menuItem);
    QAction *item = LanguageMenuItem(form, QString::fromUtf8(language.menuItem));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(Headers(form.AudioListView), language.headers);
    EXPECT_EQ(form.StatusPanels[2]->text(), language.status);
    if (language.shot != nullptr)
      testsupport::SaveShot(&form, language.shot);
  }
}

TEST(AudioViewLanguage, AViewMadeAfterTheSwitchComesInTheLanguage) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  QAction *item = LanguageMenuItem(*h.Form, "German");
  ASSERT_NE(item, nullptr);
  item->trigger();
  NewAudioCdWithTwoTracks(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Headers(h.Form->AudioListView), kLanguages[1].headers);
  EXPECT_EQ(h.Form->StatusPanels[2]->text(), kLanguages[1].status);
}

} // namespace
