// A damaged image made from an xorriso image by changing a few bytes: one
// file's record claims data far past the image's end, another file's Rock
// Ridge name would climb out of the target folder. vesk extracts what can be
// read, names what it could not and why, and ends with an error; a save
// neither grows the image nor drops the unreadable entry without a word.
#include <gtest/gtest.h>

#include <string>

#include "platform/byte_order.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

class VeskDamagedImage : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    const std::string source = dir / "source";
    platform::MakeDirectory(source);
    platform::MakeDirectory(source + "/d");
    testsupport::WriteWholeFile(source + "/a.txt", "hello");
    testsupport::WriteWholeFile(source + "/d/in.txt", "inner");
    testsupport::WriteWholeFile(source + "/evilxx", "evil");
    iso = dir / "damaged.iso";
    RunPeer("xorriso -as mkisofs -R -o " + ShellQuote(iso) + " " + ShellQuote(source) + " 2>/dev/null");
    std::string bytes = testsupport::ReadWholeFile(iso);
    const size_t record = bytes.find("A.TXT;1") - 33;
    ASSERT_LT(record, bytes.size());
    put_both32(reinterpret_cast<uint8_t *>(&bytes[record + 10]), 0xFFFFF000u); // about 4 GiB
    const size_t name = bytes.find("evilxx");
    ASSERT_NE(name, std::string::npos);
    bytes.replace(name, 6, "../exx");
    testsupport::WriteWholeFile(iso, bytes);
    size = bytes.size();
  }

  testsupport::ScratchDir dir;
  std::string iso;
  size_t size = 0;
};

TEST_F(VeskDamagedImage, ExtractionNamesWhatItSkippedAndFails) {
  platform::MakeDirectory(dir / "out");
  const testsupport::VeskRun run = testsupport::RunVesk({"damaged.iso", "-x", dir / "out"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.out;
  // One message that says what happened, not a failure of no kind above it.
  EXPECT_NE(run.out.find("extracting '../exx': error - 'Refused to extract a file with an unsafe name: '../exx''\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("ISO action is Failed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Error: 1 entries could not be read from the image:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\\a.txt: "), std::string::npos) << run.out;
  // What could be read is there, the rest of the tree after the refused name too.
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/d/in.txt"), "inner");
  EXPECT_FALSE(platform::FileExists(dir / "exx"));
}

TEST_F(VeskDamagedImage, ExtractionIntoAMissingFolderSaysSo) {
  const testsupport::VeskRun run = testsupport::RunVesk({"damaged.iso", "-x", dir / "missing"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error: Folder '" + (dir / "missing") + "' does not exist"), std::string::npos) << run.out;
}

TEST_F(VeskDamagedImage, SaveIsRefusedAndTheImageStaysAsItWas) {
  const std::string before = testsupport::ReadWholeFile(iso);
  const testsupport::VeskRun run = testsupport::RunVesk({"damaged.iso", "-l", "NEW"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("saving would lose them"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\\a.txt"), std::string::npos) << run.out;
  EXPECT_EQ(platform::FileSize(iso), int64_t(size));
  EXPECT_TRUE(testsupport::ReadWholeFile(iso) == before);
}

// A folder whose directory is recorded far past the image's end: the
// extraction names the folder and what is wrong with it.
TEST(VeskDamagedFolder, ExtentPastTheEndIsNamedWithItsReason) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  platform::MakeDirectory(dir / "source");
  platform::MakeDirectory(dir / "source/farout");
  testsupport::WriteWholeFile(dir / "source/farout/f.txt", "far");
  testsupport::WriteWholeFile(dir / "source/near.txt", "near");
  RunPeer("xorriso -as mkisofs -o " + ShellQuote(dir / "far.iso") + " " + ShellQuote(dir / "source") + " 2>/dev/null");
  std::string bytes = testsupport::ReadWholeFile(dir / "far.iso");
  const size_t record = bytes.find("FAROUT") - 33;
  ASSERT_LT(record, bytes.size());
  put_both32(reinterpret_cast<uint8_t *>(&bytes[record + 2]), 0x00FFFF00u);
  testsupport::WriteWholeFile(dir / "far.iso", bytes);
  platform::MakeDirectory(dir / "out");
  const testsupport::VeskRun run = testsupport::RunVesk({"far.iso", "-x", dir / "out"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("  \\farout: The entry's sectors lie past the end of the image.\r\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("ISO action is Failed"), std::string::npos) << run.out;
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/near.txt"), "near");
}

// A record whose length byte is below a record's fixed part (0 pads a
// sector, so any of 1 to 33) cannot say where the next record starts: the
// entry is named as damaged, the folder's later sectors are still read, an
// extraction ends with an error and a save is refused.
TEST(VeskDamagedFolder, RecordShorterThanItsFixedPartIsNamedAndRefusesTheSave) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  for (const int length : {1, 20, 33}) {
    SCOPED_TRACE(length);
    testsupport::ScratchDir dir;
    platform::MakeDirectory(dir / "source");
    // Enough files for the root's records to fill several sectors.
    for (int i = 0; i < 60; ++i)
      testsupport::WriteWholeFile(dir / ("source/file" + std::to_string(100 + i) + ".txt"), std::to_string(i));
    RunPeer("xorriso -as mkisofs -R -o " + ShellQuote(dir / "short.iso") + " " + ShellQuote(dir / "source") +
            " 2>/dev/null");
    std::string bytes = testsupport::ReadWholeFile(dir / "short.iso");
    const size_t record = bytes.find("FILE101.TXT;1") - 33;
    ASSERT_LT(record, bytes.size());
    ASSERT_LT(bytes.find("FILE159.TXT;1") / 2048, bytes.size() / 2048);
    ASSERT_NE(bytes.find("FILE159.TXT;1") / 2048, record / 2048); // a later sector of the root
    bytes[record] = char(length);
    testsupport::WriteWholeFile(dir / "short.iso", bytes);

    platform::MakeDirectory(dir / "out");
    const testsupport::VeskRun extracted = testsupport::RunVesk({"short.iso", "-py", "-x", dir / "out"}, dir.path());
    EXPECT_EQ(extracted.status, 1) << extracted.out;
    EXPECT_NE(extracted.out.find("Error: 1 entries could not be read from the image:\r\n"
                                 "  \\FILE101.TXT;1: Found an invalid file entry in the ISO file!\r\n"),
              std::string::npos)
        << extracted.out;
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/file100.txt"), "0");
    EXPECT_FALSE(platform::FileExists(dir / "out/file101.txt"));
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/file159.txt"), "59");

    const testsupport::VeskRun saved = testsupport::RunVesk({"short.iso", "-c", "NEWDIR"}, dir.path());
    EXPECT_EQ(saved.status, 1) << saved.out;
    EXPECT_NE(saved.out.find("The image has entries that could not be read"), std::string::npos) << saved.out;
    EXPECT_NE(saved.out.find("\\FILE101.TXT;1"), std::string::npos) << saved.out;
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "short.iso") == bytes);
  }
}

} // namespace
