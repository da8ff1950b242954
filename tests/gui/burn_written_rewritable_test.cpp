// An unchanged open image burnt through "Burn the current image without
// saving" onto a DVD+RW that holds data, after Yes to the overwrite
// question, goes the way it goes onto a blank DVD+RW: a data image from raw
// sectors (a raw copy the generic reader opens, a BIN bare and with its
// sheet, the sheet, a CCD) is written as its 2048-byte user data, as its
// ISO is, and read back byte for byte from the recorder; one holding an
// audio track is refused with the reason before anything is written, and
// the disc keeps what it held. A written CD-RW or DVD-RW is erased first
// and then burnt as a blank one of its kind.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/iso_error.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/support/scripted_ui.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/form.h"
#include "platform/directory.h"
#include "support/peer_tools.h"
#include "support/track_table_images.h"

namespace {

using testsupport::ShellQuote;

const char kOverwrite[] = "The disc contains data. Overwrite it?";

// Whether opening the image shows its sessions to choose from first: a
// track table does, a file of raw sectors (.bin, or .img for the generic
// reader) and an ISO do not.
bool ShowsSessions(const std::string &image) {
  return !image.ends_with(".bin") && !image.ends_with(".img") && !image.ends_with(".iso");
}

bool Starts(const std::string &disc, const std::string &image) {
  return disc.size() >= image.size() && disc.compare(0, image.size(), image) == 0;
}

class BurnWrittenRewritable : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    ASSERT_FALSE(HasFatalFailure());
    old = MakeIso("old", "what the disc held\n");
    iso = MakeIso("data", "the new data\n");
    const testsupport::DiscModel data = testsupport::MakeDisc({{1, false, 0, testsupport::EncodeDataTrack(iso, 0)}});
    const testsupport::DiscModel mixed = testsupport::MakeDisc(
        {{1, false, 0, testsupport::EncodeDataTrack(iso, 0)}, {1, true, 0, testsupport::AudioTrack(300, 7)}});
    testsupport::WriteCueImage(data, rig.dir.path(), "sheet");
    testsupport::WriteCcdImage(data, rig.dir.path(), "table");
    testsupport::WriteCueImage(mixed, rig.dir.path(), "mixed");
    testsupport::WriteCcdImage(mixed, rig.dir.path(), "mixed-table");
    for (const char *copy : {"bare.bin", "copy.img"})
      std::filesystem::copy_file(rig.dir / "sheet.bin", rig.dir / copy);
    for (const char *copy : {"mixed-bare.bin", "mixed-copy.img"})
      std::filesystem::copy_file(rig.dir / "mixed.bin", rig.dir / copy);
  }

  // An ISO image of one file holding text; its bytes.
  std::string MakeIso(const std::string &name, const std::string &text) {
    platform::MakeDirectory(rig.dir / name);
    testsupport::WriteWholeFile(rig.dir / name + "/readme.txt", text + std::string(90000, 't'));
    testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(rig.dir / name + ".iso") + " " +
                         ShellQuote(rig.dir / name) + " 2>/dev/null");
    return testsupport::ReadWholeFile(rig.dir / name + ".iso");
  }

  // The burn dialog for the image file name, the first speed chosen.
  std::unique_ptr<TISOBurnCDForm> Dialog(const std::string &name) {
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    form->ISONameEdit->setText(QString::fromStdString(rig.dir / name));
    form->DriverComboBoxChange();
    form->SpeedComboBox->setCurrentIndex(0);
    return form;
  }

  // After Yes to the overwrite question: the recorder saw nothing amiss,
  // and the disc holds the new data, or (refused with the reason shown)
  // still what it held.
  void ExpectWrittenOver(const std::vector<vcl::MessageBoxCall> &boxes, const std::string &medium, int result,
                         const char *shot = nullptr) {
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, kOverwrite);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    const std::string disc = rig.Dump(medium);
    if (result == 0) {
      EXPECT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(Starts(disc, iso)) << "the disc does not hold the image";
      return;
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, GetErrorMessage(uint32_t(result)));
    if (shot)
      testsupport::ShootMessageBox(boxes[1], shot);
    EXPECT_TRUE(Starts(disc, old)) << "the disc lost what it held";
  }

  // A new medium of the profile holding old.iso, burnt through the dialog,
  // the tray closed again; the medium folder.
  std::string WrittenMedium(const char *profile) {
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / (std::string("m-") + profile));
    const std::string medium = rig.NewMedium(profile);
    EXPECT_EQ(testsupport::RunBurnButton(*Dialog("old.iso")), 0);
    rig.CloseTray();
    EXPECT_TRUE(Starts(rig.Dump(medium), old));
    return medium;
  }

  // The image opened in h's window, unchanged.
  static void Open(testsupport::MainWindowHarness &h, const std::string &image) {
    if (ShowsSessions(image))
      h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
    ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
    ASSERT_FALSE(h.Form->ImageControl->Modified);
    h.Ui.Modals.clear();
    h.Ui.MessageBoxes.clear();
  }

  testsupport::BurnRig rig;
  testsupport::ScriptedUi ui;
  std::string old, iso;
};

