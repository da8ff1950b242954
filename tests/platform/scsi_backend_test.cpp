// The drive registry: which drives it lists, under which letters, and the
// command log every facility writes through it.
#include <gtest/gtest.h>

#include "platform/scsi_backend.h"
#include "support/drive_commands.h"
#include "support/emulated_media.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::EnvOverride;

// SetUp and TearDown both reload the drive list, so no test sees drives cached from another test's
// settings.
class DriveRegistry : public ::testing::Test {
protected:
  void SetUp() override { platform::ReloadScsiDrives(); }
  void TearDown() override { platform::ReloadScsiDrives(); }
  testsupport::ScratchDir dir;
  // The log variable is overridden for every test, and only the logging test points it at a file.
  EnvOverride log_{"ORVEK_SCSI_LOG", nullptr};
};

TEST_F(DriveRegistry, EmulatedDrivesGetLettersFromD) {
  // The line without key=value pairs is skipped, so two drives result, lettered in file order.
  testsupport::WriteWholeFile(dir / "drives", "product=ONE medium=one\n"
                                              "bogus line\n"
                                              "product=TWO kind=reader max_transfer=4096\n");
  EnvOverride drives("ORVEK_DRIVES", (dir / "drives").c_str());
  auto list = platform::ScsiDrives();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->letter, 'D');
  // The identification is 24 characters: "ORVEK" padded to 8 and the product name padded to 16.
  EXPECT_EQ(list[0]->identification, "ORVEK   ONE             ");
  // medium names a file in the drives file's folder.
  EXPECT_EQ(list[0]->source, dir / "one");
  EXPECT_TRUE(list[0]->emulated);
  EXPECT_EQ(list[1]->letter, 'E');
  EXPECT_EQ(list[1]->max_transfer, 4096u);
  // Letters match in either case, and the same drive object comes back.
  EXPECT_EQ(platform::FindScsiDrive('e'), list[1]);
  EXPECT_EQ(platform::FindScsiDrive('F'), nullptr);
}

TEST_F(DriveRegistry, ListFollowsTheSettings) {
  testsupport::WriteWholeFile(dir / "drives", "product=ONE\n");
  {
    EnvOverride drives("ORVEK_DRIVES", (dir / "drives").c_str());
    EXPECT_EQ(platform::ScsiDrives().size(), 1u);
    testsupport::WriteWholeFile(dir / "drives", "product=ONE\nproduct=TWO\n");
    EXPECT_EQ(platform::ScsiDrives().size(), 2u); // the changed file is read again
  }
  // No drives file, and real drives hidden (as in every test): no drive.
  EXPECT_TRUE(platform::ScsiDrives().empty());
}

// D through Z is 23 letters, so of 30 listed drives the last seven get none and are dropped, and
// the last one kept is Z.
TEST_F(DriveRegistry, MoreThanTwentyThreeDrivesAreCut) {
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += "product=D" + std::to_string(i) + "\n";
  testsupport::WriteWholeFile(dir / "drives", text);
  EnvOverride drives("ORVEK_DRIVES", (dir / "drives").c_str());
  auto list = platform::ScsiDrives();
  ASSERT_EQ(list.size(), 23u);
  EXPECT_EQ(list.back()->letter, 'Z');
}

TEST_F(DriveRegistry, EveryCommandIsLoggedOnOneLine) {
  testsupport::WriteTestDisc(dir / "disc", 0x08, {{platform::emu::TrackMode::Mode1, 10}});
  testsupport::WriteWholeFile(dir / "drives", "product=ONE medium=disc\n");
  EnvOverride drives("ORVEK_DRIVES", (dir / "drives").c_str());
  EnvOverride log("ORVEK_SCSI_LOG", (dir / "scsi.log").c_str());
  auto drive = platform::ScsiDrives().at(0);

  uint8_t data[100];
  for (int i = 0; i < 100; ++i)
    data[i] = uint8_t(i);
  uint8_t sense[18] = {};
  // This out transfer sends 100 bytes, but the log shows only the first 64 as hex followed by
  // "...", and its residue of 100 records that none of it was taken.
  platform::ExecuteScsi(*drive, testsupport::MakeRequest({0x3B, 0, 0, 0, 0, 0, 0, 0, 100, 0},
                                                         platform::ScsiDirection::Out, data, 100, sense, 18));
  const std::string expected_out = platform::HexBytes(data, 64);
  // The buffer has room for 100 bytes but the command asks for 36, so 100 - 36 = 64 is logged as
  // the residue.
  platform::ExecuteScsi(*drive,
                        testsupport::MakeRequest({0x12, 0, 0, 0, 36, 0}, platform::ScsiDirection::In, data, 100));

  platform::ScsiRequest malformed; // no CDB: never reaches the drive
  platform::ScsiResult result = platform::ExecuteScsi(*drive, malformed);
  EXPECT_FALSE(result.carried);

  // Each line starts with the drive's letter; the malformed request is still logged, with an empty
  // cdb and "none" or "-" for what never happened.
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "scsi.log"),
            "D cdb=3b000000000000006400 dir=out len=100 out=" + expected_out +
                "... status=02 sense=700005000000000a00000000200000000000 resid=100\n"
                "D cdb=120000002400 dir=in len=100 out=- status=00 sense=- resid=64\n"
                "D cdb= dir=none len=0 out=- status=none sense=- resid=-\n");
}

} // namespace
