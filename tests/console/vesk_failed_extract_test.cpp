// `vesk -x` from an image whose file goes bad in the middle of the second of
// three files, as a failing disk or a dropped share fails it: from that read
// on, every read of the image fails with EIO (strace injects it). The run
// ends with an error naming the file and the sector, and lists each entry it
// could not extract; none of them is left on disk looking whole: no cut
// file, no empty file for the entries never read, no folder made for them,
// no work file. The user's own file under such a name keeps its bytes, and
// the file extracted whole before the failure stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/image_node.h"
#include "engine/image/open_image.h"
#include "support/failing_extraction.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;

TEST(VeskFailedExtract, ADiskGoneBadMidFileLeavesNothingLookingWhole) {
  testsupport::RequirePeer("strace");
  testsupport::ScratchDir dir;
  const testsupport::EntryTree source = testsupport::MakeThreeFilesAndAFolderIso(dir.path());
  const std::string iso = testsupport::ReadWholeFile(dir / "disc.iso");
  testsupport::WriteCueImage(testsupport::MakeDisc({{1, false, 0, testsupport::EncodeDataTrack(iso, 0)}}), dir.path(),
                             "disc");
  // Where b.bin lies in the image, for the sector the error names.
  uint32_t bStart = 0, bSectors = 0;
  {
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, (dir / "disc.iso").c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    const OrvekISONodeObject *b = image.Root->FindChild("b.bin");
    ASSERT_NE(b, nullptr);
    bStart = b->StartSector;
    bSectors = b->SectorCount;
  }

  const struct {
    const char *image;   // what vesk opens
    const char *failing; // the file whose reads go bad
    const char *mine;    // the user's own file standing in the target, or null
  } cases[] = {
      {"disc.iso", "disc.iso", "c.bin"}, // a name the run never reached
      {"disc.cue", "disc.bin", "b.bin"}, // the name of the file cut by the failure
      {"disc.iso", "disc.iso", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.image) + (c.mine ? std::string(" over ") + c.mine : ""));
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    // The reads a run extracting a.bin alone makes; from the second read of
    // each kind after them, inside b.bin, every read fails.
    const std::string log = dir / "reads.log";
    const testsupport::VeskRun first = testsupport::RunVeskTraced(testsupport::FailingReadTracer(c.failing, 0, log),
                                                                  {c.image, "-x", "out", "a.bin"}, dir.path());
    ASSERT_EQ(first.status, 0) << first.out;
    std::map<std::string, unsigned> failFrom = testsupport::CountTracedReadsByCall(testsupport::ReadWholeFile(log));
    for (auto &[call, count] : failFrom)
      count += 2;
    fs::remove(log);
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    const std::string mine = "the user's own file";
    if (c.mine)
      testsupport::WriteWholeFile(dir / ("out/" + std::string(c.mine)), mine);

    const testsupport::VeskRun run = testsupport::RunVeskTraced(testsupport::ReadsFailingFrom(c.failing, failFrom),
                                                                {c.image, "-x", "out"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    // Named with its sector, one of b.bin's: read again alone, a sector
    // that read before fails too on a disk gone bad.
    const size_t named = run.out.find("'\\b.bin' could not be read whole: sector ");
    ASSERT_NE(named, std::string::npos) << run.out;
    const unsigned long sector = std::stoul(run.out.substr(named + 41));
    EXPECT_GE(sector, bStart);
    EXPECT_LT(sector, bStart + bSectors);
    // Each entry not extracted is listed.
    for (const char *entry : {"'\\c.bin'", "'\\d\\e.bin'"})
      EXPECT_NE(run.out.find(entry), std::string::npos) << entry << "\n" << run.out;
    // a.bin came out whole; of the rest only the user's file is there.
    testsupport::EntryTree expected = {{"a.bin", source.at("a.bin")}};
    if (c.mine)
      expected[c.mine] = mine;
    testsupport::ExpectOnlyEntriesBelow(dir / "out", expected);
  }
}

} // namespace
