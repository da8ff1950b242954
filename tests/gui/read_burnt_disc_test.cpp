// A DVD+R grown in two sessions by growisofs on the emulated recorder (as it
// burns a /dev/srN drive, through the test preload library), read through
// the window's read form into an ISO image: the image holds the last
// session's tree, with the first session's files, as isoinfo and 7z list
// and extract it. And a CD-R of two sessions burnt by genisoimage and
// cdrskin, read into ISO and BIN/CUE images with every session's sectors
// whole and without one read running into the gap between the sessions.
// thread lane: the disc is read on a worker thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/device/drive_list.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/form.h"
#include "support/burnt_sessions.h"
#include "support/emudisc_tool.h"
#include "support/fake_sr.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

namespace {

// Runs the read command on the drive named product into out in format (0
// ISO, 1 BIN/CUE), choosing the disc's last track when asked which to copy.
void ReadThroughTheWindow(const std::string &out, int format, const char *product = "EMU WRITER") {
  testsupport::MainWindowHarness harness;
  harness.Ui.ModalAnswers.push_back([&out, format, product](QDialog *form) {
    auto *dialog = static_cast<TISOMakeFromCDRomForm *>(form);
    dialog->DriverComboBox->setCurrentIndex(dialog->DriverComboBox->findText(product, Qt::MatchContains));
    dialog->FormatComboBox->setCurrentIndex(format);
    dialog->FormatComboBoxChange();
    dialog->ISONameEdit->setText(QString::fromStdString(out));
    return dialog->OKBitBtn->isEnabled() ? vcl::mrOk : vcl::mrCancel;
  });
  const auto answer = [](QDialog *form) {
    if (auto *chooser = dynamic_cast<TISOSelSessionForm *>(form)) {
      QTreeWidget *rows = chooser->TrkListView;
      rows->setCurrentItem(rows->topLevelItem(rows->topLevelItemCount() - 1));
      chooser->OkBtnClick();
      return chooser->GetModalResult();
    }
    auto *progress = dynamic_cast<TISOCDRomProgressForm *>(form);
    while (progress != nullptr && !progress->Finished) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::usleep(200);
    }
    return progress != nullptr ? progress->GetModalResult() : int(vcl::mrCancel);
  };
  harness.Ui.ModalAnswers.push_back(answer);
  harness.Ui.ModalAnswers.push_back(answer);
  harness.Form->MakeISOfromCDROM1Click();
  for (const auto &box : harness.Ui.MessageBoxes)
    EXPECT_EQ(box.Caption, "Information") << box.Text.toStdString();
}

} // namespace

