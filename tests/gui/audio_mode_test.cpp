// The audio CD mode of the main window, driven through its widgets: a new
// audio CD, tracks added from the open dialog, an M3U list and drops,
// reordered and deleted, played into a file sink, extracted to WAV and MP3,
// saved as BIN/CUE that bchunk splits, and opened again; audio CD images of
// the track-table formats extracted whole.
// thread lane: playback and track extraction run on threads of their own.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "authoring/media/audio_control.h"
#include "authoring/media/wave_out_proc.h"
#include "gui/dialogs/extract_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/audio_fixtures.h"
#include "support/lying_mp3.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

using namespace testsupport;

namespace {

constexpr size_t kSector = 2352;

// The PCM as a track holds it: the last sector filled up with silence.
std::string Padded(const std::string &pcm) { return pcm + Silence((kSector - pcm.size() % kSector) % kSector); }

// Three short tracks: two WAVs of different lengths and an MP3 made by lame.
struct Sounds {
  explicit Sounds(const ScratchDir &dir) {
    one = TonePcm(30000, 1);
    two = TonePcm(12345, 2);
    WriteWholeFile(dir / "one.wav", PcmWav(one));
    WriteWholeFile(dir / "two.wav", PcmWav(two));
    WriteWholeFile(dir / "three-src.wav", PcmWav(TonePcm(20000, 3)));
    RunPeer("lame --quiet -b 160 " + ShellQuote(dir / "three-src.wav") + " " + ShellQuote(dir / "three.mp3"));
    RunPeer("mpg123 -q -w " + ShellQuote(dir / "three-ref.wav") + " " + ShellQuote(dir / "three.mp3"));
    three = WavData(ReadWholeFile(dir / "three-ref.wav"));
    WriteWholeFile(dir / "broken.wav", "RIFF\x10\0\0\0WAVEjunk");
  }
  std::string one, two, three;
};

QStringList Column(QTreeWidget *list, int column) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    texts << list->topLevelItem(i)->text(column);
  return texts;
}

void SelectRows(QTreeWidget *list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (int row : rows)
    list->topLevelItem(row)->setSelected(true);
}

void Click(QToolButton *button) {
  ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  button->click();
}

// A new audio CD from File > New.
void NewAudioCd(TISOMakerForm &form) {
  ASSERT_NE(form.AudioCDImage1, nullptr);
  EXPECT_TRUE(form.NewMenu->actions().contains(form.AudioCDImage1));
  form.AudioCDImage1->trigger();
  ASSERT_EQ(form.GetImageMode(), 4);
  ASSERT_NE(form.AudioListView, nullptr);
}

// Adds files through the add button and the open dialog.
void AddThroughDialog(MainWindowHarness &h, const QStringList &paths) {
  h.Ui.FileAnswers.push_back(paths.join('\n'));
  Click(h.Form->findChild<QToolButton *>("AudioAddButton"));
}

// Drops local files on the track list.
void DropFiles(TISOMakerForm &form, const QStringList &paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString &path : paths)
    urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  QWidget *viewport = form.AudioListView->viewport();
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  EXPECT_TRUE(drop.isAccepted());
}

