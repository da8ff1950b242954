// A Video CD's BIN made by vcdimager burned from the window onto the
// emulated recorder: through Tools > "Burn CD/DVD with ISO ..." with either
// format, and through the general view's "Burn the current image" of the
// opened BIN or sheet. The disc holds the BIN's raw sectors, every Form 2
// sector whole, and is closed; vcd-info and vcdxrip read the same Video CD
// from it. An edited image is laid out as a save writes it, with the MPEG
// file as its whole payloads.
// thread lane: the burn runs on a worker thread.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "gui/burn/burn_thread.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/directory.h"
#include "support/failing_reads.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"

namespace {

class BurnVideoCdBin : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"vcdimager", "vcd-info", "vcdxrip", "ffmpeg"})
      testsupport::RequirePeer(peer);
    platform::MakeDirectory(rig.dir / "vcd");
    disc = testsupport::MakePeerVideoCd(rig.dir / "vcd");
    ASSERT_FALSE(disc.mpegFile.empty());
    bin = rig.dir / "video.bin";
    testsupport::WriteWholeFile(bin, testsupport::ReadWholeFile(disc.bin));
  }

  // The answer to the burn dialog: the image file chosen through its browse
  // button (none for the open image), the first speed chosen by keyboard,
  // the format's button clicked, Burn clicked and the run waited for, then
  // Close. The run's result and the dialog's caption go to the fixture.
  std::function<int(QDialog *)> BurnAndClose(const std::string &file, bool mode2) {
    return [this, file, mode2](QDialog *dialog) {
      auto *form = dynamic_cast<TISOBurnCDForm *>(dialog);
      EXPECT_NE(form, nullptr);
      if (form == nullptr)
        return 0;
      if (!file.empty()) {
        h.Ui.FileAnswers.push_back(QString::fromStdString(file));
        QTest::mouseClick(form->BrowserBtn, Qt::LeftButton);
        EXPECT_EQ(form->ISONameEdit->text(), QString::fromStdString(file));
      }
      form->SpeedComboBox->setFocus();
      QTest::keyClick(form->SpeedComboBox, Qt::Key_Down);
      QTest::mouseClick(mode2 ? form->Mode2Btn : form->Mode1Btn, Qt::LeftButton);
      EXPECT_TRUE((mode2 ? form->Mode2Btn : form->Mode1Btn)->isChecked());
      EXPECT_TRUE(form->BurnBitBtn->isEnabled());
      QTest::mouseClick(form->BurnBitBtn, Qt::LeftButton);
      testsupport::WaitUntilIdle(*form);
      result = form->EndedThread ? int(form->EndedThread->Result) : -1;
      caption = form->windowTitle();
      QTest::mouseClick(form->CloseBitBtn, Qt::LeftButton);
      return form->GetModalResult();
    };
  }

  // Tools > "Burn CD/DVD with ISO ..." of the BIN (vcdimager's sheet put
  // beside it first when sheet) onto a new blank medium of the profile, as
  // BurnAndClose answers the dialog; the medium.
  std::string BurnFromToolsMenu(const char *profile, bool mode2, bool sheet) {
    if (sheet)
      testsupport::WriteCueNaming(disc, rig.dir / "video.cue", bin);
    rig.StopLayer();
    const std::string medium = rig.NewMedium(profile);
    result = -1;
    h.Ui.MessageBoxes.clear();
    h.Ui.ModalAnswers = {BurnAndClose(bin, mode2)};
    h.Form->BurnImageItem->trigger();
    EXPECT_EQ(h.Ui.Modals.size(), 1u);
    h.Ui.Modals.clear();
    return medium;
  }

  // After one burn dialog: its run succeeded without a message, and the CD
  // holds the Video CD whole with that many tracks.
  void ExpectSuccessWithTheVideoCd(const std::string &medium, unsigned tracks) {
    EXPECT_EQ(h.Ui.Modals.size(), 1u);
    h.Ui.Modals.clear();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(caption, "Burn CD! (Success)");
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    testsupport::ExpectBurntVideoCd(medium, disc, rig.dir.path(), tracks);
  }

  testsupport::BurnRig rig;
  testsupport::MainWindowHarness h;
  testsupport::PeerVideoCd disc;
  std::string bin;
  int result = -1;
  QString caption;
};

TEST_F(BurnVideoCdBin, ToolsMenuBurnsTheBinAsItsSectorsInEitherFormat) {
  const struct {
    const char *profile;
    bool mode2;
    bool sheet; // the CUE sheet vcdimager wrote stands beside the BIN
  } cases[] = {{"cd-r", false, false}, {"cd-rw", true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.profile);
    const std::string medium = BurnFromToolsMenu(c.profile, c.mode2, c.sheet);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(caption, "Burn CD! (Success)");
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    testsupport::ExpectBurntVideoCd(medium, disc, rig.dir.path(), c.sheet ? 2 : 1);
  }
}

// With a DVD in the drive, the same Tools menu burn refuses the BIN by name
// before anything is written, bare and with the sheet beside it, and the
// disc stays blank: a DVD takes 2048-byte sectors alone, which would cut
// every Form 2 sector.
TEST_F(BurnVideoCdBin, ToolsMenuBurnOfTheBinOntoADvdIsRefusedAndLeavesItBlank) {
  const struct {
    const char *profile;
    bool sheet;
  } cases[] = {{"dvd-r", false}, {"dvd+rw", true}, {"dvd-rw", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.profile);
    const std::string medium = BurnFromToolsMenu(c.profile, false, c.sheet);
    EXPECT_EQ(result, int(ISO_ERR_CD_SECTORS_ON_DVD));
    EXPECT_EQ(caption, "Burn CD! (Failure)");
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text,
              "The image holds Mode 2 Form 2 sectors (the MPEG files of a Video CD) or audio "
              "tracks, which a DVD cannot hold: burn it onto a CD.");
    if (&c == &cases[0])
      testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-burn-video-cd-bin-on-dvd.png");
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
  }
}

