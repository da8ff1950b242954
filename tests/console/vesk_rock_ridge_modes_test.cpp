// The Rock Ridge modes vesk writes for entries added from disk, as peers
// read them: every file readable by all, executable by all only when its
// source had an execute bit, folders readable and searchable by all, no
// write bits. Extracting such an image, and extracting it again over the
// same folder, works for a user who is not root: what was extracted stays
// writable by its owner.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunPeer;
using testsupport::ShellQuote;

class VeskRockRidgeModes : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    testsupport::RequirePeer("isoinfo");
    testsupport::RequirePeer("setpriv");
    const std::string src = dir / "src";
    fs::create_directories(src + "/private");
    testsupport::WriteWholeFile(src + "/notes.txt", "a text file");
    testsupport::WriteWholeFile(src + "/run.sh", "#!/bin/sh\necho run\n");
    testsupport::WriteWholeFile(src + "/group-run", "runs for the group");
    testsupport::WriteWholeFile(src + "/private/secret.txt", "owner only");
    ::chmod((src + "/notes.txt").c_str(), 0664);
    ::chmod((src + "/run.sh").c_str(), 0700);
    ::chmod((src + "/group-run").c_str(), 0650);
    ::chmod((src + "/private/secret.txt").c_str(), 0600);
    ::chmod((src + "/private").c_str(), 0700);
    const testsupport::VeskRun run = testsupport::RunVesk({"new.iso", "-a", "src", "-ar"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    iso = dir / "new.iso";
  }

  testsupport::ScratchDir dir;
  std::string iso;
};

TEST_F(VeskRockRidgeModes, PeersReadTheModesOfTheUsualReadOnlyDisc) {
  // isoinfo's long listing: "-r--r--r--   1    0    0  ... [ ... ]  name".
  const std::string listing = RunPeer("isoinfo -R -l -i " + ShellQuote(iso));
  const auto modeOf = [&](const std::string &name) {
    const size_t at = listing.find(" " + name + " \n") != std::string::npos ? listing.find(" " + name + " \n")
                                                                            : listing.find(" " + name + "\n");
    if (at == std::string::npos)
      return std::string("missing");
    const size_t line = listing.rfind('\n', at) + 1;
    return listing.substr(line, 10);
  };
  EXPECT_EQ(modeOf("notes.txt"), "-r--r--r--") << listing;
  EXPECT_EQ(modeOf("run.sh"), "-r-xr-xr-x") << listing;
  EXPECT_EQ(modeOf("group-run"), "-r-xr-xr-x") << listing;
  EXPECT_EQ(modeOf("secret.txt"), "-r--r--r--") << listing;
  EXPECT_EQ(modeOf("src"), "dr-xr-xr-x") << listing;
  EXPECT_EQ(modeOf("private"), "dr-xr-xr-x") << listing;

  // xorriso reads the same modes.
  const std::string xorriso = RunPeer("xorriso -indev " + ShellQuote(iso) + " -find / -exec lsdl -- 2>/dev/null");
  const auto xorrisoModeOf = [&](const std::string &path) {
    const size_t at = xorriso.find("'" + path + "'");
    if (at == std::string::npos)
      return std::string("missing");
    const size_t line = xorriso.rfind('\n', at) + 1;
    return xorriso.substr(line, 10);
  };
  EXPECT_EQ(xorrisoModeOf("/src/notes.txt"), "-r--r--r--") << xorriso;
  EXPECT_EQ(xorrisoModeOf("/src/run.sh"), "-r-xr-xr-x") << xorriso;
  EXPECT_EQ(xorrisoModeOf("/src/private"), "dr-xr-xr-x") << xorriso;
}

// As the user nobody: the first extraction makes files and folders the
// owner can write, so the second one over the same folder replaces them.
TEST_F(VeskRockRidgeModes, ANormalUserExtractsTwiceOverTheSameFolder) {
  const std::string out = dir / "out";
  fs::create_directories(out);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(iso.c_str(), 0644), 0);
  ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups " +
                               ShellQuote(testsupport::VeskPath()) + " " + ShellQuote(iso) + " -x " + ShellQuote(out) +
                               " '*' 2>&1";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const std::string said = RunPeer(asNobody);
    EXPECT_EQ(said.find("error"), std::string::npos) << said;
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/src/notes.txt"), "a text file");
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/src/private/secret.txt"), "owner only");
  }
  struct stat st;
  ASSERT_EQ(::stat((out + "/src/notes.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_uid, 65534u);
  ASSERT_EQ(::stat((out + "/src/run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((out + "/src/private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

} // namespace
