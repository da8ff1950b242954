// Extracting an image made elsewhere as a normal user: the modes the image
// records lose what the user's umask takes away, as for any file the user
// makes, and a device or FIFO entry (extracted as a plain file) too. The
// owner can still write what was extracted, and no set-user-ID, set-group-ID
// or sticky bit comes out of an image.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/directory.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/stuck_fifo.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

struct Entry {
  const char *path;  // inside the image
  unsigned stored;   // the mode the image records for it
  unsigned under022; // what extraction gives with umask 022
  unsigned under077; // and with umask 077
};

const Entry kEntries[] = {
    {"open", 0777, 0755, 0700}, {"setuid", 04777, 0755, 0700}, {"read-only", 0444, 0644, 0600},
    {"fifo", 0666, 0644, 0600}, {"folder", 01777, 0755, 0700}, {"folder/inner", 0666, 0644, 0600},
};

TEST(VeskExtractUmask, RecordedModesLoseWhatTheUmaskTakesAway) {
  testsupport::RequirePeer("xorriso");
  testsupport::ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  platform::MakeDirectory(dir / "src");
  platform::MakeDirectory(dir / "src/folder");
  for (const Entry &entry : kEntries)
    if (std::string(entry.path) != "folder" && std::string(entry.path) != "fifo")
      testsupport::WriteWholeFile(dir / ("src/" + std::string(entry.path)), entry.path);
  ASSERT_TRUE(testsupport::MakeFifo(dir / "src/fifo"));
  std::string modes;
  for (const Entry &entry : kEntries) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "0%o", entry.stored);
    modes += std::string(" -chmod ") + mode + " /" + entry.path + " --";
  }
  // A device only root can make, on the disk as in the image.
  const bool root = ::geteuid() == 0;
  if (root)
    RunPeer("mknod -m 0666 " + ShellQuote(dir / "src/device") + " c 1 3");
  RunPeer("xorriso -outdev " + ShellQuote(dir / "peer.iso") + " -map " + ShellQuote(dir / "src") + " /" + modes +
          " >/dev/null 2>&1");
  ASSERT_EQ(::chmod((dir / "peer.iso").c_str(), 0644), 0);

  for (const unsigned umask : {022u, 077u}) {
    SCOPED_TRACE(umask);
    const std::string out = dir / ("out" + std::to_string(umask));
    platform::MakeDirectory(out);
    ASSERT_EQ(::chmod(out.c_str(), 0777), 0);
    const testsupport::VeskRun run = testsupport::RunVeskAsNobody({"peer.iso", "-x", out, "*"}, dir.path(), umask);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const auto modeOf = [&](const std::string &path) {
      struct stat st;
      return ::lstat((out + "/" + path).c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : ~0u;
    };
    for (const Entry &entry : kEntries)
      EXPECT_EQ(modeOf(entry.path), umask == 022 ? entry.under022 : entry.under077) << entry.path;
    if (root) {
      EXPECT_EQ(modeOf("device"), umask == 022 ? 0644u : 0600u);
    }
  }
}

} // namespace
