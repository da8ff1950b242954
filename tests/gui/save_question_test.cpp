// The save question before the shown image is replaced or the window
// closes, driven as a person does: every road asks first, in every mode,
// once, and the question names the image it is about.
// thread lane: saves run on a worker, and a replaced image is deleted on a background thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <cstdlib>
#include <functional>

#include "gui/main/Torvekisoform.h"
#include "gui/vcl/ui_script.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/emudisc_tool.h"
#include "support/audio_fixtures.h"
#include "support/dvd_video_folders.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

using namespace testsupport;

namespace {

// The files the roads open and the edits add.
struct Files {
  Files() {
    iso = MakeEngineImage(dir);
    cue = MakeTwoSessionCue(dir);
    // The Explorer pane shows a folder of images alone: the ISO and the sheet.
    images = dir / "images";
    std::filesystem::create_directory(images);
    for (const char *name : {"engine.iso", "disc.cue", "disc.bin"})
      std::filesystem::copy_file(dir / name, images + "/" + name);
    note = dir / "note.txt";
    WriteWholeFile(note, "an edit\n");
    wav = dir / "tone.wav";
    WriteWholeFile(wav, PcmWav(TonePcm(20000, 1)));
    ifo = WriteMadeUpVideoTs(dir / "dvd", MadeUpVideoTs{});
  }
  // One MPEG file for every Video CD made here.
  const std::string &Mpeg() const {
    if (mpeg.empty())
      mpeg = MakeMpegFixture(dir.path(), "a.mpg", "pal-vcd", 1);
    return mpeg;
  }
  ScratchDir dir;
  std::string images, iso, cue, note, wav, ifo;
  mutable std::string mpeg;
};

// The main window shown and active (its shortcuts work only so), with the
// image file opened once through File > Open, so that File > Reopen lists it.
struct Window {
  explicit Window(const Files &files) {
    h.Form->resize(1000, 800);
    h.Form->show();
    h.Form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(h.Form));
    h.Ui.FileAnswers = {QString::fromStdString(files.iso)};
    h.Form->Open1->trigger();
    EXPECT_FALSE(h.Form->Reopen1->actions().isEmpty());
  }
  MainWindowHarness h;
};

void AddDataFile(MainWindowHarness &h, const Files &files) {
  h.Ui.FileAnswers = {QString::fromStdString(files.note)};
  h.Form->AddFiles1->trigger();
}

// One edited image of each mode, made through the menus.
struct Mode {
  const char *name;
  int imageMode;
  std::function<void(MainWindowHarness &, const Files &)> edit;
  // The question's text; empty: "Do you want to save <the opened image>?".
  QString question;
};

const std::vector<Mode> &Modes() {
  static const std::vector<Mode> modes = {
      {"data image", 0, [](MainWindowHarness &h, const Files &files) { AddDataFile(h, files); }, QString()},
      {"disk image", 1,
       [](MainWindowHarness &h, const Files &files) {
         h.Form->N144MB1->trigger();
         h.Ui.FileAnswers = {QString::fromStdString(files.note)};
         h.Form->DIAddFilesItem->trigger();
       },
       "Do you want to save the new disk image?"},
      {"audio CD", 4,
       [](MainWindowHarness &h, const Files &files) {
         h.Form->AudioCDImage1->trigger();
         h.Ui.FileAnswers = {QString::fromStdString(files.wav)};
         h.Form->AddAudioFile1->trigger();
       },
       "Do you want to save the new audio CD?"},
      {"Video CD", 0,
       [](MainWindowHarness &h, const Files &files) {
         h.Form->VideoCDimagefilebin1->trigger();
         h.Ui.FileAnswers = {QString::fromStdString(files.Mpeg())};
         h.Ui.ModalAnswers = {WaitForModalResult};
         h.Form->AddVideoFile1->trigger();
       },
       "Do you want to save the new Video CD?"},
      {"DVD-Video image", 0,
       [](MainWindowHarness &h, const Files &files) {
         h.Ui.FileAnswers = {QString::fromStdString(files.ifo)};
         h.Form->DVDVideoimage1->trigger();
         AddDataFile(h, files);
       },
       "Do you want to save the new DVD-Video image?"},
  };
  return modes;
}

