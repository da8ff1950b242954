// Image files burned from the burn dialog onto every recordable DVD of the
// emulated recorder: the disc gives the image back through the recorder's
// own dump, through the console program reading the drive and through
// xorriso reading it as a real drive; the recorder saw nothing amiss.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <memory>
#include <ostream>
#include <string>

#include "engine/image/iso_error.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/support/burn_rig.h"
#include "gui/support/profile_names.h"
#include "gui/support/scripted_ui.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/form.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/peer_tools.h"
#include "support/preload_peer.h"
#include "support/track_table_images.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::ShellQuote;

struct DvdCase {
  const char *profile;
  bool padded; // zeros follow the image up to an ECC block past 145 more sectors
};

void PrintTo(const DvdCase &c, std::ostream *out) { *out << c.profile; }

class BurnDvdMedia : public ::testing::TestWithParam<DvdCase> {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    platform::MakeDirectory(rig.dir / "src");
    std::string big;
    for (int i = 0; i < 700000; ++i)
      big += char(i * 13 + i / 509);
    testsupport::WriteWholeFile(rig.dir / "src/big.bin", big);
    testsupport::WriteWholeFile(rig.dir / "src/note.txt", "a data DVD\n");
    testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(rig.dir / "x.iso") + " " +
                         ShellQuote(rig.dir / "src") + " 2>/dev/null");
    image = testsupport::ReadWholeFile(rig.dir / "x.iso");
  }

  // Burns the image file onto the medium through the dialog; the result.
  int Burn(const std::string &file = "x.iso") {
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    form->ISONameEdit->setText(QString::fromStdString(rig.dir / file));
    form->DriverComboBoxChange();
    form->SpeedComboBox->setCurrentIndex(0);
    return testsupport::RunBurnButton(*form);
  }

  testsupport::BurnRig rig;
  testsupport::ScriptedUi ui;
  std::string image;
};

TEST_P(BurnDvdMedia, DiscGivesTheImageBack) {
  const DvdCase &c = GetParam();
  const std::string medium = rig.NewMedium(c.profile);
  ASSERT_EQ(Burn(), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");

  const std::string dumped = rig.Dump(medium);
  ASSERT_GE(dumped.size(), image.size());
  EXPECT_TRUE(dumped.compare(0, image.size(), image) == 0);
  EXPECT_EQ(dumped.find_first_not_of('\0', image.size()), std::string::npos);
  if (c.padded) {
    EXPECT_EQ(dumped.size() % (16 * 2048), 0u);
  }

  // The console program reads the disc in the drive into a file.
  rig.StopLayer();
  const testsupport::VeskRun copy = testsupport::RunVesk({"copy.iso", "-i", "1"}, rig.dir.path());
  EXPECT_EQ(copy.status, 0) << copy.out << copy.err;
  const std::string copied = testsupport::ReadWholeFile(rig.dir / "copy.iso");
  ASSERT_GE(copied.size(), image.size());
  EXPECT_TRUE(copied.compare(0, image.size(), image) == 0);

  // xorriso reads it as a drive.
  testsupport::RunWithFakeDrives(rig.dir.path(), rig.dir / "drives.txt",
                                 "xorriso -indev /dev/sr7 -osirrox on -extract / " + ShellQuote(rig.dir / "out"));
  for (const char *name : {"big.bin", "note.txt"})
    EXPECT_EQ(testsupport::ReadWholeFile(rig.dir / "out/" + name), testsupport::ReadWholeFile(rig.dir / "src/" + name))
        << name;
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

// A BIN of the same image as raw Mode 1 sectors goes onto every DVD as its
// user data, whole. The BIN of a data + audio CD with the sheet naming it,
// and a bare one whose music comes before its data track, are refused by
// name before anything is written, and the disc stays blank:
// a DVD takes 2048-byte sectors alone, which would turn the sound into data.
TEST_P(BurnDvdMedia, BinOfDataSectorsGivesTheImageAndOneWithAudioIsRefused) {
  const std::string data = testsupport::EncodeDataTrack(image, 0);
  testsupport::WriteWholeFile(rig.dir / "mode1.bin", data);
  testsupport::WriteCueImage(
      testsupport::MakeDisc({{1, false, 0, data}, {1, true, 0, testsupport::AudioTrack(200, 3)}}), rig.dir.path(),
      "audio");
  // A CD whose music comes first and its data track after it, kept as one
  // BIN without a sheet.
  testsupport::WriteWholeFile(rig.dir / "music-first.bin", testsupport::AudioTrack(200, 3) + data);
  const std::string medium = rig.NewMedium(GetParam().profile);
  for (const char *bin : {"audio.bin", "music-first.bin"}) {
    SCOPED_TRACE(bin);
    ui.MessageBoxes.clear();
    EXPECT_EQ(Burn(bin), int(ISO_ERR_CD_SECTORS_ON_DVD));
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text, GetErrorMessage(uint32_t(ISO_ERR_CD_SECTORS_ON_DVD)));
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    rig.CloseTray();
  }

  ASSERT_EQ(Burn("mode1.bin"), 0);
  const std::string dumped = rig.Dump(medium);
  ASSERT_GE(dumped.size(), image.size());
  EXPECT_TRUE(dumped.compare(0, image.size(), image) == 0);
  EXPECT_EQ(dumped.find_first_not_of('\0', image.size()), std::string::npos);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

INSTANTIATE_TEST_SUITE_P(Media, BurnDvdMedia,
                         ::testing::Values(DvdCase{"dvd+r", true}, DvdCase{"dvd-r", true}, DvdCase{"dvd-rw", true},
                                           DvdCase{"dvd+rw", false}),
                         [](const auto &info) { return testsupport::ProfileTestName(info.param.profile); });

} // namespace