TEST_F(BurnWrittenRewritable, WrittenDvdPlusRwTakesTheBlankOnesRoadAndJudgement) {
  const struct {
    const char *name;
    int result; // 0: the disc holds the data afterwards
  } cases[] = {
      {"data.iso", 0},
      {"copy.img", 0},
      {"bare.bin", 0},
      {"sheet.bin", 0},
      {"sheet.cue", 0},
      {"table.ccd", 0},
      {"mixed-copy.img", ISO_ERR_CD_SECTORS_ON_DVD},
      {"mixed-bare.bin", ISO_ERR_CD_SECTORS_ON_DVD},
      {"mixed.bin", ISO_ERR_CD_SECTORS_ON_DVD},
      {"mixed.cue", ISO_ERR_CD_SECTORS_ON_DVD},
      {"mixed-table.ccd", ISO_ERR_CD_SECTORS_ON_DVD},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string medium = WrittenMedium("dvd+rw");
    ASSERT_FALSE(HasFatalFailure());
    testsupport::MainWindowHarness h;
    Open(h, rig.dir / c.name);
    ASSERT_FALSE(HasFatalFailure());
    h.Ui.MessageBoxAnswers = {vcl::IDYES};
    EXPECT_EQ(testsupport::BurnWithoutSaving(*h.Form, h.Ui), c.result);
    ExpectWrittenOver(h.Ui.MessageBoxes, medium, c.result,
                      std::string(c.name) == "mixed-copy.img" ? "gui-burn-written-dvd-plus-rw-refusal.png" : nullptr);
  }
}

// The same files chosen in the burn dialog go onto the written DVD+RW as
// onto a blank one too: the data as its user data, a BIN holding audio
// refused with the reason and the disc left as it was.
TEST_F(BurnWrittenRewritable, WrittenDvdPlusRwTakesChosenFilesAsABlankOneDoes) {
  const struct {
    const char *name;
    int result;
  } cases[] = {
      {"data.iso", 0},
      {"copy.img", 0},
      {"bare.bin", 0},
      {"sheet.bin", 0},
      {"mixed-bare.bin", ISO_ERR_CD_SECTORS_ON_DVD},
      {"mixed.bin", ISO_ERR_CD_SECTORS_ON_DVD},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string medium = WrittenMedium("dvd+rw");
    ASSERT_FALSE(HasFatalFailure());
    ui.MessageBoxes.clear();
    ui.MessageBoxAnswers = {vcl::IDYES};
    EXPECT_EQ(testsupport::RunBurnButton(*Dialog(c.name)), c.result);
    ExpectWrittenOver(ui.MessageBoxes, medium, c.result);
  }
}

// A written CD-RW or DVD-RW is no disc to write over: Burn waits for
// Erase, after which the same open images go onto it as onto a blank one
// of its kind: raw tracks onto the CD-RW, the user data onto the DVD-RW
// (restricted overwrite) and an image holding audio refused there.
TEST_F(BurnWrittenRewritable, WrittenCdRwAndDvdRwAreErasedAndThenBurntAsBlankOnes) {
  const std::string mixed = testsupport::ReadWholeFile(rig.dir / "mixed.bin");
  const std::string raw = testsupport::ReadWholeFile(rig.dir / "sheet.bin");
  const struct {
    const char *profile;
    const char *label;
    const char *name;
    int result;
    const std::string *expected; // the disc afterwards: raw (CD) or user data (DVD)
  } cases[] = {
      {"cd-rw", "CD-RW disc in, but not blank", "copy.img", 0, &raw},
      {"cd-rw", "CD-RW disc in, but not blank", "sheet.bin", 0, &raw},
      {"cd-rw", "CD-RW disc in, but not blank", "table.ccd", 0, &raw},
      {"cd-rw", "CD-RW disc in, but not blank", "mixed.cue", 0, &mixed},
      {"dvd-rw-ro", "DVD-RW disc in, but not blank", "copy.img", 0, &iso},
      {"dvd-rw-ro", "DVD-RW disc in, but not blank", "table.ccd", 0, &iso},
      {"dvd-rw-ro", "DVD-RW disc in, but not blank", "mixed-copy.img", ISO_ERR_CD_SECTORS_ON_DVD, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + c.name);
    const std::string medium = WrittenMedium(c.profile);
    ASSERT_FALSE(HasFatalFailure());
    testsupport::MainWindowHarness h;
    Open(h, rig.dir / c.name);
    ASSERT_FALSE(HasFatalFailure());
    int result = -1;
    h.Ui.MessageBoxAnswers = {vcl::IDYES};
    h.Ui.ModalAnswers.push_back(testsupport::BurnDialogAnswer(result, [&c](TISOBurnCDForm &form) {
      EXPECT_EQ(form.discLabel->text(), c.label);
      EXPECT_FALSE(form.BurnBitBtn->isEnabled());
      EXPECT_EQ(testsupport::RunEraseButton(form), 0);
    }));
    h.Form->BurnCurrentButton->click();
    EXPECT_EQ(result, c.result);
    ASSERT_GE(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "The disc contains data. Erase it?");
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    if (c.expected == nullptr) {
      EXPECT_EQ(h.Ui.MessageBoxes.back().Text, GetErrorMessage(uint32_t(c.result)));
      EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    } else if (c.expected == &iso) {
      EXPECT_TRUE(Starts(rig.Dump(medium), iso)) << "the disc does not hold the image";
    } else {
      EXPECT_TRUE(rig.Dump(medium, "--session 1 --raw") == *c.expected) << "the CD does not hold the tracks raw";
    }
  }
}

} // namespace
