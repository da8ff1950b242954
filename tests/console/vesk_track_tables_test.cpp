// vesk opens CCD, MDS and NRG images: -x extracts the mounted session's
// files (the last session of a two-session disc); an edit cannot be saved
// into such an image, which is reported.
#include <gtest/gtest.h>

#include <string>

#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::DiscTrack;
using testsupport::ShellQuote;

TEST(VeskTrackTables, ExtractsTheLastSessionOfEveryFormat) {
  testsupport::RequirePeer("genisoimage");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  auto iso = [&](const std::string &tag, const std::string &extra) {
    testsupport::RunPeer("mkdir -p " + ShellQuote(dir / tag));
    testsupport::WriteWholeFile(dir / (tag + "/" + tag + ".txt"), "text of " + tag);
    testsupport::RunPeer("genisoimage -quiet -R -J " + extra + " -o " + ShellQuote(dir / (tag + ".iso")) + " " +
                         ShellQuote(dir / tag));
    return testsupport::ReadWholeFile(dir / (tag + ".iso"));
  };
  const std::string first = iso("one", "");
  const uint32_t start = testsupport::NextSessionStart(uint32_t(first.size() / 2048));
  const std::string second = iso("two", "-C 0," + std::to_string(start) + " -M " + ShellQuote(dir / "one.iso"));
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(first, 0)},
                             DiscTrack{2, false, 0, testsupport::EncodeDataTrack(second, start)}});
  for (auto write : {testsupport::WriteCcdImage, testsupport::WriteMdsImage, testsupport::WriteNrgImage}) {
    const std::string path = write(disc, dir.path(), "disc");
    SCOPED_TRACE(path);
    const std::string out = dir / ("out-" + path.substr(path.size() - 3));
    testsupport::RunPeer("mkdir -p " + ShellQuote(out));
    const testsupport::VeskRun run = testsupport::RunVesk({path, "-x", out}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/one.txt"), "text of one");
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/two.txt"), "text of two");

    const testsupport::VeskRun edit = testsupport::RunVesk({path, "-c", "new"}, dir.path());
    EXPECT_EQ(edit.status, 1);
    EXPECT_NE(edit.out.find("Can't write CD image file!"), std::string::npos) << edit.out;
  }
}

} // namespace
