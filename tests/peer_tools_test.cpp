#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

// A helper that needs a peer, as the peer tests write them: whatever follows
// the requirement must never run without the peer.
bool ReachedPastRequirement(const std::string &tool) {
  testsupport::RequirePeer(tool);
  return true;
}

TEST(RequirePeer, AMissingPeerEndsTheTestFromInsideAHelper) {
  bool reached = false;
  EXPECT_THROW(reached = ReachedPastRequirement("orvek-no-such-peer-program"), testsupport::MissingPeer);
  EXPECT_FALSE(reached);
  try {
    testsupport::RequirePeer("orvek-no-such-peer-program");
  } catch (const testsupport::MissingPeer &missing) {
    EXPECT_NE(std::string(missing.what()).find("orvek-no-such-peer-program"), std::string::npos);
  }
}

TEST(RequirePeer, AnInstalledProgramLetsTheTestGoOn) { EXPECT_TRUE(ReachedPastRequirement("sh")); }

// ctest runs the tests outside the peer lane with ORVEK_NO_PEERS=1: there a
// peer reached through a helper fails the test even when it is installed,
// and the message says where the declaration belongs.
TEST(RequirePeer, OutsideThePeerLaneEvenAnInstalledProgramEndsTheTest) {
  setenv("ORVEK_NO_PEERS", "1", 1);
  bool reached = false;
  try {
    reached = ReachedPastRequirement("sh");
  } catch (const testsupport::MissingPeer &missing) {
    EXPECT_NE(std::string(missing.what()).find("not in the peer lane"), std::string::npos) << missing.what();
  }
  unsetenv("ORVEK_NO_PEERS");
  EXPECT_FALSE(reached);
  EXPECT_TRUE(ReachedPastRequirement("sh"));
}

// A peer that crashes (xorriso says so on a line of its own and ends with
// status 1) is run once more; a second crash, or any other failure, fails
// the test with the peer's words.
TEST(RunPeer, APeerThatCrashesOnceIsRunAgain) {
  testsupport::ScratchDir dir;
  const std::string mark = testsupport::ShellQuote(dir / "ran");
  const std::string once = "if [ -e " + mark + " ]; then echo built; else touch " + mark +
                           "; echo 'UNIX-SIGNAL:  SIGSEGV  errno= 0' >&2; exit 1; fi";
  EXPECT_EQ(testsupport::RunPeer("sh -c " + testsupport::ShellQuote(once)), "built\n");
  EXPECT_NONFATAL_FAILURE(testsupport::RunPeer("echo 'UNIX-SIGNAL:  SIGSEGV' >&2; exit 1"), "UNIX-SIGNAL");
  EXPECT_NONFATAL_FAILURE(testsupport::RunPeer("echo refused >&2; exit 3"), "refused");
}

} // namespace
