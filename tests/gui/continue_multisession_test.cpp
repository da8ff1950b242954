// Adding sessions to a disc from the window: an image is burned, the disc is
// opened from the drive, files are added, and the burn dialog continues the
// disc; then once more. The drive reader then opens the last session with
// the whole edited tree, every earlier file intact, and xorriso reads the
// same through the preload library; the recorder saw nothing amiss.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/profile_names.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/form.h"
#include "gui/vcl/message_box.h"
#include "platform/directory.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/preload_peer.h"

namespace {

using testsupport::ShellQuote;

struct Road {
  const char *profile;
  bool writeOnce;  // the continuation asks to confirm a new session first
  bool overwrites; // the volume grows in place: the descriptors at its start are rewritten
};

void PrintTo(const Road &road, std::ostream *out) { *out << road.profile; }

class ContinueMultisession : public ::testing::TestWithParam<Road> {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    platform::MakeDirectory(rig.dir / "src");
    platform::MakeDirectory(rig.dir / "src/docs");
    std::string big;
    for (int i = 0; i < 400000; ++i)
      big += char(i * 11 + i / 997);
    Put("src/big.bin", big);
    Put("src/docs/first.txt", "the first session\n");
    testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(rig.dir / "x.iso") + " " +
                         ShellQuote(rig.dir / "src") + " 2>/dev/null");
  }

  void Put(const std::string &name, const std::string &bytes) {
    testsupport::WriteWholeFile(rig.dir / name, bytes);
    files[name.substr(4)] = bytes; // the path inside the image: without "src/"
  }

  // The dialog on the image file, or on the image open in the main window.
  int Burn(bool openImage) {
    std::unique_ptr<TISOBurnCDForm> form(openImage ? vcl::CreateForm<TISOBurnCDForm>(nullptr, uint8_t(1))
                                                   : vcl::CreateForm<TISOBurnCDForm>(nullptr));
    if (!openImage)
      form->ISONameEdit->setText(QString::fromStdString(rig.dir / "x.iso"));
    form->DriverComboBoxChange();
    form->SpeedComboBox->setCurrentIndex(0);
    label = form->discLabel->text().toStdString();
    const int result = testsupport::RunBurnButton(*form);
    // The burn ejects the disc; the tray is closed again as a person would.
    StartStopUnit(Drive().handle, 0);
    return result;
  }

  static _CDC_CDROM_INFO Drive() {
    _Array<_CDC_CDROM_INFO> drives;
    GetDriveList(drives);
    return drives[0];
  }

  // The disc in the drive opened as an image; null when it does not open.
  static OrvekISOControl *OpenDisc() {
    const _CDC_CDROM_INFO drive = Drive();
    const _DRIVE_IMAGE_PATH record = MakeDriveImagePath(drive.handle, drive.max_transfer, "CD/DVD Disc");
    // A drive reports a newly loaded medium once before it answers.
    uint8_t ready = 0;
    for (int i = 0; i < 5 && !(TestUnitReady(drive.handle, ready) && ready); ++i) {
    }
    auto *image = new OrvekISOControl;
    if (image->OpenImage(reinterpret_cast<const char *>(&record), 0, nullptr, nullptr) != 0) {
      delete image;
      return nullptr;
    }
    return image;
  }

  // Opens the disc in the main window and adds a file of the source folder
  // into the image's folder of the same name.
  void OpenAndAdd(const std::string &name, const std::string &bytes) {
    OrvekISOControl *image = OpenDisc();
    ASSERT_NE(image, nullptr);
    harness.Form->InstallImage(image);
    Put(name, bytes);
    const std::string inside = name.substr(4);
    OrvekISONodeTree *folder = image->Root;
    if (inside.find('/') != std::string::npos) {
      folder = dynamic_cast<OrvekISONodeTree *>(image->Root->FindChild(inside.substr(0, inside.find('/')).c_str()));
      ASSERT_NE(folder, nullptr);
    }
    ASSERT_EQ(folder->AddPath((rig.dir / name).c_str(), nullptr), 0);
    image->SetModified(1);
  }

  // Every file of every session is on the disc as the drive reader and
  // xorriso read it.
  void ExpectAllFiles(const std::string &medium) {
    std::unique_ptr<OrvekISOControl> image(OpenDisc());
    ASSERT_NE(image, nullptr);
    const std::string ours = rig.dir / "ours";
    testsupport::RunPeer("rm -rf " + ShellQuote(ours) + " && mkdir " + ShellQuote(ours));
    ASSERT_EQ(image->Root->ExtractToDisk(ours.c_str(), 1, nullptr, 0), 0);
    image.reset();
    const std::string theirs = rig.dir / "theirs";
    testsupport::RunPeer("rm -rf " + ShellQuote(theirs));
    rig.StopLayer();
    testsupport::RunWithFakeDrives(rig.dir.path(), rig.dir / "drives.txt",
                                   "xorriso -indev /dev/sr7 -osirrox on -extract / " + ShellQuote(theirs));
    rig.StartLayer();
    for (const auto &[name, bytes] : files) {
      EXPECT_TRUE(testsupport::ReadWholeFile(ours + "/" + name) == bytes) << "drive reader: " << name;
      EXPECT_TRUE(testsupport::ReadWholeFile(theirs + "/" + name) == bytes) << "xorriso: " << name;
    }
    EXPECT_EQ(rig.ProtocolLog(medium), "");
  }

  testsupport::MainWindowHarness harness;
  testsupport::BurnRig rig;
  std::map<std::string, std::string> files; // path in the image -> content
  std::string label;                        // the dialog's disc label before the last burn
};

