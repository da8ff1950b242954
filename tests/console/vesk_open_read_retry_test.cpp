// Reads that fail while vesk opens an image, as a flaky USB stick or a
// network share fails one now and then, or as a disk gone bad fails every
// read from a place on (strace injects EIO). Each read the open makes of
// each file of the image fails in turn: failing once, it is tried again and
// the run extracts and lists as it does without the failure; failing for
// good, the run ends with an error naming the file (and the sector, in a
// file of sectors), never calling a real image no image.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/failing_extraction.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;

struct OpenCase {
  const char *image;   // what vesk opens
  const char *failing; // the file whose reads fail
  // Of the failing file's sectors; 0 for a file that holds none (a sheet),
  // or whose reader may fail before it knows their size (the generic
  // reader's search for the volume).
  uint32_t sectorBytes;
};

// Besides each format: the sheet of one data track written by hand over a
// BIN whose music comes first, the sheet of a copy begun 150 sectors before
// the disc's first track, and a plain ISO named .bin.
const OpenCase kCases[] = {
    {"disc.iso", "disc.iso", 2048}, {"bare.bin", "bare.bin", 2352}, {"disc.cue", "disc.cue", 0},
    {"disc.cue", "disc.bin", 2352}, {"disc.ccd", "disc.ccd", 0},    {"disc.ccd", "disc.img", 2352},
    {"disc.nrg", "disc.nrg", 0},    {"hand.cue", "hand.bin", 2352}, {"early.cue", "early.bin", 2352},
    {"plain.bin", "plain.bin", 0},
};

class VeskOpenReadRetry : public ::testing::TestWithParam<OpenCase> {
protected:
  void SetUp() override {
    testsupport::RequirePeer("strace");
    const std::string src = dir / "src";
    fs::create_directories(src + "/d");
    testsupport::WriteWholeFile(src + "/a.bin", testsupport::PatternBytes(5000, 1));
    testsupport::WriteWholeFile(src + "/d/e.bin", testsupport::PatternBytes(3000, 2));
    const testsupport::VeskRun made = testsupport::RunVesk({dir / "disc.iso", "-a", "a.bin", "-a", "d"}, src);
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string iso = testsupport::ReadWholeFile(dir / "disc.iso");
    const std::string track = testsupport::EncodeDataTrack(iso, 0);
    testsupport::WriteWholeFile(dir / "bare.bin", track);
    const testsupport::DiscModel disc = testsupport::MakeDisc({{1, false, 0, track}});
    testsupport::WriteCueImage(disc, dir.path(), "disc");
    testsupport::WriteCcdImage(disc, dir.path(), "disc");
    testsupport::WriteNrgImage(disc, dir.path(), "disc");
    testsupport::WriteWholeFile(dir / "hand.bin",
                                testsupport::AudioTrack(225, 1) + testsupport::EncodeDataTrack(iso, 225));
    testsupport::WriteWholeFile(dir / "hand.cue",
                                "FILE \"hand.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    testsupport::WriteCueImageBegunEarly(disc, dir.path(), "early");
    testsupport::WriteWholeFile(dir / "plain.bin", iso);
  }

  // vesk extracting the whole image into a fresh folder, with the failAt-th
  // read of `failing` failing (and every later one with onward).
  testsupport::VeskRun Extract(const OpenCase &c, unsigned failAt, bool onward) {
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    return testsupport::RunVeskWithFailingRead({c.image, "-x", "out"}, dir.path(), c.failing, failAt, nullptr, onward);
  }

  testsupport::ScratchDir dir;
};

TEST_P(VeskOpenReadRetry, AReadFailingOnceIsTriedAgainAndOneFailingForGoodIsNamed) {
  const OpenCase &c = GetParam();
  {
    // The reads of the file the open alone makes: a run with no command
    // opens the image and ends.
    const std::string log = dir / "reads.log";
    const testsupport::VeskRun opened =
        testsupport::RunVeskTraced(testsupport::FailingReadTracer(c.failing, 0, log), {c.image}, dir.path());
    ASSERT_EQ(opened.status, 0) << opened.out;
    const size_t reads = testsupport::CountTracedReads(testsupport::ReadWholeFile(log));
    fs::remove(log);
    ASSERT_GT(reads, 0u);

    const testsupport::VeskRun reference = Extract(c, 0, false);
    ASSERT_EQ(reference.status, 0) << reference.out;
    ASSERT_NE(reference.out.find("extracting 'd': ok"), std::string::npos) << reference.out;
    const testsupport::EntryTree extracted = testsupport::EntriesBelow(dir / "out");
    const int64_t fileBytes = int64_t(fs::file_size(dir / c.failing));

    for (unsigned n : testsupport::ReadsToFail(reads)) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads));
      const testsupport::VeskRun once = Extract(c, n, false);
      EXPECT_EQ(once.status, 0) << once.out;
      EXPECT_EQ(once.out, reference.out);
      testsupport::ExpectOnlyEntriesBelow(dir / "out", extracted);

      // What the open could not read is named: why it failed, or an entry
      // it could not load (the listing then ends with an error).
      const testsupport::VeskRun bad = Extract(c, n, true);
      EXPECT_EQ(bad.status, 1) << bad.out;
      EXPECT_EQ(bad.out.find("isn't CD image file"), std::string::npos) << bad.out;
      const std::string named = "'" + std::string(c.failing) + "' could not be read whole";
      const size_t at = bad.out.find(named);
      ASSERT_NE(at, std::string::npos) << bad.out;
      if (bad.out.find("extracting") == std::string::npos)
        EXPECT_EQ(bad.out.compare(at - 7, 7, "Error: "), 0) << bad.out;
      else
        EXPECT_NE(bad.out.find("entries could not be read from the image:\r\n"), std::string::npos) << bad.out;
      if (c.sectorBytes == 0)
        continue;
      const std::string where = ": sector ";
      ASSERT_EQ(bad.out.compare(at + named.size(), where.size(), where), 0) << bad.out;
      const int64_t sector = std::stoll(bad.out.substr(at + named.size() + where.size()));
      EXPECT_LT(sector * c.sectorBytes, fileBytes) << bad.out;
    }
  }
}

// The image opened, then the file whose reads fail ("disc_cue_disc_bin").
std::string CaseName(const ::testing::TestParamInfo<OpenCase> &info) {
  std::string name = std::string(info.param.image) + "_" + info.param.failing;
  for (char &ch : name)
    if (ch == '.')
      ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Images, VeskOpenReadRetry, ::testing::ValuesIn(kCases), CaseName);

} // namespace
