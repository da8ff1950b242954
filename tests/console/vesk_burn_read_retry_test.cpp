// vesk's burns of raw CD sectors onto a CD-R while reads of the data file
// fail (strace makes them fail with EIO): a read failing once, as a flaky
// USB stick or network share fails it, in turn each read of the run, is
// tried again and the disc holds what the burn without the failure writes;
// reads failing for good end it with an error naming the data file and
// its sector. A one-track CUE sheet and its BIN
// bare are burnt here; a sheet of two sessions through the read-ahead of
// the track-table burn, whose filler reads the BIN on threads of its own.
// thread lane: vesk reads the image ahead of a burn on a thread of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/raw_burn_inputs.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::ShellQuote;

struct Input {
  const char *name;
  const char *image; // what vesk is given
  const char *data;  // the file whose reads fail
  // The read from which on reads fail for good: the run's last (0), one
  // of the burn's writing, or its first (1): a burn of two sessions reads
  // on threads whose reads strace counts apart, and from the count of all
  // of them on it would fail none.
  unsigned brokenFrom;
};

const Input kInputs[] = {
    {"Sheet", "disc.cue", "disc.bin", 0},
    {"BareBin", "bare.bin", "bare.bin", 0},
    {"TwoSessionSheet", "sessions.cue", "sessions.bin", 1},
};

class VeskBurnReadRetry : public ::testing::TestWithParam<Input> {
protected:
  void SetUp() override {
    testsupport::RequirePeer("strace");
    testsupport::RequirePeer("xorriso");
    ASSERT_FALSE(HasFatalFailure());
    testsupport::MakeRawBurnInputs(dir.path());
  }

  // A burn of the input onto a new blank CD-R with the failAt-th read of
  // its data file failing (0: none; onward: from it on); the whole disc
  // dumped as a sheet and its BIN after a success.
  testsupport::VeskRun Burn(unsigned failAt, bool onward, size_t *reads, std::string *disc) {
    const std::string medium = dir / "medium";
    testsupport::RunPeer("rm -rf " + ShellQuote(medium));
    testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " new " + ShellQuote(medium) +
                         " --profile cd-r >/dev/null");
    testsupport::WriteWholeFile(dir / "drives.txt", "vendor=ORVEK product=\"EMU WRITER\" medium=\"" + medium + "\"\n");
    const testsupport::VeskRun run = testsupport::RunVeskWithFailingRead({GetParam().image, "-b", "1"}, dir.path(),
                                                                         dir / GetParam().data, failAt, reads, onward);
    if (disc != nullptr && run.status == 0) {
      std::remove((dir / "whole.bin").c_str());
      testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium) + " --out " +
                           ShellQuote(dir / "whole.cue"));
      *disc = testsupport::ReadWholeFile(dir / "whole.cue") + testsupport::ReadWholeFile(dir / "whole.bin");
    }
    return run;
  }

  testsupport::ScratchDir dir;
  testsupport::EnvOverride drives{"ORVEK_DRIVES", (dir / "drives.txt").c_str()};
  testsupport::EnvOverride sleep{"ORVEK_SLEEP_SCALE", "0"};
};

TEST_P(VeskBurnReadRetry, AReadFailingOnceBurnsWholeAndOneFailingForGoodIsNamed) {
  size_t reads = 0;
  std::string reference;
  const testsupport::VeskRun clean = Burn(0, false, &reads, &reference);
  ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
  ASSERT_GT(reads, 0u);
  ASSERT_GT(reference.size(), 300u * 2352);
  for (unsigned n : testsupport::ReadsToFail(reads)) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails once");
    std::string disc;
    const testsupport::VeskRun once = Burn(n, false, nullptr, &disc);
    EXPECT_EQ(once.status, 0) << once.out << once.err;
    EXPECT_TRUE(disc == reference) << "the disc differs from the burn without the failure";
  }
  const testsupport::VeskRun broken =
      Burn(GetParam().brokenFrom ? GetParam().brokenFrom : unsigned(reads), true, nullptr, nullptr);
  EXPECT_EQ(broken.status, 1) << broken.out << broken.err;
  const std::string named = std::string(GetParam().data) + "' could not be read whole: sector ";
  const size_t at = broken.out.find(named);
  ASSERT_NE(at, std::string::npos) << broken.out;
  const uint64_t sector = std::stoull(broken.out.substr(at + named.size()));
  EXPECT_LT(sector * 2352, testsupport::ReadWholeFile(dir / GetParam().data).size()) << broken.out;
  EXPECT_EQ(broken.out.find("Unknown Error"), std::string::npos) << broken.out;
}

INSTANTIATE_TEST_SUITE_P(Inputs, VeskBurnReadRetry, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<Input> &info) { return std::string(info.param.name); });

} // namespace
