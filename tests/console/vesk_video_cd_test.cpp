// A Video CD made by vcdimager, opened as a plain data image: its MPEG file
// lies in Mode 2 Form 2 sectors, 2324 bytes of each. vesk extracts it whole
// from the containers that keep whole sectors (as vcd-info sizes it and its
// raw sectors hold it); from an image of 2048-byte sectors it refuses the
// file by name, extracts the rest, and ends with an error.
#include <gtest/gtest.h>

#include <string>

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

} // namespace