TEST(ReadBurntDisc, TwoSessionDvdPlusRReadIntoIsoHoldsTheLastSessionsTree) {
  for (const char *peer : {"growisofs", "isoinfo", "7z"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  std::filesystem::create_directories(dir / "src");
  std::filesystem::create_directories(dir / "more/deeper");
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = char(i * 7 + i / 251);
  WriteWholeFile(dir / "src/big.bin", big);
  WriteWholeFile(dir / "src/small.txt", "first session\n");
  WriteWholeFile(dir / "more/later.txt", "a later session\n");
  WriteWholeFile(dir / "more/deeper/note.txt", std::string(70000, 'n'));
  WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU WRITER\" medium=medium\n");
  RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " new " + ShellQuote(dir / "medium") +
          " --profile dvd+r --capacity 100000 >/dev/null");
  testsupport::RunWithFakeSr(dir.path(), dir / "drives", "growisofs -Z /dev/sr7 -R -J -quiet src");
  testsupport::RunWithFakeSr(dir.path(), dir / "drives", "growisofs -M /dev/sr7 -R -J -quiet more");

  setenv("ORVEK_DRIVES", (dir / "drives").c_str(), 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  ReleaseDrives();
  const std::string out = dir / "disc.iso";
  ReadThroughTheWindow(out, 0);
  ShutdownDeviceLayer();
  unsetenv("ORVEK_DRIVES");

  ASSERT_TRUE(std::filesystem::exists(out));
  // xorriso is left out: it refuses any later session that growisofs makes
  // (its volume size counts the session only, and libisofs then finds the
  // Rock Ridge continuation areas "mislocated"), on the disc as in a copy.
  for (const std::string &listing :
       {RunPeer("isoinfo -R -f -i " + ShellQuote(out)), RunPeer("7z l " + ShellQuote(out))})
    for (const char *name : {"big.bin", "small.txt", "later.txt", "note.txt"})
      EXPECT_NE(listing.find(name), std::string::npos) << name;
  RunPeer("7z x -y -o" + ShellQuote(dir / "out") + " " + ShellQuote(out) + " >/dev/null");
  EXPECT_TRUE(ReadWholeFile(dir / "out/big.bin") == big);
  EXPECT_EQ(ReadWholeFile(dir / "out/later.txt"), "a later session\n");
  EXPECT_EQ(ReadWholeFile(dir / "out/deeper/note.txt"), std::string(70000, 'n'));
}

TEST(ReadBurntDisc, TwoSessionCdrReadIntoIsoAndBinKeepsEverySessionsSectors) {
  for (const char *peer : {"cdrskin", "genisoimage"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU WRITER\" medium=medium\n");
  const testsupport::TwoSessionCd disc = testsupport::BurnTwoSessionCdr(dir.path(), dir / "drives", dir / "medium");
  ASSERT_FALSE(HasFailure());

  setenv("ORVEK_DRIVES", (dir / "drives").c_str(), 1);
  setenv("ORVEK_SCSI_LOG", (dir / "commands.log").c_str(), 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  ReleaseDrives();
  ReadThroughTheWindow(dir / "disc.iso", 0);
  ReadThroughTheWindow(dir / "disc.bin", 1);
  ShutdownDeviceLayer();
  unsetenv("ORVEK_SCSI_LOG");
  unsetenv("ORVEK_DRIVES");

  EXPECT_EQ(testsupport::CompareCopiedSessions(ReadWholeFile(dir / "disc.iso"), disc), "");
  // The raw copy holds each session's user data at its address too.
  const std::string bin = ReadWholeFile(dir / "disc.bin");
  std::string user;
  for (size_t at = 16; at + 2048 <= bin.size(); at += 2352)
    user += bin.substr(at, 2048);
  EXPECT_TRUE(user.substr(0, disc.first.size()) == disc.first);
  EXPECT_TRUE(user.substr(size_t(disc.secondStart) * 2048, disc.second.size()) == disc.second);
  // No read ran past a track's end into the gap between the sessions.
  EXPECT_EQ(testsupport::RefusedReads(ReadWholeFile(dir / "commands.log")), 0u);
}

// A CD whose tracks carry control bits beside their type (copy permitted on
// a data track and on sound, pre-emphasis, four channels), read through the
// window into BIN/CUE: the sheet gives each track its FLAGS, which cdrdao
// reads, and the sheet burnt through the burn dialog onto a CD-R gives a
// disc of the same controls.
TEST(ReadBurntDisc, TrackFlagsOfACdReadIntoTheSheetAndBurntBack) {
  for (const char *peer : {"genisoimage", "cdrdao"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::BurnRig rig;
  std::filesystem::create_directories(rig.dir / "tree");
  WriteWholeFile(rig.dir / "tree/readme.txt", "flagged\n");
  RunPeer("genisoimage -quiet -R -o " + ShellQuote(rig.dir / "data.iso") + " " + ShellQuote(rig.dir / "tree"));
  const std::string iso = ReadWholeFile(rig.dir / "data.iso");
  const uint32_t audioAt = uint32_t(iso.size() / 2048);
  WriteWholeFile(rig.dir / "flags.bin", testsupport::EncodeDataTrack(iso, 0) + testsupport::AudioTrack(300, 7) +
                                            testsupport::AudioTrack(200, 8));
  const auto msf = [](uint32_t f) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", f / 4500, f / 75 % 60, f % 75);
    return std::string(text);
  };
  WriteWholeFile(rig.dir / "flags.cue", "FILE \"flags.bin\" BINARY\n  TRACK 01 MODE1/2352\n    FLAGS DCP\n"
                                        "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    FLAGS PRE DCP\n    INDEX 01 " +
                                            msf(audioAt) + "\n  TRACK 03 AUDIO\n    FLAGS 4CH\n    INDEX 01 " +
                                            msf(audioAt + 300) + "\n");
  const std::string tool = ShellQuote(testsupport::EmudiscToolPath());
  RunPeer(tool + " press " + ShellQuote(rig.dir / "pressed") + " --from " + ShellQuote(rig.dir / "flags.cue"));
  const std::string blank = rig.NewMedium("cd-r");
  rig.StopLayer();
  WriteWholeFile(rig.dir / "drives.txt", "vendor=ORVEK product=\"EMU READER\" kind=reader medium=\"" +
                                             rig.dir / "pressed" + "\"\nvendor=ORVEK product=\"EMU WRITER\" medium=\"" +
                                             blank + "\"\n");
  rig.StartLayer();
  ReadThroughTheWindow(rig.dir / "copy.bin", 1, "EMU READER");

  EXPECT_EQ(ReadWholeFile(rig.dir / "copy.cue"),
            "FILE \"copy.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 MODE1/2352\r\n      FLAGS DCP\r\n"
            "      INDEX 01 00:00:00\r\n   TRACK 02 AUDIO\r\n      FLAGS DCP PRE\r\n      INDEX 01 " +
                msf(audioAt) + "\r\n   TRACK 03 AUDIO\r\n      FLAGS 4CH\r\n      INDEX 01 " + msf(audioAt + 300) +
                "\r\n");
  const std::string toc = RunPeer("cd " + ShellQuote(rig.dir.path()) + " && cdrdao show-toc copy.cue 2>&1");
  for (const char *track : {"TRACK  1  Mode MODE1_RAW:\n          COPY PERMITTED\n",
                            "TRACK  2  Mode AUDIO:\n          COPY PERMITTED\n          PRE-EMPHASIS\n"
                            "          TWO CHANNEL AUDIO\n",
                            "TRACK  3  Mode AUDIO:\n          COPY NOT PERMITTED\n          NO PRE-EMPHASIS\n"
                            "          FOUR CHANNEL AUDIO\n"})
    EXPECT_NE(toc.find(track), std::string::npos) << track << toc;

  testsupport::MainWindowHarness harness;
  std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
  form->ISONameEdit->setText(QString::fromStdString(rig.dir / "copy.cue"));
  form->DriverComboBox->setCurrentIndex(form->DriverComboBox->findText("EMU WRITER", Qt::MatchContains));
  form->DriverComboBoxChange();
  form->SpeedComboBox->setCurrentIndex(0);
  EXPECT_EQ(testsupport::RunBurnButton(*form), 0);
  EXPECT_TRUE(harness.Ui.MessageBoxes.empty());
  EXPECT_EQ(rig.ProtocolLog(blank), "");
  const std::string info = rig.Info(blank);
  for (const std::string &track : {std::string("track  1: mode1 control 6, start 0,"),
                                   "track  2: audio control 3, start " + std::to_string(audioAt) + ",",
                                   "track  3: audio control 8, start " + std::to_string(audioAt + 300) + ","})
    EXPECT_NE(info.find(track), std::string::npos) << track << "\n" << info;
  EXPECT_TRUE(rig.Dump(blank, "--session 1 --raw") == ReadWholeFile(rig.dir / "flags.bin"));
}
