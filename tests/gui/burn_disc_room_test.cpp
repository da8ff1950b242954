// The window's burns onto a disc too small for the image: every writable
// medium is judged by the free blocks its drive reports. An image that just
// fills the free room burns; one sector more is refused before anything is
// written, the error box saying how large the image and the free space are
// under "No enough disk space!", and the disc stays blank. The burn of the
// open image takes the same check.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <memory>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/iso_error.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/form.h"
#include "platform/file.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"

namespace {

using testsupport::ShellQuote;

constexpr uint32_t kFree = 6400;

class BurnDiscRoom : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    testsupport::WriteWholeFile(rig.dir / "a.txt", "alpha");
    testsupport::RunPeer("xorriso -as mkisofs -quiet -J -R -o " + ShellQuote(rig.dir / "small.iso") + " " +
                         ShellQuote(rig.dir / "a.txt") + " 2>/dev/null");
    small = testsupport::ReadWholeFile(rig.dir / "small.iso");
  }

  // A blank medium of the profile with kFree blocks in the drive.
  std::string SmallMedium(const std::string &profile) {
    rig.StopLayer();
    const std::string medium = rig.dir / ("small-" + profile);
    testsupport::RunPeer("rm -rf " + ShellQuote(medium) + " && " + ShellQuote(testsupport::EmudiscToolPath()) +
                         " new " + ShellQuote(medium) + " --profile " + profile + " --capacity " +
                         std::to_string(kFree) + " >/dev/null");
    rig.UseMedium(medium);
    rig.StartLayer();
    return medium;
  }

  // An ISO image of `sectors` sectors: the small image, then a sparse tail.
  std::string SparseIso(uint64_t sectors) {
    const std::string path = rig.dir / "room.iso";
    testsupport::WriteWholeFile(path, small);
    EXPECT_EQ(truncate(path.c_str(), off_t(sectors * 2048)), 0);
    return path;
  }

  // The image file burned through Tools > Burn's dialog; the result.
  int BurnFile(const std::string &path) {
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    form->ISONameEdit->setText(QString::fromStdString(path));
    form->DriverComboBoxChange();
    form->SpeedComboBox->setCurrentIndex(0);
    return testsupport::RunBurnButton(*form);
  }

  static QString RefusalText(uint64_t needed, uint64_t free) {
    return QString::fromStdString("No enough disk space!\nThe image needs " + std::to_string(needed) + " sectors (" +
                                  std::to_string(needed / 512) + " MB) on the disc; the disc has " +
                                  std::to_string(free) + " sectors (" + std::to_string(free / 512) + " MB) free.");
  }

  testsupport::BurnRig rig;
  testsupport::ScriptedUi ui;
  std::string small;
};

// The largest image each medium of kFree blocks takes in the window: a CD
// keeps its last block short of the lead-out; DVD-R and DVD-RW pad the
// session with 160 zero sectors cut to a 16-sector boundary; a DVD+R or
// DVD+RW needs 150 blocks beyond the image.
TEST_F(BurnDiscRoom, FileBurnOfAnImageThatFillsTheFreeRoomBurnsAndOneSectorMoreIsRefused) {
  const struct {
    const char *profile;
    uint64_t largest; // sectors of the largest image that burns
    uint64_t needed;  // blocks the burn needs for one sector more
  } cases[] = {
      {"cd-r", kFree - 1, kFree + 1},      {"cd-rw", kFree - 1, kFree + 1},   {"dvd-r", kFree - 145, kFree + 16},
      {"dvd-rw", kFree - 145, kFree + 16}, {"dvd+r", kFree - 150, kFree + 1}, {"dvd+rw", kFree - 150, kFree + 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.profile);
    std::string medium = SmallMedium(c.profile);
    ui.MessageBoxes.clear();
    EXPECT_EQ(BurnFile(SparseIso(c.largest + 1)), int(ISO_ERR_DISK_FULL));
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text, RefusalText(c.needed, kFree));
    EXPECT_EQ(ui.MessageBoxes[0].Caption, "ERROR");
    if (c.profile == std::string("dvd-r"))
      testsupport::ShootMessageBox(ui.MessageBoxes[0], "gui-burn-no-room.png");
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(rig.ProtocolLog(medium), "");

    medium = SmallMedium(c.profile);
    ui.MessageBoxes.clear();
    EXPECT_EQ(BurnFile(SparseIso(c.largest)), 0);
    EXPECT_TRUE(ui.MessageBoxes.empty());
    EXPECT_EQ(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
  }
}

// "Burn the current image" of an opened image one sector too large for a
// DVD-R's and a CD-R's free room is refused the same way.
TEST_F(BurnDiscRoom, CurrentImageOneSectorTooLargeIsRefused) {
  const struct {
    const char *profile;
    uint64_t sectors, needed;
  } cases[] = {{"dvd-r", kFree - 144, kFree + 16}, {"cd-r", kFree, kFree + 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.profile);
    const std::string medium = SmallMedium(c.profile);
    testsupport::MainWindowHarness h;
    ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(SparseIso(c.sectors))));
    ASSERT_FALSE(h.Form->ImageControl->Modified);
    int result = -1;
    h.Ui.ModalAnswers.push_back(testsupport::BurnDialogAnswer(result));
    ASSERT_NE(h.Form->BurnCurrentButton, nullptr);
    h.Form->BurnCurrentButton->click();
    EXPECT_EQ(result, int(ISO_ERR_DISK_FULL));
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, RefusalText(c.needed, kFree));
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
  }
}

} // namespace
