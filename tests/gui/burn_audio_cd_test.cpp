// The audio CD burn dialog end to end: an audio CD made in the window,
// burned through its burn button (or popup item) onto the emulated
// recorder's CD-R and CD-RW session at once, read back through the device
// layer and by cd-info and cd-read through the preload library: the track
// list and every sample as the audio model holds them, and an opened
// image's sound before its first track's INDEX 01 where the image has it.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "authoring/media/audio_control.h"
#include "gui/burn/audio_burn_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/audio_fixtures.h"
#include "support/emudisc_tool.h"
#include "support/hidden_track_sheet.h"
#include "support/peer_tools.h"

using namespace testsupport;

namespace {

constexpr size_t kSector = 2352;

class BurnAudioCd : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"cd-info", "cd-read"})
      RequirePeer(peer);
  }
  void TearDown() override { TAvBurnThread::ChunkWrittenHook = nullptr; }

  // A new audio CD of two WAVs whose lengths end inside a sector.
  void MakeAudioCd() {
    WriteWholeFile(rig.dir / "one.wav", PcmWav(TonePcm(30001, 1)));
    WriteWholeFile(rig.dir / "two.wav", PcmWav(TonePcm(12345, 2)));
    h.Form->AudioCDImage1->trigger();
    ASSERT_EQ(h.Form->GetImageMode(), 4);
    EXPECT_FALSE(h.Form->AudioBurnButton->isEnabled());
    h.Ui.FileAnswers.push_back(QString::fromStdString((rig.dir / "one.wav") + "\n" + (rig.dir / "two.wav")));
    h.Form->findChild<QToolButton *>("AudioAddButton")->click();
    ASSERT_EQ(h.Form->AudioControl->Tracks.GetCount(), 2);
    EXPECT_TRUE(h.Form->AudioBurnButton->isEnabled());
    bool shown = false;
    for (QAction *action : h.Form->AudioToolBar->actions())
      shown =
          shown || (h.Form->AudioToolBar->widgetForAction(action) == h.Form->AudioBurnButton && action->isVisible());
    EXPECT_TRUE(shown);
  }

  // The whole disc as the model gives it.
  std::string ModelSectors() {
    TOrvekAudioControl &audio = *h.Form->AudioControl;
    std::string pcm(size_t(audio.TotalSectors) * kSector, '\0');
    EXPECT_EQ(audio.ReadSectors(0, pcm.data(), int32_t(audio.TotalSectors)), int32_t(audio.TotalSectors));
    return pcm;
  }

  // Burns the window's audio list onto a new CD-R through the list's burn
  // button, and checks the disc: sectors from LBA 0, its tracks' starts and
  // its lead-out's (starts), the first of them as cd-info lists it.
  void BurnListAndReadBack(MainWindowHarness &window, const std::string &sectors, const std::vector<uint32_t> &starts) {
    rig.StopLayer();
    RunPeer("rm -rf " + ShellQuote(rig.dir / "m-cd-r"));
    const std::string medium = rig.NewMedium("cd-r");
    QString title;
    window.Ui.ModalAnswers.push_back([&](QDialog *dialog) { return BurnAvDialogAndClose(dialog, {nullptr, &title}); });
    window.Form->AudioBurnButton->click();
    EXPECT_EQ(title, "Burn Audio CD! (Success)");
    EXPECT_TRUE(window.Ui.MessageBoxes.empty());
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    std::vector<uint32_t> read;
    std::string disc;
    ASSERT_TRUE(rig.ReadCdBack(read, disc));
    EXPECT_EQ(read, starts);
    EXPECT_EQ(disc.size(), sectors.size());
    EXPECT_TRUE(disc == sectors) << "the disc does not hold the image's sectors at their places";
    char first[48];
    std::snprintf(first, sizeof first, "1: %02u:%02u:%02u  %06u audio", (starts[0] + 150) / 4500,
                  (starts[0] + 150) / 75 % 60, (starts[0] + 150) % 75, starts[0]);
    const std::string listing = rig.PeerOnDrive("cd-info --no-cddb --no-device-info --no-header /dev/sr7");
    EXPECT_NE(listing.find(first), std::string::npos) << listing;
  }

  BurnRig rig;
  MainWindowHarness h;
};

