// Discs burnt by `vesk IMAGE -b N` on the emulated recorder, read back by
// real programs as they read a /dev/srN drive (through the test preload
// library): cdrskin sees a sensible table of contents and xorriso extracts
// every file equal to the source tree. And a disc of two sessions burnt by
// genisoimage and cdrskin, copied by `vesk IMAGE -i N` with every session's
// sectors whole.
// thread lane: vesk reads the image ahead of the burn on a thread of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/burnt_sessions.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/fake_sr.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// The number after `key` in text (the first occurrence), or -1.
long NumberAfter(const std::string &text, const std::string &key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

struct Medium {
  const char *profile;
  // What cdrskin's media summary says after the burn. The burn leaves the
  // session open (next session allowed) on write-once media; libburn counts
  // overwritable media as blank whatever they hold and leaves finding the
  // ISO session on them to xorriso.
  const char *summary;
  bool overwritable;
};

const Medium kMedia[] = {
    {"cd-r", "1 sessions, 1 tracks, appendable CD-R", false},
    {"cd-rw", "1 sessions, 1 tracks, appendable CD-RW", false},
    {"dvd-r", "1 sessions, 1 tracks, appendable DVD-R sequential recording", false},
    {"dvd-rw", "0 sessions, 0 tracks, blank DVD-RW restricted overwrite", true},
    {"dvd+r", "1 sessions, 1 tracks, appendable DVD+R", false},
    {"dvd+rw", "0 sessions, 0 tracks, blank DVD+RW", true},
};

class VeskBurntDiscs : public ::testing::TestWithParam<Medium> {};

TEST_P(VeskBurntDiscs, PeersReadTheTocAndExtractTheSourceTree) {
  for (const char *peer : {"cdrskin", "xorriso"})
    testsupport::RequirePeer(peer);
  testsupport::ScratchDir dir;
  testsupport::EnvOverride sleep{"ORVEK_SLEEP_SCALE", "0"};
  testsupport::EnvOverride drives{"ORVEK_DRIVES", (dir / "drives").c_str()};
  RunPeer("mkdir -p " + ShellQuote(dir / "src/sub"));
  std::string data;
  for (int i = 0; i < 300000; ++i)
    data += char(i * 13 + i / 509);
  testsupport::WriteWholeFile(dir / "src/data.bin", data);
  testsupport::WriteWholeFile(dir / "src/a.txt", "alpha\n");
  testsupport::WriteWholeFile(dir / "src/sub/deep.txt", "one level down\n");
  RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(dir / "x.iso") + " " + ShellQuote(dir / "src") +
          " 2>/dev/null");
  const long blocks = long(testsupport::ReadWholeFile(dir / "x.iso").size() / 2048);

  const Medium &m = GetParam();
  const std::string medium = dir / (std::string("m-") + m.profile);
  RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " new " + ShellQuote(medium) + " --profile " + m.profile +
          " >/dev/null");
  testsupport::WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU WRITER\" medium=\"" + medium + "\"\n");
  const testsupport::VeskRun burn = testsupport::RunVesk({"x.iso", "-b", "1"}, dir.path());
  ASSERT_EQ(burn.status, 0) << burn.out << burn.err;

  const std::string toc = testsupport::RunWithFakeSr(dir.path(), dir / "drives", "cdrskin dev=/dev/sr7 -toc");
  EXPECT_NE(toc.find(std::string("Media summary: ") + m.summary), std::string::npos) << toc;
  if (!m.overwritable) {
    EXPECT_EQ(NumberAfter(toc, "track:   1 lba:"), 0) << toc;
    EXPECT_GE(NumberAfter(toc, "track:lout lba:"), blocks) << toc;
  }
  // xorriso finds the one ISO session at block 0 on every medium.
  const std::string sessions = testsupport::RunWithFakeSr(dir.path(), dir / "drives", "xorriso -indev /dev/sr7 -toc");
  const size_t row = sessions.find("ISO session  :   1 ,         0 ,");
  ASSERT_NE(row, std::string::npos) << sessions;
  EXPECT_EQ(NumberAfter(sessions.substr(row), "ISO session  :   1 ,         0 ,"), blocks) << sessions;
  EXPECT_EQ(sessions.find("ISO session  :   2"), std::string::npos) << sessions;

  RunPeer("rm -rf " + ShellQuote(dir / "out"));
  testsupport::RunWithFakeSr(dir.path(), dir / "drives", "xorriso -indev /dev/sr7 -osirrox on -extract / out");
  RunPeer("diff -r " + ShellQuote(dir / "src") + " " + ShellQuote(dir / "out"));
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/data.bin"), data);
  const std::string log = medium + "/protocol.log";
  EXPECT_EQ(testsupport::ReadWholeFile(log), "");
}

INSTANTIATE_TEST_SUITE_P(Media, VeskBurntDiscs, ::testing::ValuesIn(kMedia), [](const auto &info) {
  std::string name = info.param.profile;
  for (char &c : name)
    c = c == '-' ? 'm' : c == '+' ? 'p' : c;
  return name;
});

TEST(VeskReadsBurntDiscs, TwoSessionCdrCopiesEverySessionsSectors) {
  for (const char *peer : {"cdrskin", "genisoimage"})
    testsupport::RequirePeer(peer);
  testsupport::ScratchDir dir;
  testsupport::EnvOverride sleep{"ORVEK_SLEEP_SCALE", "0"};
  testsupport::EnvOverride drives{"ORVEK_DRIVES", (dir / "drives").c_str()};
  testsupport::WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU WRITER\" medium=medium\n");
  const testsupport::TwoSessionCd disc = testsupport::BurnTwoSessionCdr(dir.path(), dir / "drives", dir / "medium");
  ASSERT_FALSE(HasFailure());

  testsupport::VeskRun copy;
  {
    testsupport::EnvOverride log{"ORVEK_SCSI_LOG", (dir / "commands.log").c_str()};
    copy = testsupport::RunVesk({"copy.iso", "-i", "1"}, dir.path());
  }
  ASSERT_EQ(copy.status, 0) << copy.out << copy.err;
  const std::string image = testsupport::ReadWholeFile(dir / "copy.iso");
  EXPECT_EQ(testsupport::CompareCopiedSessions(image, disc), "");
  // Every read stays inside a track: none runs into the gap between the sessions.
  EXPECT_EQ(testsupport::RefusedReads(testsupport::ReadWholeFile(dir / "commands.log")), 0u);
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "medium/protocol.log"), "");
}

} // namespace