// Serves events until the condition holds (or fails the test after a while).
template <class Condition> bool WaitFor(Condition done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(AudioMode, AddsTracksFromTheDialogListsAndDropsAndReordersThem) {
  RequirePeer("lame");
  RequirePeer("mpg123");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  Sounds sounds(dir);
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  NewAudioCd(form);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(form.windowTitle(), "Orvek ISO Maker - Audio Image File");
  EXPECT_FALSE(form.AudioDeleteButton->isEnabled());
  EXPECT_FALSE(form.AudioBurnButton->isEnabled());
  EXPECT_FALSE(form.AudioPlayButton->isEnabled());

  // The dialog: a refused file is named and the others are added.
  AddThroughDialog(h, {QString::fromStdString(dir / "one.wav"), QString::fromStdString(dir / "broken.wav"),
                       QString::fromStdString(dir / "three.mp3")});
  ASSERT_EQ(h.Ui.FileDialogs.size(), 1u);
  EXPECT_TRUE(h.Ui.FileDialogs[0].Multi);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, QString("Can't recognise '%1' file.or The samples rate of the music file "
                                               "isn't 44.1KH")
                                           .arg(QString::fromStdString(dir / "broken.wav")));
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_EQ(Column(form.AudioListView, 1), (QStringList{"one.wav", "three.mp3"}));
  // 30000 frames: 52 sectors (the last partial one kept) and the pause of
  // 150: 2 seconds and 52 frames.
  EXPECT_EQ(Column(form.AudioListView, 0), (QStringList{"1", "2"}));
  EXPECT_EQ(form.AudioListView->topLevelItem(0)->text(2), "00:02.52");
  EXPECT_EQ(form.AudioListView->topLevelItem(0)->text(3), "00:02.00");
  EXPECT_EQ(form.AudioListView->topLevelItem(0)->text(4), "0MB");
  EXPECT_EQ(form.StatusPanels[2]->text(), "Total 2 Audio Tracks");
  EXPECT_TRUE(form.AudioBurnButton->isEnabled());
  // The capacity shows the audio CD, and the edit marks the caption.
  EXPECT_EQ(form.CapabilityProgressBar->maximum(), 360000);
  EXPECT_EQ(form.CapabilityProgressBar->value(), int(form.AudioControl->TotalSectors));
  EXPECT_TRUE(form.windowTitle().endsWith("*"));

  // An M3U list as other players write it, chosen as a list by its filter.
  WriteWholeFile(dir / "list.m3u", "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,Two\r\ntwo.wav\r\n\r\n# comment\r\nfile://" +
                                       (dir / "one.wav") + "\r\nmissing.wav\r\n");
  h.Ui.MessageBoxes.clear();
  AddThroughDialog(h, {QString::fromStdString(dir / "list.m3u")});
  EXPECT_EQ(Column(form.AudioListView, 1), (QStringList{"one.wav", "three.mp3", "two.wav", "one.wav"}));
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_TRUE(h.Ui.MessageBoxes[0].Text.contains("missing.wav' file. or The samples"))
      << h.Ui.MessageBoxes[0].Text.toStdString();

  // A list that cannot be read.
  h.Ui.MessageBoxes.clear();
  AddThroughDialog(h, {QString::fromStdString(dir / "gone.m3u")});
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, QString("Can't open %1 file!").arg(QString::fromStdString(dir / "gone.m3u")));

  // A drop stops at the first refused file.
  h.Ui.MessageBoxes.clear();
  DropFiles(form, {QString::fromStdString(dir / "two.wav"), QString::fromStdString(dir / "broken.wav"),
                   QString::fromStdString(dir / "one.wav")});
  EXPECT_EQ(Column(form.AudioListView, 1), (QStringList{"one.wav", "three.mp3", "two.wav", "one.wav", "two.wav"}));
  EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u);

  SelectRows(form.AudioListView, {1});
  SaveShot(&form, "audio_mode.png");

  // Rows 0 and 2 of five moved down give 1, 0, 3, 2, 4.
  const QStringList before = Column(form.AudioListView, 1);
  SelectRows(form.AudioListView, {0, 2});
  Click(form.AudioMoveDownButton);
  EXPECT_EQ(Column(form.AudioListView, 1), (QStringList{before[1], before[0], before[3], before[2], before[4]}));
  EXPECT_TRUE(form.AudioListView->topLevelItem(1)->isSelected());
  EXPECT_TRUE(form.AudioListView->topLevelItem(3)->isSelected());
  Click(form.AudioMoveUpButton);
  EXPECT_EQ(Column(form.AudioListView, 1), before);
  // Rows already at the top do not move up.
  SelectRows(form.AudioListView, {0, 1});
  Click(form.AudioMoveUpButton);
  EXPECT_EQ(Column(form.AudioListView, 1), before);

  // Delete, from the popup menu as from the button.
  SelectRows(form.AudioListView, {3, 4});
  ASSERT_TRUE(form.AudioDeleteButton->isEnabled());
  Click(form.AudioDeleteButton);
  EXPECT_EQ(Column(form.AudioListView, 1), (QStringList{"one.wav", "three.mp3", "two.wav"}));
  EXPECT_FALSE(form.AudioDeleteButton->isEnabled());
  SelectRows(form.AudioListView, {1});
  emit form.AudioPopupMenu->aboutToShow();
  EXPECT_TRUE(form.Delete4->isEnabled());
  form.Delete4->trigger();
  EXPECT_EQ(Column(form.AudioListView, 1), (QStringList{"one.wav", "two.wav"}));
  EXPECT_EQ(form.StatusPanels[2]->text(), "Total 2 Audio Tracks");
}