TEST_F(BurnAudioCd, BurnsOntoCdRAndCdRwAndEverySampleReadsBack) {
  MakeAudioCd();
  ASSERT_FALSE(HasFatalFailure());
  const std::string expected = ModelSectors();
  // The model pads each WAV's last sector with silence and adds its pause.
  const std::string one = WavData(ReadWholeFile(rig.dir / "one.wav"));
  ASSERT_EQ(expected.compare(0, one.size(), one), 0);
  const TOrvekAudioControl &audio = *h.Form->AudioControl;
  const uint32_t second = uint32_t(audio.Tracks[0]->Length);
  const uint32_t total = audio.TotalSectors;

  const struct {
    const char *profile;
    const char *shown;
    bool byMenu; // the popup item instead of the tool button
  } media[] = {{"cd-r", "CD-R disc in", false}, {"cd-rw", "CD-RW disc in", true}};
  for (const auto &m : media) {
    SCOPED_TRACE(m.profile);
    rig.StopLayer();
    const std::string medium = rig.NewMedium(m.profile);
    QString title, label;
    h.Ui.ModalAnswers.push_back([&](QDialog *dialog) { return BurnAvDialogAndClose(dialog, {&label, &title}); });
    if (m.byMenu) {
      h.Form->AudioPopupMenuPopup();
      ASSERT_TRUE(h.Form->Burnonthefly1->isVisible());
      ASSERT_TRUE(h.Form->AudioPopupMenu->actions().contains(h.Form->Burnonthefly1));
      ASSERT_TRUE(h.Form->Burnonthefly1->isEnabled());
      h.Form->Burnonthefly1->trigger();
    } else {
      QTest::mouseClick(h.Form->AudioBurnButton, Qt::LeftButton);
    }
    ASSERT_FALSE(h.Ui.Modals.empty());
    EXPECT_EQ(h.Ui.Modals.back().Name, "AudioBurnForm");
    EXPECT_EQ(label, m.shown);
    EXPECT_EQ(title, "Burn Audio CD! (Success)");
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_EQ(rig.ProtocolLog(medium), "");

    // The recorder's own view: one closed session of two audio tracks.
    const std::string info = rig.Info(medium);
    EXPECT_NE(info.find("disc complete"), std::string::npos) << info;
    EXPECT_NE(info.find("track  1: audio control 0, start 0, length " + std::to_string(second)), std::string::npos)
        << info;
    EXPECT_NE(info.find("track  2: audio control 0, start " + std::to_string(second) + ", length " +
                        std::to_string(total - second)),
              std::string::npos)
        << info;

    // Through the device layer: the TOC and every sector.
    std::vector<uint32_t> starts;
    std::string read;
    ASSERT_TRUE(rig.ReadCdBack(starts, read));
    EXPECT_EQ(starts, std::vector<uint32_t>({0, second, total}));
    EXPECT_TRUE(read == expected) << "read " << read.size() << " bytes of " << expected.size();

    // Peers through the preload library: cd-info lists the tracks, cd-read
    // gives the samples back.
    const std::string listing = rig.PeerOnDrive("cd-info --no-cddb --no-device-info --no-header /dev/sr7");
    EXPECT_NE(listing.find("1: 00:02:00  000000 audio"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2: "), std::string::npos) << listing;
    char leadOut[64];
    std::snprintf(leadOut, sizeof leadOut, "170: %02u:%02u:%02u  %06u leadout", (total + 150) / 4500,
                  (total + 150) / 75 % 60, (total + 150) % 75, total);
    EXPECT_NE(listing.find(leadOut), std::string::npos) << listing;
    std::remove((rig.dir / "peer.raw").c_str());
    rig.PeerOnDrive("cd-read --mode audio --start 0 --number " + std::to_string(total) +
                    " --output-file peer.raw -i /dev/sr7");
    EXPECT_TRUE(ReadWholeFile(rig.dir / "peer.raw") == expected);
    rig.CloseTray();
  }
}

// An audio CD image whose track 1 keeps sound before its INDEX 01 (a hidden
// first track), opened through File > Open into the audio list and burnt
// through the list's burn button: while the list starts with that track,
// the disc takes that sound first, from LBA 0, as track 1's index 0, and the
// tracks behind it where the image has them; a list that starts with
// another track burns as it shows, from LBA 0. The list shows the image's
// tracks from their INDEX 01 all the same.
TEST_F(BurnAudioCd, OpenedImageKeepsTheSoundBeforeItsFirstTrackWhileTheListStartsWithIt) {
  const std::string bin = WriteHiddenTrackSheet(rig.dir.path(), "hidden");
  // The same sheet over a WAV file: its times count in the file's sound.
  ASSERT_TRUE(WriteHiddenTrackWaveSheet(rig.dir.path(), "wave") == bin);
  const size_t hidden = kHiddenSectors * kSector, second = kHiddenTrackTwo * kSector;
  const std::string one = bin.substr(hidden, second - hidden), two = bin.substr(second);
  const uint32_t length = kHiddenTrackTwo - kHiddenSectors; // of each track
  const struct {
    const char *name;
    const char *sheet;            // opened
    int row;                      // the list's row selected, then
    const char *button;           // that button clicked (none: the list as opened)
    std::string sectors;          // the disc's from LBA 0
    std::vector<uint32_t> starts; // of its tracks and its lead-out
  } cases[] = {
      {"as opened", "hidden.cue", -1, nullptr, bin, {kHiddenSectors, kHiddenTrackTwo, kHiddenBinSectors}},
      {"track 2 deleted",
       "hidden.cue",
       1,
       "AudioDeleteButton",
       bin.substr(0, second),
       {kHiddenSectors, kHiddenTrackTwo}},
      {"track 2 moved up", "hidden.cue", 1, "AudioMoveUpButton", two + one, {0, length, 2 * length}},
      {"over a WAV file", "wave.cue", -1, nullptr, bin, {kHiddenSectors, kHiddenTrackTwo, kHiddenBinSectors}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowHarness window;
    window.Ui.FileAnswers = {QString::fromStdString(rig.dir / c.sheet)};
    window.Form->Open1->trigger();
    ASSERT_EQ(window.Form->GetImageMode(), 4);
    TOrvekAudioControl &audio = *window.Form->AudioControl;
    ASSERT_EQ(audio.Tracks.GetCount(), 2);
    EXPECT_EQ(audio.Tracks[0]->Length, int32_t(length));
    EXPECT_EQ(audio.TotalSectors, 2 * length);
    if (c.button) {
      window.Form->AudioListView->clearSelection();
      window.Form->AudioListView->topLevelItem(c.row)->setSelected(true);
      window.Form->findChild<QToolButton *>(c.button)->click();
    }
    BurnListAndReadBack(window, c.sectors, c.starts);
  }
}

// File > Save As of such an image from the audio list keeps that sound as
// the burn does: the BIN holds every sector of the image (of a WAV file,
// its sound), the sheet puts track 1's INDEX 00 at 00:00:00 and its INDEX
// 01 where the image had it, a peer reads the sheet so, and the window,
// which opens the saved sheet in its place, shows the same tracks and
// burns that sound first.
TEST_F(BurnAudioCd, SaveAsKeepsTheSoundBeforeTheFirstTracksIndexOne) {
  RequirePeer("bchunk");
  const std::string bin = WriteHiddenTrackSheet(rig.dir.path(), "hidden");
  ASSERT_TRUE(WriteHiddenTrackWaveSheet(rig.dir.path(), "wave") == bin);
  const size_t hidden = kHiddenSectors * kSector, second = kHiddenTrackTwo * kSector;
  for (const char *sheet : {"hidden", "wave"}) {
    SCOPED_TRACE(sheet);
    const std::string name = sheet;
    MainWindowHarness window;
    window.Ui.FileAnswers = {QString::fromStdString(rig.dir / (name + ".cue"))};
    window.Form->Open1->trigger();
    ASSERT_EQ(window.Form->GetImageMode(), 4);
    const std::string saved = "saved-" + name;
    window.Ui.FileAnswers.push_back(QString::fromStdString(rig.dir / (saved + ".cue")));
    window.Ui.ModalAnswers.push_back(WaitForModalResult);
    window.Form->SaveAs1->trigger();
    EXPECT_TRUE(window.Ui.MessageBoxes.empty());
    const std::string written = ReadWholeFile(rig.dir / (saved + ".bin"));
    EXPECT_EQ(written.size(), bin.size());
    EXPECT_TRUE(written == bin) << "the saved BIN does not hold the image's sectors";
    EXPECT_EQ(ReadWholeFile(rig.dir / (saved + ".cue")), "FILE \"" + saved +
                                                             ".bin\" BINARY\r\nREM SESSION 01\r\n"
                                                             "   TRACK 01 AUDIO\r\n      INDEX 00 00:00:00\r\n"
                                                             "      INDEX 01 00:08:00\r\n"
                                                             "   TRACK 02 AUDIO\r\n      INDEX 01 00:14:00\r\n");
    // cd-info places track 1 at its INDEX 01 and finds the sound before it;
    // bchunk cuts each track from its INDEX 01.
    const std::string listing = RunPeer("cd " + ShellQuote(rig.dir.path()) + " && cd-info --no-cddb --no-device-info " +
                                        "--no-header --cue-file " + saved + ".cue");
    EXPECT_NE(listing.find("1: 00:10:00  000600 audio"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2: 00:16:00  001050 audio"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Hidden Track"), std::string::npos) << listing;
    RunPeer("cd " + ShellQuote(rig.dir.path()) + " && bchunk -w " + saved + ".bin " + saved + ".cue " + saved + "-");
    EXPECT_TRUE(WavData(ReadWholeFile(rig.dir / (saved + "-01.wav"))) == bin.substr(hidden, second - hidden));
    EXPECT_TRUE(WavData(ReadWholeFile(rig.dir / (saved + "-02.wav"))) == bin.substr(second));

    // The window holds the saved image now: the same tracks, that sound
    // before them, and a burn that keeps it.
    TOrvekAudioControl &audio = *window.Form->AudioControl;
    EXPECT_EQ(audio.ImageFileName, rig.dir / (saved + ".bin"));
    ASSERT_EQ(audio.Tracks.GetCount(), 2);
    EXPECT_EQ(audio.Tracks[0]->Length, int32_t(kHiddenTrackTwo - kHiddenSectors));
    EXPECT_EQ(audio.Tracks[1]->Length, int32_t(kHiddenBinSectors - kHiddenTrackTwo));
    EXPECT_EQ(audio.LeadSectors(), kHiddenSectors);
    // Saved onto itself (Yes to replacing both files): the same two files.
    const std::string cue = ReadWholeFile(rig.dir / (saved + ".cue"));
    window.Ui.FileAnswers.push_back(QString::fromStdString(rig.dir / (saved + ".cue")));
    window.Ui.MessageBoxAnswers.push_back(vcl::IDYES);
    window.Ui.ModalAnswers.push_back(WaitForModalResult);
    window.Form->SaveAs1->trigger();
    EXPECT_EQ(window.Ui.MessageBoxes.size(), 1u);
    window.Ui.MessageBoxes.clear();
    EXPECT_TRUE(ReadWholeFile(rig.dir / (saved + ".bin")) == bin);
    EXPECT_EQ(ReadWholeFile(rig.dir / (saved + ".cue")), cue);
    BurnListAndReadBack(window, bin, {kHiddenSectors, kHiddenTrackTwo, kHiddenBinSectors});
  }
}

// Refused or impossible burns say why and leave the disc blank; a test
// write leaves it blank too; a written CD-RW is erased and burned again.
TEST_F(BurnAudioCd, RefusalsTestWritesAndErase) {
  MakeAudioCd();
  ASSERT_FALSE(HasFatalFailure());
  // Runs the dialog from the burn button with answer.
  auto run = [&](const std::function<void(TAudioBurnForm &)> &answer) {
    h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
      auto *form = dynamic_cast<TAudioBurnForm *>(dialog);
      EXPECT_NE(form, nullptr);
      if (form) {
        answer(*form);
        QTest::mouseClick(form->CloseBitBtn, Qt::LeftButton);
      }
      return form ? form->GetModalResult() : 0;
    });
    QTest::mouseClick(h.Form->AudioBurnButton, Qt::LeftButton);
  };
  auto burn = [](TAudioBurnForm &form) {
    form.SpeedComboBox->setFocus();
    QTest::keyClick(form.SpeedComboBox, Qt::Key_Down);
    QTest::mouseClick(form.BurnBitBtn, Qt::LeftButton);
    WaitUntilIdle(form);
  };

  const struct {
    const char *toggles;
    uint32_t capacity; // 0: the medium's own
    bool testWrite;
    const char *text; // of the error box; null: none
    const char *caption;
  } cases[] = {
      {"", 300, false, nullptr, "Burn Audio CD! (Failure)"},
      {"refuse_cue_sheet", 0, false, "ISO action is Failed", "Burn Audio CD! (Failure)"},
      {"", 0, true, nullptr, "Burn Audio CD! (Success)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.toggles) + " " + std::to_string(c.capacity));
    rig.StopLayer();
    const std::string medium = rig.dir / "m-case";
    RunPeer("rm -rf " + ShellQuote(medium) + " && " + ShellQuote(EmudiscToolPath()) + " new " + ShellQuote(medium) +
            " --profile cd-r" + (c.capacity ? " --capacity " + std::to_string(c.capacity) : "") + " >/dev/null");
    rig.UseMedium(medium, c.toggles);
    rig.StartLayer();
    h.Ui.MessageBoxes.clear();
    QString caption;
    run([&](TAudioBurnForm &form) {
      form.TestWriteCheckBox->setChecked(c.testWrite);
      burn(form);
      caption = form.windowTitle();
    });
    EXPECT_EQ(caption, c.caption);
    // The refusal for room says how large the disc is and how much the
    // drive reports free.
    const uint32_t needed = h.Form->AudioControl->TotalSectors + 1;
    const std::string noRoom = "No enough disk space!\nThe image needs " + std::to_string(needed) + " sectors (" +
                               std::to_string(needed / 512) + " MB) on the disc; the disc has 300 sectors (0 MB) free.";
    const char *text = c.capacity ? noRoom.c_str() : c.text;
    if (text) {
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Text.toStdString(), text);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
    } else {
      EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    }
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
  }

  rig.StopLayer();
  const std::string medium = rig.NewMedium("cd-rw");
  QString caption;
  run([&](TAudioBurnForm &form) {
    burn(form);
    caption = form.windowTitle();
  });
  EXPECT_EQ(caption, "Burn Audio CD! (Success)");
  rig.CloseTray();
  QString written, erased;
  bool burnWhileWritten = true, burnAfterErase = false;
  run([&](TAudioBurnForm &form) {
    written = form.discLabel->text();
    burnWhileWritten = form.BurnBitBtn->isEnabled();
    ASSERT_TRUE(form.EraseBitBtn->isEnabled());
    QTest::mouseClick(form.EraseBitBtn, Qt::LeftButton);
    WaitUntilIdle(form);
    erased = form.discLabel->text();
    form.SpeedComboBox->setFocus();
    QTest::keyClick(form.SpeedComboBox, Qt::Key_Down);
    burnAfterErase = form.BurnBitBtn->isEnabled();
  });
  EXPECT_EQ(written, "CD-RW disc in, but not blank");
  EXPECT_FALSE(burnWhileWritten);
  EXPECT_EQ(erased, "CD-RW disc in");
  EXPECT_TRUE(burnAfterErase);
  EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

} // namespace