// The roads that replace or close the shown image, taken as a person does.
struct Road {
  const char *name;
  std::function<void(MainWindowHarness &, const Files &)> take;
};

void DoubleClickInExplorer(MainWindowHarness &h, const Files &files, const QString &name) {
  ShowExplorerFolder(*h.Form, files.images, 3);
  QTreeView *list = h.Form->ExploreShellList;
  const QPoint row = ExplorerRowPoint(*h.Form, name);
  ASSERT_TRUE(list->isVisible());
  ASSERT_TRUE(list->indexAt(row).isValid()) << row.x() << "," << row.y() << " in " << list->viewport()->height();
  // As the window system delivers a double click: press and release, then
  // the double click and its release.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
}

const std::vector<Road> &Roads() {
  static const std::vector<Road> roads = {
      {"File > Reopen", [](MainWindowHarness &h, const Files &) { h.Form->Reopen1->actions().back()->trigger(); }},
      {"Ctrl+N", [](MainWindowHarness &h, const Files &) { QTest::keyClick(h.Form, Qt::Key_N, Qt::ControlModifier); }},
      {"File > Open",
       [](MainWindowHarness &h, const Files &files) {
         h.Ui.FileAnswers = {QString::fromStdString(files.iso)};
         h.Form->Open1->trigger();
       }},
      {"Explorer pane, an ISO file",
       [](MainWindowHarness &h, const Files &files) { DoubleClickInExplorer(h, files, "engine.iso"); }},
      {"Explorer pane, a CUE sheet",
       [](MainWindowHarness &h, const Files &files) { DoubleClickInExplorer(h, files, "disc.cue"); }},
      {"File > Open CD/DVD drive",
       [](MainWindowHarness &h, const Files &) {
         ASSERT_FALSE(h.Form->OpenCDDVDDriver1->actions().isEmpty());
         h.Form->OpenCDDVDDriver1->actions()[0]->trigger();
       }},
      {"File > New > Audio CD image", [](MainWindowHarness &h, const Files &) { h.Form->AudioCDImage1->trigger(); }},
      {"File > New > 1.44MB floppy", [](MainWindowHarness &h, const Files &) { h.Form->N144MB1->trigger(); }},
      {"File > Exit", [](MainWindowHarness &h, const Files &) { h.Form->Exit1->trigger(); }},
  };
  return roads;
}

// What stands for the shown image: the object of its mode.
const void *ShownImage(TISOMakerForm &form) {
  switch (form.GetImageMode()) {
  case 1: return form.DiskImageControl;
  case 4: return form.AudioControl;
  default: return form.ImageControl;
  }
}

TEST(SaveQuestion, EveryRoadAsksOnceAboutTheEditedImageInEveryMode) {
  for (const char *peer : {"xorriso", "isoinfo", "ffmpeg"})
    RequirePeer(peer);
  ASSERT_FALSE(HasFatalFailure());
  // A written disc in the emulated drive, there before the windows list
  // their drives (a blank one would be said to be blank, not opened).
  BurnRig rig;
  Files files;
  const std::string disc = rig.dir / "pressed";
  ASSERT_EQ(std::system((ShellQuote(EmudiscToolPath()) + " press " + ShellQuote(disc) + " --from " +
                         ShellQuote(files.iso) + " >/dev/null")
                            .c_str()),
            0);
  rig.UseMedium(disc);
  rig.StartLayer();
  for (const Mode &mode : Modes()) {
    const QString question =
        mode.question.isEmpty() ? QString::fromStdString("Do you want to save " + files.iso + "?") : mode.question;
    for (const Road &road : Roads()) {
      // Each road on a window of its own, so that one that does not ask
      // cannot take the next one's image away.
      Window w(files);
      MainWindowHarness &h = w.h;
      mode.edit(h, files);
      ASSERT_EQ(h.Form->GetImageMode(), mode.imageMode) << mode.name;
      const void *edited = ShownImage(*h.Form);
      // Cancel keeps the edited image where it is, whatever the road.
      h.Ui.MessageBoxes.clear();
      h.Ui.MessageBoxAnswers = {vcl::IDCANCEL};
      road.take(h, files);
      const std::string what = std::string(mode.name) + ", " + road.name;
      EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u) << what;
      if (!h.Ui.MessageBoxes.empty()) {
        EXPECT_EQ(h.Ui.MessageBoxes[0].Text, question) << what;
        EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "Query") << what;
      }
      EXPECT_EQ(h.Form->GetImageMode(), mode.imageMode) << what;
      EXPECT_EQ(ShownImage(*h.Form), edited) << what;
      EXPECT_TRUE(h.Form->isVisible()) << what;
      if (&road != &Roads().back())
        continue;
      // No lets the window close after that one question.
      h.Ui.MessageBoxes.clear();
      h.Ui.MessageBoxAnswers = {vcl::IDNO};
      h.Form->Exit1->trigger();
      EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u) << mode.name;
      EXPECT_FALSE(h.Form->isVisible()) << mode.name;
    }
  }
}

