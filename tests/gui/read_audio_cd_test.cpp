// An audio CD read into an NRG through the window: Tools > Make ISO from
// CD/DVD-ROM, the NRG type picked in the format list and the name in the
// file chooser. The image lists the disc's tracks at their places to
// cd-info, and cd-read gives the disc's audio back from it.
// thread lane: the disc is read on a worker thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/device/drive_list.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/form.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

namespace {

using testsupport::DiscModel;
using testsupport::DiscTrack;
using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// The line cd-info gives a track (or the lead-out, 170) that starts at lba.
std::string CdInfoLine(uint32_t track, uint32_t lba, const char *kind) {
  const uint32_t frames = lba + 150;
  char text[64];
  std::snprintf(text, sizeof text, "%3u: %02u:%02u:%02u  %06u %s", track, frames / 4500, (frames / 75) % 60,
                frames % 75, lba, kind);
  return text;
}

class ReadAudioCd : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"cd-info", "cd-read"})
      testsupport::RequirePeer(peer);
    disc_ = testsupport::MakeDisc({DiscTrack{1, true, 0, testsupport::AudioTrack(300, 1)},
                                   DiscTrack{1, true, 0, testsupport::AudioTrack(180, 2)},
                                   DiscTrack{1, true, 0, testsupport::AudioTrack(240, 3)}});
    const std::string tool = ShellQuote(testsupport::EmudiscToolPath());
    const std::string cue = testsupport::WriteCueImage(disc_, dir_.path(), "audio");
    RunPeer(tool + " press " + ShellQuote(dir_ / "audio") + " --from " + ShellQuote(cue));
    testsupport::WriteWholeFile(dir_ / "drives", "vendor=ORVEK product=\"EMU AUDIO\" kind=reader medium=audio\n");
    setenv("ORVEK_DRIVES", (dir_ / "drives").c_str(), 1);
    ASSERT_EQ(InitDeviceLayer(), 256);
    ReleaseDrives();
    harness_ = std::make_unique<testsupport::MainWindowHarness>();
  }
  void TearDown() override {
    harness_.reset();
    ShutdownDeviceLayer();
    unsetenv("ORVEK_DRIVES");
  }

  // Reads the disc in the drive named product into an NRG at out as a
  // person would: the menu item, the drive, the format list by keys, the
  // file chooser, OK; then waits for the progress form's worker.
  void ReadToNrg(const char *product, const std::string &out) {
    testsupport::ScriptedUi &ui = harness_->Ui;
    ui.FileAnswers.push_back(QString::fromStdString(out));
    ui.ModalAnswers.push_back([product](QDialog *form) {
      auto *dialog = dynamic_cast<TISOMakeFromCDRomForm *>(form);
      EXPECT_NE(dialog, nullptr);
      if (dialog == nullptr)
        return int(vcl::mrCancel);
      dialog->DriverComboBox->setCurrentIndex(dialog->DriverComboBox->findText(product, Qt::MatchContains));
      dialog->FormatComboBox->setFocus();
      QTest::keyClick(dialog->FormatComboBox, Qt::Key_Down);
      QTest::keyClick(dialog->FormatComboBox, Qt::Key_Down);
      EXPECT_EQ(dialog->FormatComboBox->currentText(), "Nero image file(.NRG)");
      QTest::mouseClick(dialog->SpeedButton1, Qt::LeftButton);
      QTest::mouseClick(dialog->OKBitBtn, Qt::LeftButton);
      return dialog->GetModalResult();
    });
    ui.ModalAnswers.push_back([](QDialog *form) {
      auto *progress = static_cast<TISOCDRomProgressForm *>(form);
      while (!progress->Finished) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(200);
      }
      return progress->GetModalResult();
    });
    TISOMakerForm &window = *harness_->Form;
    ASSERT_TRUE(window.ToolsMenu->actions().contains(window.MakeISOfromCDROM1));
    window.MakeISOfromCDROM1->trigger();
    ASSERT_EQ(ui.FileDialogs.size(), 1u);
    EXPECT_EQ(ui.FileDialogs[0].Filter, "Nero image file(NRG) (*.NRG)");
  }

  testsupport::ScratchDir dir_;
  DiscModel disc_; // three audio tracks
  std::unique_ptr<testsupport::MainWindowHarness> harness_;
};

TEST_F(ReadAudioCd, AudioCdBecomesAnNrgImageThatPeersRead) {
  const std::string out = dir_ / "audio.nrg";
  ReadToNrg("EMU AUDIO", out);
  QStringList messages;
  for (const auto &box : harness_->Ui.MessageBoxes)
    messages << box.Text;
  EXPECT_EQ(messages, QStringList());
  ASSERT_TRUE(std::filesystem::exists(out));

  const std::string info =
      RunPeer("cd-info --no-header --no-device-info --no-cddb --nrg-file " + ShellQuote(out) + " 2>&1");
  for (size_t i = 0; i < disc_.tracks.size(); ++i)
    EXPECT_NE(info.find(CdInfoLine(uint32_t(i + 1), disc_.tracks[i].start, "audio")), std::string::npos) << info;
  EXPECT_NE(info.find(CdInfoLine(170, disc_.LeadOut(1), "leadout")), std::string::npos) << info;

  // Every track's samples, as the disc holds them.
  for (size_t i = 0; i < disc_.tracks.size(); ++i) {
    const DiscTrack &t = disc_.tracks[i];
    SCOPED_TRACE(i + 1);
    const std::string got = dir_ / "track.raw";
    std::remove(got.c_str());
    RunPeer("cd-read --no-header --nrg-file " + ShellQuote(out) + " -m audio -s " + std::to_string(t.start) + " -n " +
            std::to_string(t.Length()) + " -o " + ShellQuote(got) + " >/dev/null");
    const std::string samples = ReadWholeFile(got);
    EXPECT_EQ(samples.size(), size_t(t.Length()) * 2352);
    EXPECT_TRUE(samples == t.raw);
  }
}

// The NRG burns back through the burn dialog onto a blank CD-R as the
// disc it was read from: every sample, and the disc closed as the CUE
// sheet's burn closes it.
TEST_F(ReadAudioCd, NrgOfTheAudioCdBurnsBackAsTheDisc) {
  const std::string out = dir_ / "audio.nrg";
  ReadToNrg("EMU AUDIO", out);
  ASSERT_TRUE(std::filesystem::exists(out));
  ShutdownDeviceLayer();
  testsupport::BurnRig rig;
  const std::string medium = rig.NewMedium("cd-r");
  std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
  form->ISONameEdit->setText(QString::fromStdString(out));
  form->DriverComboBoxChange();
  form->SpeedComboBox->setCurrentIndex(0);
  ASSERT_EQ(testsupport::RunBurnButton(*form), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  std::string sound;
  for (const DiscTrack &t : disc_.tracks)
    sound += t.raw;
  EXPECT_TRUE(rig.Dump(medium, "--session 1 --raw") == sound);
  EXPECT_NE(rig.Info(medium).find("disc complete"), std::string::npos) << rig.Info(medium);
}

} // namespace