// MP3s whose Info frame claims four billion frames, added through the open
// dialog of a new audio CD within a processor-time cap that a spin would
// pass: the 24 kHz one is refused by name, the 48 kHz one added, and the
// window goes on answering.
TEST(AudioMode, AnMp3WhoseInfoFrameLiesIsRefusedOrAddedAtOnce) {
  ScratchDir dir;
  const QString low = QString::fromStdString(dir / "low.mp3"), high = QString::fromStdString(dir / "high.mp3");
  MakeMp3WithLyingFrameCount(dir / "low.mp3", "--resample 24");
  MakeMp3WithLyingFrameCount(dir / "high.mp3", "--resample 48");
  ASSERT_FALSE(HasFatalFailure());
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  NewAudioCd(form);
  ASSERT_FALSE(HasFatalFailure());
  {
    ProcessorTimeCap cap(30);
    AddThroughDialog(h, {low, high});
  }
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text,
            QString("Can't recognise '%1' file.or The samples rate of the music file isn't 44.1KH").arg(low));
  EXPECT_EQ(Column(form.AudioListView, 1), QStringList{"high.mp3"});
  SelectRows(form.AudioListView, {0});
  Click(form.AudioDeleteButton);
  EXPECT_EQ(form.AudioListView->topLevelItemCount(), 0);
}

TEST(AudioMode, PlaysTheSelectedTracksBackToBackIntoTheSink) {
  RequirePeer("lame");
  RequirePeer("mpg123");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  Sounds sounds(dir);
  const std::string sink = dir / "played.wav";
  setenv("ORVEK_WAVEOUT", ("file:" + sink).c_str(), 1);
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  NewAudioCd(form);
  ASSERT_FALSE(HasFatalFailure());
  AddThroughDialog(h, {QString::fromStdString(dir / "one.wav"), QString::fromStdString(dir / "two.wav"),
                       QString::fromStdString(dir / "three.mp3")});
  ASSERT_EQ(form.AudioListView->topLevelItemCount(), 3);
  SelectRows(form.AudioListView, {0, 2});
  EXPECT_TRUE(form.AudioPlayButton->isEnabled());
  EXPECT_FALSE(form.AudioStopButton->isEnabled());
  Click(form.AudioPlayButton);
  // Play comes back as soon as the player has taken the last piece, which
  // may be before the click returns; the sink is whole once it has stopped.
  ASSERT_TRUE(WaitFor([&] { return form.Player->GetState() == 0 && form.AudioPlayButton->isEnabled(); }));
  EXPECT_FALSE(form.AudioStopButton->isEnabled());
  // The data parts of both tracks, without their pauses.
  EXPECT_TRUE(WavData(ReadWholeFile(sink)) == Padded(sounds.one) + Padded(sounds.three));

  unsetenv("ORVEK_WAVEOUT");
}

// Stop and delete act on a playback still under way. The file sink takes a
// short track faster than the clicks come, so these play a long track at a
// sound card's pace instead.
TEST(AudioMode, StopAndDeletingAQueuedTrackEndPlaybackAtOnce) {
  RequirePeer("lame");
  RequirePeer("mpg123");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  Sounds sounds(dir);
  WriteWholeFile(dir / "long.wav", PcmWav(TonePcm(30 * 44100, 4)));
  setenv("ORVEK_WAVEOUT", "null", 1);
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  NewAudioCd(form);
  ASSERT_FALSE(HasFatalFailure());
  AddThroughDialog(h, {QString::fromStdString(dir / "long.wav"), QString::fromStdString(dir / "two.wav"),
                       QString::fromStdString(dir / "three.mp3")});
  ASSERT_EQ(form.AudioListView->topLevelItemCount(), 3);

  // Playing: stop is offered, play is not. Deleting a queued track stops
  // playback first.
  SelectRows(form.AudioListView, {0, 1, 2});
  Click(form.AudioPlayButton);
  EXPECT_TRUE(form.AudioStopButton->isEnabled());
  EXPECT_FALSE(form.AudioPlayButton->isEnabled());
  SelectRows(form.AudioListView, {1});
  Click(form.AudioDeleteButton);
  EXPECT_FALSE(form.AudioStopButton->isEnabled());
  EXPECT_EQ(form.AudioListView->topLevelItemCount(), 2);
  // Stop ends playback at once.
  SelectRows(form.AudioListView, {0});
  Click(form.AudioPlayButton);
  Click(form.AudioStopButton);
  EXPECT_FALSE(form.AudioStopButton->isEnabled());
  EXPECT_TRUE(form.AudioPlayButton->isEnabled());
  unsetenv("ORVEK_WAVEOUT");
}

