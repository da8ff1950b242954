#include <gtest/gtest.h>

#include <cstdlib>

#include "support/peer_tools.h"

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

} // namespace
