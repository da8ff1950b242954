// `vesk -x` killed mid-file (SIGKILL, so nothing of ours runs afterwards)
// leaves the target folder as it found it: a file it was replacing keeps its
// old content, a file it was making is not there half made, and no work
// file of any name is left behind. The image's one file claims about 2 GiB
// that lie in a hole of the image file, so the extraction runs long enough
// to be caught with its output open.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/byte_order.h"
#include "platform/directory.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::NamesIn;
using testsupport::ShellQuote;

constexpr uint32_t kClaimedBytes = 0x7FFFF000u;

// True once the process holds a file of folder open (a work file with or
// without a name, or the destination itself).
bool WritesInto(pid_t pid, const std::string &folder) {
  std::error_code error;
  for (const auto &fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(fd.path(), error).string();
    if (!error && target.rfind(folder + "/", 0) == 0)
      return true;
  }
  return false;
}

class VeskExtractKilled : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    const std::string source = dir / "source";
    platform::MakeDirectory(source);
    testsupport::WriteWholeFile(source + "/big.bin", "start");
    iso = dir / "big.iso";
    testsupport::RunPeer("xorriso -as mkisofs -o " + ShellQuote(iso) + " " + ShellQuote(source) + " 2>/dev/null");
    std::string bytes = testsupport::ReadWholeFile(iso);
    const size_t record = bytes.find("BIG.BIN;1") - 33;
    ASSERT_LT(record, bytes.size());
    put_both32(reinterpret_cast<uint8_t *>(&bytes[record + 10]), kClaimedBytes);
    const uint64_t end =
        uint64_t(get_le32(reinterpret_cast<const uint8_t *>(&bytes[record + 2]))) * 2048 + kClaimedBytes;
    put_both32(reinterpret_cast<uint8_t *>(&bytes[16 * 2048 + 80]), uint32_t((end + 2047) / 2048));
    testsupport::WriteWholeFile(iso, bytes);
    fs::resize_file(iso, end); // the claimed data is a hole
    out = dir / "out";
    platform::MakeDirectory(out);
  }

  // Runs `vesk big.iso -x out`, waits until it writes into out, kills it.
  void ExtractAndKill() {
    const std::string vesk = testsupport::VeskPath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::chdir(dir.path().c_str()) != 0)
        ::_exit(126);
      ::execl(vesk.c_str(), vesk.c_str(), "big.iso", "-x", out.c_str(), static_cast<char *>(nullptr));
      ::_exit(127);
    }
    bool caught = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!caught && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child)
        FAIL() << "vesk ended before it could be killed";
      caught = WritesInto(child, out);
      if (!caught)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(caught) << "vesk never wrote into " << out;
  }

  testsupport::ScratchDir dir;
  std::string iso, out;
};

TEST_F(VeskExtractKilled, AFileBeingReplacedKeepsItsOldContent) {
  testsupport::WriteWholeFile(out + "/big.bin", "the old file");
  ExtractAndKill();
  EXPECT_EQ(NamesIn(out), std::set<std::string>{"big.bin"});
  EXPECT_EQ(testsupport::ReadWholeFile(out + "/big.bin"), "the old file");
}

TEST_F(VeskExtractKilled, AFileBeingMadeIsNotLeftHalfMade) {
  ExtractAndKill();
  EXPECT_EQ(NamesIn(out), std::set<std::string>{});
}

// What killed runs left in a folder before (work files of ours whose maker
// is gone and that no live process holds) goes with the next extraction
// into it; a user's files that merely look like work files stay.
TEST_F(VeskExtractKilled, LeftoversOfKilledRunsGoWithTheNextExtraction) {
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0)
    ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string maker = std::to_string(gone);
  const std::string leftovers[] = {".big.bin.orvekiso-work-" + maker + "-12", ".x.orvekiso-work-" + maker + "-3"};
  for (const std::string &name : leftovers)
    testsupport::WriteWholeFile(out + "/" + name, "left over");
  const std::set<std::string> users = {"kept.txt", ".notes.saving-ab-12", ".big.bin.saving-1f-3",
                                       ".orvek-extract-" + maker + "-12", ".orvek-copy-AbC123"};
  for (const std::string &name : users)
    testsupport::WriteWholeFile(out + "/" + name, "a user's file");
  ExtractAndKill();
  EXPECT_EQ(NamesIn(out), users);
  for (const std::string &name : users)
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/" + name), "a user's file") << name;
}

} // namespace