// Every track as WAV into out through the Extract button and its form.
void ExtractAllAsWav(MainWindowHarness &h, const std::string &out) {
  QueueAudioExtractionAsWav(h.Ui, out);
  Click(h.Form->AudioExtractButton);
}

TEST(AudioMode, ExtractsSavesAndOpensAgain) {
  RequirePeer("bchunk");
  RequirePeer("mpg123");
  RequirePeer("lame");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  Sounds sounds(dir);
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  NewAudioCd(form);
  ASSERT_FALSE(HasFatalFailure());
  AddThroughDialog(h, {QString::fromStdString(dir / "one.wav"), QString::fromStdString(dir / "three.mp3")});
  ASSERT_EQ(form.AudioListView->topLevelItemCount(), 2);

  // Extract the selected track as MP3: it decodes to the track's samples.
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  SelectRows(form.AudioListView, {0});
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *extract = static_cast<TISOExtractForm *>(dialog);
    EXPECT_TRUE(extract->SelRadioButton->isEnabled());
    EXPECT_TRUE(extract->SelRadioButton->isChecked());
    EXPECT_TRUE(extract->SelectPathName(QString::fromStdString(out)));
    EXPECT_NE(extract->MP3CheckBox, nullptr);
    if (extract->MP3CheckBox)
      extract->MP3CheckBox->setChecked(true);
    extract->FolderCheckBox->setChecked(false);
    return int(vcl::mrOk);
  });
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  Click(form.AudioExtractButton);
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  RunPeer("mpg123 -q -w " + ShellQuote(dir / "back.wav") + " " + ShellQuote(out + "/one.mp3"));
  EXPECT_EQ(WavData(ReadWholeFile(dir / "back.wav")).size(), Padded(sounds.one).size());
  // All tracks as WAV.
  ExtractAllAsWav(h, out);
  EXPECT_TRUE(WavData(ReadWholeFile(out + "/one.wav")) == Padded(sounds.one));
  EXPECT_TRUE(WavData(ReadWholeFile(out + "/three.wav")) == Padded(sounds.three));

  // Save As: a BIN/CUE that bchunk splits into every input's samples.
  const std::string cue = dir / "Mix.A.cue";
  h.Ui.FileAnswers.push_back(QString::fromStdString(cue));
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  form.SaveAs1->trigger();
  ASSERT_EQ(h.Ui.FileDialogs.size(), 2u);
  EXPECT_EQ(h.Ui.FileDialogs[1].Title, "Save Audio CD image file ...");
  EXPECT_EQ(h.Ui.FileDialogs[1].DefaultExt, "cue");
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  RunPeer("cd " + ShellQuote(dir.path()) + " && bchunk -w Mix.A.bin Mix.A.cue split");
  EXPECT_TRUE(WavData(ReadWholeFile(dir / "split01.wav")) == Padded(sounds.one) + Silence(150 * kSector));
  EXPECT_TRUE(WavData(ReadWholeFile(dir / "split02.wav")) == Padded(sounds.three) + Silence(150 * kSector));
  // The saved image replaced the edited model: image tracks without pause.
  ASSERT_EQ(form.GetImageMode(), 4);
  ASSERT_EQ(form.AudioControl->Tracks.GetCount(), 2);
  EXPECT_EQ(form.AudioControl->Tracks[0]->SourceKind, AUDIO_SOURCE_IMAGE);
  EXPECT_EQ(Column(form.AudioListView, 3), (QStringList{"00:00.00", "00:00.00"}));
  EXPECT_FALSE(form.windowTitle().endsWith("*"));
  EXPECT_TRUE(form.RecentFiles.contains(QString::fromStdString(cue)));

  // Saving it onto its own BIN keeps the sound; both files are asked about.
  const std::string bin = ReadWholeFile(dir / "Mix.A.bin");
  h.Ui.FileAnswers.push_back(QString::fromStdString(cue));
  h.Ui.MessageBoxAnswers.push_back(vcl::IDYES);
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  form.SaveAs1->trigger();
  EXPECT_TRUE(ReadWholeFile(dir / "Mix.A.bin") == bin);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text.toStdString(),
            "'" + dir / "Mix.A.bin" + "' and its CUE sheet '" + cue + "' already exist. Do you want to replace both?");
  h.Ui.MessageBoxes.clear();

  // Another mode, then the image opened by name: back in audio mode.
  form.New2->trigger();
  EXPECT_EQ(form.GetImageMode(), 0);
  EXPECT_EQ(form.AudioListView, nullptr);
  ASSERT_TRUE(form.OpenImageByName(QString::fromStdString(cue)));
  ASSERT_EQ(form.GetImageMode(), 4);
  EXPECT_EQ(Column(form.AudioListView, 1), (QStringList{"Track 1", "Track 2"}));
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
}

