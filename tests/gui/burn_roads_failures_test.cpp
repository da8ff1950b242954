// How the raw, DVD and multisession burns end when they cannot go on: an
// unchanged image is not written (39, tray left in), a disc whose table of
// contents is not the image's is refused (36), Cancel in the write-once
// warning leaves the disc as it was, a refused write or setting ends the
// burn with an error, a busy drive is waited for, and a descriptor rewrite
// that would not fit its 16 sectors is refused before anything is written.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <string>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "gui/burn/burn_thread.h"
#include "gui/burn/continue_session.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/form.h"
#include "gui/vcl/message_box.h"
#include "platform/directory.h"
#include "support/peer_tools.h"

namespace {

using testsupport::ShellQuote;

class BurnRoadsFailures : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    MakeIso("x.iso", 1);
    MakeIso("y.iso", 40);
  }

  // An image of `files` files of 10 KB.
  void MakeIso(const std::string &name, int files) {
    const std::string folder = rig.dir / (name + ".src");
    platform::MakeDirectory(folder);
    for (int i = 0; i < files; ++i)
      testsupport::WriteWholeFile(folder + "/f" + std::to_string(i) + ".txt", std::string(10000, char('a' + i % 26)));
    testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(rig.dir / name) + " " +
                         ShellQuote(folder) + " 2>/dev/null");
  }

  int Burn(bool openImage, const std::string &path = "") {
    std::unique_ptr<TISOBurnCDForm> form(openImage ? vcl::CreateForm<TISOBurnCDForm>(nullptr, uint8_t(1))
                                                   : vcl::CreateForm<TISOBurnCDForm>(nullptr));
    if (!openImage)
      form->ISONameEdit->setText(QString::fromStdString(path));
    form->DriverComboBoxChange();
    form->SpeedComboBox->setCurrentIndex(0);
    label = form->discLabel->text().toStdString();
    return testsupport::RunBurnButton(*form);
  }

  static _CDC_HANDLE1 *Drive() {
    _Array<_CDC_CDROM_INFO> drives;
    GetDriveList(drives);
    return drives[0].handle;
  }

  // True when the drive answers ready, after the one report of a newly
  // loaded medium; false while its tray is open.
  static bool Ready() {
    uint8_t ready = 0;
    for (int i = 0; i < 3; ++i)
      if (TestUnitReady(Drive(), ready) && ready)
        return true;
    return false;
  }

  // Closes the tray; the drive may first report the medium that changed
  // behind it, which the closing command then meets.
  static void CloseTray() {
    for (int i = 0; i < 3 && !Ready(); ++i)
      StartStopUnit(Drive(), 0);
  }

  // Closes the tray the burn opened and opens the disc in the main window.
  OrvekISOControl *OpenDisc() {
    CloseTray();
    _Array<_CDC_CDROM_INFO> drives;
    GetDriveList(drives);
    const _DRIVE_IMAGE_PATH record = MakeDriveImagePath(drives[0].handle, drives[0].max_transfer, "CD/DVD Disc");
    auto *image = new OrvekISOControl;
    EXPECT_EQ(image->OpenImage(reinterpret_cast<const char *>(&record), 0, nullptr, nullptr), 0);
    harness.Form->InstallImage(image);
    return image;
  }

  testsupport::MainWindowHarness harness;
  testsupport::BurnRig rig;
  std::string label; // the dialog's disc label before the last burn
};

TEST_F(BurnRoadsFailures, UnchangedImageIsNotWrittenAndTheTrayStaysIn) {
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(false, rig.dir / "x.iso"), 0);
  OpenDisc();
  const std::string before = rig.Info(medium);
  EXPECT_EQ(Burn(true), 39);
  EXPECT_EQ(rig.Info(medium), before);
  EXPECT_TRUE(Ready()) << "no eject";
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