TEST_P(ContinueMultisession, TwoMoreSessionsKeepEveryFile) {
  const Road &road = GetParam();
  const std::string medium = rig.NewMedium(road.profile);
  ASSERT_EQ(Burn(false), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");

  OpenAndAdd("src/docs/second.txt", "added in the second session\n");
  if (road.writeOnce)
    harness.Ui.MessageBoxAnswers.push_back(vcl::IDOK);
  ASSERT_EQ(Burn(true), 0) << label << rig.ProtocolLog(medium);
  EXPECT_NE(label.find("Continue Multisession"), std::string::npos) << label;
  ExpectAllFiles(medium);

  OpenAndAdd("src/third.bin", std::string(5000, 't'));
  if (road.writeOnce)
    harness.Ui.MessageBoxAnswers.push_back(vcl::IDOK);
  const std::string before = rig.Dump(medium, "--session 1");
  ASSERT_EQ(Burn(true), 0) << label;
  ExpectAllFiles(medium);
  if (road.overwrites) {
    // Of the volume written before (its size from its primary descriptor),
    // only the system area (now zeros) and the volume descriptors at
    // sector 16 on changed.
    const std::string after = rig.Dump(medium, "--session 1");
    ASSERT_GE(before.size(), 17u * 2048);
    const auto *pvd = reinterpret_cast<const uint8_t *>(before.data()) + 16 * 2048;
    const size_t volume = pvd[80] | pvd[81] << 8 | pvd[82] << 16 | size_t(pvd[83]) << 24;
    ASSERT_GE(after.size(), volume * 2048);
    ASSERT_LE(volume * 2048, before.size());
    EXPECT_EQ(after.substr(0, 16 * 2048), std::string(16 * 2048, '\0'));
    for (size_t sector = 32; sector < volume; ++sector)
      ASSERT_TRUE(before.compare(sector * 2048, 2048, after, sector * 2048, 2048) == 0) << "sector " << sector;
  }
}

// A session larger than the room the disc has left is refused before it is
// written, the error box saying how many blocks it needs and how many the
// drive reports free; the disc keeps the sessions it had.
TEST_P(ContinueMultisession, ASessionLargerThanTheRoomLeftIsRefused) {
  const Road &road = GetParam();
  rig.StopLayer();
  const std::string medium = rig.dir / "small";
  testsupport::RunPeer("rm -rf " + ShellQuote(medium) + " && " + ShellQuote(testsupport::EmudiscToolPath()) + " new " +
                       ShellQuote(medium) + " --profile " + road.profile + " --capacity 20000 >/dev/null");
  rig.UseMedium(medium);
  rig.StartLayer();
  ASSERT_EQ(Burn(false), 0);
  // 20,480 sectors: more than the disc has left after the first session.
  OpenAndAdd("src/large.bin", std::string(40u << 20, 'l'));
  const std::string before = rig.Dump(medium, "--session 1");
  harness.Ui.MessageBoxes.clear();
  EXPECT_EQ(Burn(true), int(ISO_ERR_DISK_FULL)) << label;
  ASSERT_EQ(harness.Ui.MessageBoxes.size(), 1u);
  const std::string text = harness.Ui.MessageBoxes[0].Text.toStdString();
  unsigned long long needed = 0, free = 0;
  ASSERT_EQ(std::sscanf(text.c_str(),
                        "No enough disk space!\nThe image needs %llu sectors (%*u MB) on the disc; the disc has %llu",
                        &needed, &free),
            2)
      << text;
  EXPECT_GT(needed, 20480u) << text;
  EXPECT_GT(needed, free) << text;
  EXPECT_LE(free, 20000u) << text;
  EXPECT_NE(text.find(" sectors (" + std::to_string(free / 512) + " MB) free."), std::string::npos) << text;
  EXPECT_TRUE(rig.Dump(medium, "--session 1") == before);
  EXPECT_EQ(rig.Info(medium).find("session 2"), std::string::npos) << rig.Info(medium);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

INSTANTIATE_TEST_SUITE_P(Media, ContinueMultisession,
                         ::testing::Values(Road{"cd-r", false, false}, Road{"dvd+r", true, false},
                                           Road{"dvd-r", true, false}, Road{"dvd-rw", false, true},
                                           Road{"dvd+rw", false, true}),
                         [](const auto &info) { return testsupport::ProfileTestName(info.param.profile); });

} // namespace