// Save As never puts the sheet or its BIN in place of a file a track is
// read from (by identity: a hard link counts), gives a name typed with
// another extension the sheet's ".cue", and asks before it replaces a BIN
// or a sheet that stands there; No leaves both as they were.
TEST(AudioMode, SaveKeepsTheTracksFilesAndAsksBeforeReplacingTheBinOrSheet) {
  ScratchDir dir;
  const std::string pcm1 = TonePcm(6000, 1), pcm2 = TonePcm(5000, 2);
  const std::string one = PcmWav(pcm1), two = PcmWav(pcm2);
  WriteWholeFile(dir / "t1.wav", one);
  WriteWholeFile(dir / "t2.wav", two);
  ASSERT_EQ(link((dir / "t1.wav").c_str(), (dir / "same.cue").c_str()), 0);
  ASSERT_EQ(link((dir / "t2.wav").c_str(), (dir / "linked.bin").c_str()), 0);
  WriteWholeFile(dir / "keep.bin", "another image's data");
  WriteWholeFile(dir / "both.bin", "another image's data");
  WriteWholeFile(dir / "both.cue", "another image's sheet");
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  NewAudioCd(form);
  ASSERT_FALSE(HasFatalFailure());
  AddThroughDialog(h, {QString::fromStdString(dir / "t1.wav"), QString::fromStdString(dir / "t2.wav")});
  ASSERT_EQ(form.AudioListView->topLevelItemCount(), 2);
  const auto filesStand = [&] {
    EXPECT_TRUE(ReadWholeFile(dir / "t1.wav") == one);
    EXPECT_TRUE(ReadWholeFile(dir / "t2.wav") == two);
    EXPECT_EQ(ReadWholeFile(dir / "keep.bin"), "another image's data");
    EXPECT_EQ(ReadWholeFile(dir / "both.bin"), "another image's data");
    EXPECT_EQ(ReadWholeFile(dir / "both.cue"), "another image's sheet");
    EXPECT_FALSE(std::filesystem::exists(dir / "same.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "linked.cue"));
    EXPECT_FALSE(std::filesystem::exists(dir / "keep.cue"));
  };
  const struct {
    const char *typed;
    int answer; // to the question, if one comes
    std::string text, caption;
  } refused[] = {
      {"same.cue", vcl::IDCANCEL,
       "'" + dir / "same.cue" +
           "' is the source file of track 1 of this image: saving would destroy it. Please choose another name.",
       "ERROR"},
      {"linked.cue", vcl::IDCANCEL,
       "'" + dir / "linked.bin" +
           "' is the source file of track 2 of this image: saving would destroy it. Please choose another name.",
       "ERROR"},
      {"keep.cue", vcl::IDNO, "'" + dir / "keep.bin" + "' has already been existed. Do you want to overwrite it?",
       "Query"},
      {"both.cue", vcl::IDNO,
       "'" + dir / "both.bin" + "' and its CUE sheet '" + dir / "both.cue" +
           "' already exist. Do you want to replace both?",
       "Query"},
  };
  // In English, then (for the pictures) in German.
  for (const char *language : {"English", "German"}) {
    form.LoadLanguage(language);
    const bool english = std::string(language) == "English";
    for (const auto &c : refused) {
      h.Ui.MessageBoxes.clear();
      h.Ui.FileAnswers.push_back(QString::fromStdString(dir / c.typed));
      h.Ui.MessageBoxAnswers.push_back(c.answer);
      const size_t modals = h.Ui.Modals.size();
      form.SaveAs1->trigger();
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u) << c.typed;
      if (english) {
        EXPECT_EQ(h.Ui.MessageBoxes[0].Text.toStdString(), c.text);
        EXPECT_EQ(h.Ui.MessageBoxes[0].Caption.toStdString(), c.caption);
      }
      const std::string shot = std::string("gui-audio-save-") + c.typed + "-" + language + ".png";
      ShootMessageBox(h.Ui.MessageBoxes[0], shot.c_str());
      // Nothing was written: no save form ran.
      EXPECT_EQ(h.Ui.Modals.size(), modals) << c.typed;
      h.Ui.MessageBoxAnswers.clear();
      filesStand();
      EXPECT_EQ(form.AudioControl->Tracks[0]->SourceKind, AUDIO_SOURCE_FILE);
    }
  }
  form.LoadLanguage("English");

  // A track's own name typed: the sheet is "t1.wav.cue" beside its BIN,
  // and the track's file stays.
  h.Ui.MessageBoxes.clear();
  h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "t1.wav"));
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  form.SaveAs1->trigger();
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  filesStand();
  EXPECT_NE(ReadWholeFile(dir / "t1.wav.cue").find("FILE \"t1.wav.bin\" BINARY"), std::string::npos);
  EXPECT_TRUE(ReadWholeFile(dir / "t1.wav.bin") ==
              Padded(pcm1) + Silence(150 * kSector) + Padded(pcm2) + Silence(150 * kSector));
  ASSERT_EQ(form.AudioControl->Tracks.GetCount(), 2);
  EXPECT_EQ(form.AudioControl->Tracks[0]->SourceKind, AUDIO_SOURCE_IMAGE);

  // Yes to the question: the BIN that stood is replaced.
  h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "keep.cue"));
  h.Ui.MessageBoxAnswers.push_back(vcl::IDYES);
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  form.SaveAs1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "Query");
  EXPECT_TRUE(ReadWholeFile(dir / "keep.bin") == ReadWholeFile(dir / "t1.wav.bin"));
  EXPECT_NE(ReadWholeFile(dir / "keep.cue").find("FILE \"keep.bin\" BINARY"), std::string::npos);
}

} // namespace

