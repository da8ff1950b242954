// A Video CD made by vcdimager, opened as a plain data image: its MPEG file
// lies in Mode 2 Form 2 sectors, 2324 bytes of each. vesk extracts it whole
// from the containers that keep whole sectors (as vcd-info sizes it and its
// raw sectors hold it); from an image of 2048-byte sectors it refuses the
// file by name, extracts the rest, and ends with an error. A save in place
// keeps what marks the file as Form 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

class VeskVideoCd : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("vcdimager");
    testsupport::RequirePeer("vcd-info");
    testsupport::RequirePeer("ffmpeg");
    disc = testsupport::MakePeerVideoCd(dir.path());
    ASSERT_GT(disc.listedSize, 0u);
    ASSERT_EQ(disc.mpegFile.size(), disc.listedSize);
  }

  testsupport::ScratchDir dir;
  testsupport::PeerVideoCd disc;
};

TEST_F(VeskVideoCd, Form2FileIsExtractedWithItsWholeSectors) {
  for (const std::string &image : {disc.cue, disc.bin}) {
    SCOPED_TRACE(image);
    const std::string out = dir / ("out-" + image.substr(image.size() - 3));
    platform::MakeDirectory(out);
    const testsupport::VeskRun run = testsupport::RunVesk({image, "-x", out, "*"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string extracted = testsupport::ReadWholeFile(out + "/MPEGAV/AVSEQ01.DAT");
    EXPECT_EQ(extracted.size(), disc.listedSize);
    EXPECT_TRUE(extracted == disc.mpegFile);
    // The Form 1 files beside it keep their 2048 bytes a sector.
    EXPECT_EQ(platform::FileSize(out + "/VCD/INFO.VCD"), 2048);
  }
}

TEST_F(VeskVideoCd, Form2FileOfAnImageWithoutWholeSectorsIsRefusedByName) {
  // The 2048 bytes behind each sector's subheader, as a copy of the disc
  // into a plain image keeps them.
  const std::string raw = testsupport::ReadWholeFile(disc.bin);
  std::string iso;
  for (size_t at = 0; at + 2352 <= raw.size(); at += 2352)
    iso += raw.substr(at + 24, 2048);
  testsupport::WriteWholeFile(dir / "vcd.iso", iso);
  platform::MakeDirectory(dir / "out");
  const testsupport::VeskRun run = testsupport::RunVesk({"vcd.iso", "-x", dir / "out", "*"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("Refused to extract '\\MPEGAV\\AVSEQ01.DAT': it is recorded in Mode 2 Form 2 sectors, "
                         "which this image file does not hold"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(platform::FileExists(dir / "out/MPEGAV/AVSEQ01.DAT"));
  EXPECT_EQ(platform::FileSize(dir / "out/VCD/INFO.VCD"), 2048);
}

// A save in place of the bare BIN, of a new label, an added file or a new
// folder: every record keeps its CD-XA field as vcd-info lists it (the MPEG
// file's "[fn 01]" and Form 2 size), the new entries get Form 1 fields, the
// Form 2 sectors stay as they were, and the MPEG file is extracted whole
// afterwards, by vesk and vcdxrip alike.
TEST_F(VeskVideoCd, SaveInPlaceOfTheBinKeepsTheCdXaFields) {
  testsupport::RequirePeer("vcdxrip");
  testsupport::WriteWholeFile(dir / "extra.txt", "an added file");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> added; // vcd-info's rows of the new entries
  } cases[] = {
      {{"-l", "NEWLABEL"}, {}},
      {{"-a", dir / "extra.txt"}, {"/EXTRA.TXT;1 - ----1xrxrxr 0 0 [fn 00] 13"}},
      {{"-c", "NEWDIR"},
       {"/NEWDIR d d---1xrxrxr 0 0 [fn 00] 2048", "/NEWDIR/. d d---1xrxrxr 0 0 [fn 00] 2048",
        "/NEWDIR/.. d d---1xrxrxr 0 0 [fn 00] 2048"}},
  };
  const std::vector<std::string> before = testsupport::VcdInfoRecords(disc.cue);
  ASSERT_EQ(before.front(), "XA marker present: yes");
  const std::string ripped = testsupport::VcdxripTrack(disc.cue, dir / "rip");
  ASSERT_FALSE(ripped.empty());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0]);
    const std::string bin = dir / "saved.bin", cue = dir / "saved.cue";
    testsupport::WriteWholeFile(bin, testsupport::ReadWholeFile(disc.bin));
    testsupport::WriteCueNaming(disc, cue, bin);
    std::vector<std::string> args = {bin};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testsupport::VeskRun run = testsupport::RunVesk(args, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(testsupport::VcdInfoRecords(cue), expected);
    EXPECT_EQ(testsupport::ChangedForm2Sectors(disc.bin, bin), std::vector<size_t>{});
    EXPECT_TRUE(testsupport::VcdxripTrack(cue, dir / ("rip" + c.args[0])) == ripped);
    const std::string out = dir / ("out" + c.args[0]);
    platform::MakeDirectory(out);
    const testsupport::VeskRun extracted = testsupport::RunVesk({bin, "-x", out, "*"}, dir.path());
    EXPECT_EQ(extracted.status, 0) << extracted.out;
    EXPECT_TRUE(testsupport::ReadWholeFile(out + "/MPEGAV/AVSEQ01.DAT") == disc.mpegFile);
  }
}

} // namespace