// An edited floppy left for an audio CD (No to its question) is no longer
// shown: closing asks about the audio CD alone, by the name it was saved as.
TEST(SaveQuestion, OneQuestionPerShownImageNamingItsFile) {
  Files files;
  MainWindowHarness h;
  h.Form->N144MB1->trigger();
  h.Ui.FileAnswers = {QString::fromStdString(files.note)};
  h.Form->DIAddFilesItem->trigger();
  h.Ui.MessageBoxAnswers = {vcl::IDNO};
  h.Form->AudioCDImage1->trigger();
  ASSERT_EQ(h.Form->GetImageMode(), 4);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "Do you want to save the new disk image?");
  h.Ui.FileAnswers = {QString::fromStdString(files.wav)};
  h.Form->AddAudioFile1->trigger();
  // Saved as a CUE sheet, then edited again.
  const std::string cue = files.dir / "songs.cue";
  h.Ui.FileAnswers = {QString::fromStdString(cue)};
  h.Ui.ModalAnswers = {WaitForModalResult};
  h.Form->SaveAs1->trigger();
  ASSERT_EQ(h.Form->GetImageMode(), 4);
  h.Ui.FileAnswers = {QString::fromStdString(files.wav)};
  h.Form->AddAudioFile1->trigger();
  h.Ui.MessageBoxes.clear();
  h.Ui.MessageBoxAnswers = {vcl::IDNO, vcl::IDNO};
  EXPECT_TRUE(h.Form->CloseQuery());
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, QString::fromStdString("Do you want to save " + cue + "?"));
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "Query");
}

// The question as a person sees it, in English and German: a real message
// box (no scripted answers), looked at in its picture and answered Cancel.
TEST(SaveQuestion, PicturesOfTheQuestionInEnglishAndGerman) {
  Files files;
  for (const char *language : {"ENGLISH", "German"}) {
    MainWindowHarness h;
    h.Form->LoadLanguage(language);
    h.Form->show();
    h.Form->AudioCDImage1->trigger();
    h.Ui.FileAnswers = {QString::fromStdString(files.wav)};
    h.Form->AddAudioFile1->trigger();
    ASSERT_EQ(h.Form->GetImageMode(), 4);
    // Without a script the program's own message box is shown.
    vcl::UiScript *script = vcl::SetScript(nullptr);
    const QString shown =
        AnswerShownMessageBox([&] { h.Form->N144MB1->trigger(); },
                              (std::string("save-question-") + language + ".png").c_str(), QMessageBox::Cancel)
            .Text;
    vcl::SetScript(script);
    EXPECT_EQ(h.Form->GetImageMode(), 4) << language;
    EXPECT_EQ(shown, language == std::string("German") ? "Möchten Sie die neue Audio-CD speichern?"
                                                       : "Do you want to save the new audio CD?");
  }
}

} // namespace