TEST_F(BurnRoadsFailures, DiscWithMoreTracksThanTheImageIsRefused) {
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(false, rig.dir / "x.iso"), 0);
  OrvekISOControl *image = OpenDisc();
  ASSERT_EQ(image->Root->NewFolder(nullptr, "added"), 0);
  image->SetModified(1);
  ASSERT_EQ(Burn(true), 0);
  CloseTray();
  // The image still describes the disc of one track; the disc now has two.
  ASSERT_EQ(image->Root->NewFolder(nullptr, "again"), 0);
  image->SetModified(1);
  const std::string before = rig.Info(medium);
  EXPECT_EQ(Burn(true), 36) << label;
  EXPECT_EQ(rig.Info(medium), before);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

TEST_F(BurnRoadsFailures, CancelInTheWriteOnceWarningLeavesTheDisc) {
  const std::string medium = rig.NewMedium("dvd+r");
  ASSERT_EQ(Burn(false, rig.dir / "x.iso"), 0);
  OrvekISOControl *image = OpenDisc();
  ASSERT_EQ(image->Root->NewFolder(nullptr, "added"), 0);
  image->SetModified(1);
  const std::string before = rig.Info(medium);
  harness.Ui.MessageBoxAnswers.push_back(vcl::IDCANCEL);
  EXPECT_EQ(Burn(true), 1);
  ASSERT_FALSE(harness.Ui.MessageBoxes.empty());
  EXPECT_EQ(harness.Ui.MessageBoxes.front().Caption, "Warning");
  EXPECT_EQ(rig.Info(medium), before);
  EXPECT_TRUE(Ready()) << "no eject";
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

struct FaultCase {
  const char *name;
  const char *profile;
  const char *toggles;
  const char *image; // x.iso, or a raw image made by the test
  int result;
};

TEST_F(BurnRoadsFailures, RefusalsEndTheBurnAndBusyDrivesAreWaitedFor) {
  // A CUE image of the data track, for the raw road.
  const std::string iso = testsupport::ReadWholeFile(rig.dir / "x.iso");
  std::string bin;
  for (size_t at = 0; at < iso.size(); at += 2048) {
    std::string sector(2352, '\0');
    sector.replace(16, 2048, iso, at, 2048);
    bin += sector;
  }
  testsupport::WriteWholeFile(rig.dir / "raw.bin", bin);
  testsupport::WriteWholeFile(rig.dir / "raw.cue",
                              "FILE \"raw.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  const FaultCase cases[] = {
      {"a write the drive refuses", "dvd+r", "max_transfer=20000", "x.iso", 1},
      {"write parameters refused", "dvd-rw", "refuse_mode_select", "x.iso", 1},
      {"a format refused", "dvd+rw", "refuse_format", "x.iso", 1},
      {"a cue sheet refused", "cd-r", "refuse_cue_sheet", "raw.cue", 1},
      {"a busy drive", "dvd+r", "long_write=3", "x.iso", 0},
      {"a busy drive, raw", "cd-rw", "long_write=3", "raw.cue", 0},
  };
  for (const FaultCase &c : cases) {
    SCOPED_TRACE(c.name);
    rig.StopLayer();
    const std::string medium = rig.NewMedium(c.profile, c.toggles);
    EXPECT_EQ(Burn(false, rig.dir / c.image), c.result);
    if (c.result != 0)
      continue;
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    if (c.image == std::string("x.iso"))
      EXPECT_TRUE(rig.Dump(medium, "--session 1").substr(0, iso.size()) == iso);
    else
      EXPECT_TRUE(rig.Dump(medium, "--track 1 --raw") == bin);
  }
}

TEST_F(BurnRoadsFailures, DescriptorRewriteMustFitSixteenSectors) {
  TBurnThread thread(nullptr, 0, 0);
  BurnSource source;
  source.Disc = std::make_unique<OrvekCDMemMgr>(2048, rig.dir.path().c_str(), 1000, OrvekCDMemMgr::kDiscEndSector);
  thread.MaxTransfer = 65536;
  source.Disc->DescriptorSectors = 16;
  EXPECT_EQ(CheckDescriptorRewrite(thread, source), 0);
  source.Disc->DescriptorSectors = 17;
  EXPECT_EQ(CheckDescriptorRewrite(thread, source), 1);
  source.Disc->DescriptorSectors = 3;
  thread.MaxTransfer = 32767;
  EXPECT_EQ(CheckDescriptorRewrite(thread, source), 5) << "a drive that cannot take 16 sectors at once";
}

} // namespace