// Opened through File > Open in the general view (Cancel to the Video CD
// mode) and unchanged, the image is burned as the BIN it was opened from,
// or as the tracks of the CUE sheet it was opened from, so the Video CD
// stays one.
TEST_F(BurnVideoCdBin, BurnCurrentImageOfTheOpenedBinOrSheetKeepsTheVideoCd) {
  const struct {
    const char *name;
    std::string image;
    unsigned tracks;
  } cases[] = {{"bin", bin, 1}, {"sheet", disc.cue, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / "m-cd-r");
    const std::string medium = rig.NewMedium("cd-r");
    h.Ui.FileAnswers = {QString::fromStdString(c.image)};
    if (c.image == disc.cue)
      h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // the sheet's one session
    h.Ui.MessageBoxAnswers = {vcl::IDCANCEL};
    h.Form->Open1->trigger();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    h.Ui.MessageBoxes.clear();
    h.Ui.Modals.clear();
    ASSERT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + c.image));
    ASSERT_FALSE(h.Form->ImageControl->Modified);
    ASSERT_NE(h.Form->BurnCurrentButton, nullptr);
    h.Ui.ModalAnswers = {BurnAndClose("", false)};
    QTest::mouseClick(h.Form->BurnCurrentButton, Qt::LeftButton);
    ExpectSuccessWithTheVideoCd(medium, c.tracks);
  }
}

// Opened in the general view from the BIN or from its CUE sheet and then
// edited, the image is laid out for the burn as a save writes it: the MPEG
// file goes onto the disc as the 2324-byte payloads of its Form 2 sectors.
TEST_F(BurnVideoCdBin, BurnCurrentImageLaidOutTakesTheMpegFileWhole) {
  testsupport::RequirePeer("isoinfo");
  const struct {
    const char *name;
    bool fromSheet;
  } cases[] = {{"edited-bin", false}, {"edited-sheet", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / "m-cd-rw");
    const std::string medium = rig.NewMedium("cd-rw");
    if (c.fromSheet)
      h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // the sheet's one session
    h.Ui.MessageBoxAnswers = {vcl::IDCANCEL};
    ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(c.fromSheet ? disc.cue : bin)));
    h.Ui.MessageBoxes.clear();
    h.Ui.Modals.clear();
    testsupport::WriteWholeFile(rig.dir / "added.txt", "added after opening");
    ASSERT_EQ(h.Form->ImageControl->Root->AddPath((rig.dir / "added.txt").c_str(), nullptr), 0);
    h.Form->ImageControl->SetModified(1);
    h.Ui.ModalAnswers = {BurnAndClose("", true)};
    QTest::mouseClick(h.Form->BurnCurrentButton, Qt::LeftButton);
    ASSERT_EQ(h.Ui.Modals.size(), 1u);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    const std::string iso = rig.dir / (std::string(c.name) + ".iso");
    testsupport::WriteWholeFile(iso, rig.Dump(medium));
    const std::string mpeg =
        testsupport::RunPeer("isoinfo -i " + testsupport::ShellQuote(iso) + " -x '/MPEGAV/AVSEQ01.DAT;1'");
    EXPECT_EQ(mpeg.size(), disc.mpegFile.size());
    EXPECT_TRUE(mpeg == disc.mpegFile);
    EXPECT_EQ(testsupport::RunPeer("isoinfo -i " + testsupport::ShellQuote(iso) + " -x '/ADDED.TXT;1'"),
              "added after opening");
  }
}

// Each read of the BIN fails in turn (strace, attached to this process,
// injects EIO) while Tools > "Burn CD/DVD with ISO ..." burns it: the run
// ends with the read error, or the disc holds the BIN's raw sectors whole,
// as the run without the failure burns them; never its Form 2 sectors cut
// to 2048 bytes under a caption of success.
TEST_F(BurnVideoCdBin, ToolsMenuBurnOfABinThatFailsToReadEndsInAnErrorOrTheWholeDisc) {
  testsupport::RequirePeer("strace");
  const std::string raw = testsupport::ReadWholeFile(bin);
  // One burn with the failAt-th read of the BIN failing (0: none); the
  // reads of it seen, and the disc's track 1 as raw sectors after a
  // success.
  auto burn = [&](unsigned failAt, size_t &reads) {
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / "m-cd-r");
    const std::string medium = rig.NewMedium("cd-r");
    result = -1;
    h.Ui.MessageBoxes.clear();
    h.Ui.ModalAnswers = {BurnAndClose(bin, false)};
    {
      testsupport::FailingReadsHere failing(bin, failAt);
      h.Form->BurnImageItem->trigger();
      reads = failing.End();
    }
    h.Ui.Modals.clear();
    if (result != 0) {
      // Said as the failed read it is.
      EXPECT_EQ(result, kBurnShortRead);
      EXPECT_EQ(caption, "Burn CD! (Failure)");
      return std::string();
    }
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_EQ(caption, "Burn CD! (Success)");
    return rig.Dump(medium, "--track 1 --raw");
  };
  size_t reads = 0;
  ASSERT_TRUE(burn(0, reads) == raw);
  ASSERT_GT(reads, 0u);
  for (unsigned n : testsupport::ReadsToFail(reads)) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    size_t seen = 0;
    const std::string track = burn(n, seen);
    if (result == 0) {
      EXPECT_TRUE(track == raw) << "a disc that differs passes for whole";
    }
  }
}

} // namespace