namespace {

// A list named .m3u8 (UTF-8 with its mark, as players write it) is read as
// the same bytes named .m3u are, and the dialog's list filter offers both.
TEST(AudioMode, ListsNamedM3u8AreReadAsM3u) {
  ScratchDir dir;
  WriteWholeFile(dir / "one.wav", PcmWav(TonePcm(30000, 1)));
  WriteWholeFile(dir / "two.wav", PcmWav(TonePcm(12345, 2)));
  const std::string list = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,Two\r\ntwo.wav\r\nfile://" + (dir / "one.wav") + "\r\n";
  WriteWholeFile(dir / "list.m3u", list);
  WriteWholeFile(dir / "list.m3u8", list);
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  NewAudioCd(form);
  ASSERT_FALSE(HasFatalFailure());
  AddThroughDialog(h, {QString::fromStdString(dir / "list.m3u")});
  AddThroughDialog(h, {QString::fromStdString(dir / "list.m3u8")});
  for (const vcl::MessageBoxCall &box : h.Ui.MessageBoxes)
    ADD_FAILURE() << box.Text.toStdString();
  EXPECT_EQ(Column(form.AudioListView, 1), (QStringList{"two.wav", "one.wav", "two.wav", "one.wav"}));
  ASSERT_EQ(h.Ui.FileDialogs.size(), 2u);
  EXPECT_TRUE(h.Ui.FileDialogs[0].Filter.contains("*.m3u *.m3u8")) << h.Ui.FileDialogs[0].Filter.toStdString();
}

// An audio CD kept as a CCD without INDEX 0 lines, and as an NRG of a live
// disc whose pregap holds sound: opened in the window, Extract gives each
// track every sample its CUE sheet gives it, none of them silenced.
TEST(AudioMode, TrackTableImagesExtractWhole) {
  ScratchDir dir;
  std::vector<DiscTrack> tracks = {DiscTrack{1, true, 0, AudioTrack(200, 8)},
                                   DiscTrack{1, true, 0, AudioTrack(170, 9)}};
  tracks[1].pregap = 150;
  const DiscModel disc = MakeDisc(tracks);
  const std::string images[] = {WriteCcdImageWithoutIndexZero(disc, dir.path(), "plain"),
                                WriteNrgImage(disc, dir.path(), "live")};
  MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  for (const std::string &image : images) {
    SCOPED_TRACE(image);
    ASSERT_TRUE(form.OpenImageByName(QString::fromStdString(image)));
    ASSERT_EQ(form.GetImageMode(), 4);
    const std::string out = image + ".out";
    std::filesystem::create_directory(out);
    ExtractAllAsWav(h, out);
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    for (size_t i = 0; i < disc.tracks.size(); ++i)
      EXPECT_TRUE(WavData(ReadWholeFile(out + "/Track " + std::to_string(i + 1) + ".wav")) == disc.tracks[i].raw)
          << "track " << i + 1;
  }
}

} // namespace
