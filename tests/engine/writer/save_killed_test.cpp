// A Save As killed mid-way (SIGKILL, so nothing of ours runs afterwards)
// leaves the old target as it was and no work file beside it; where a named
// work file had to be used, the next save into that folder removes it.
// The child process stops inside the save at a point it reports through a
// pipe, so the kill always lands mid-save without any timing.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/writer/replacing_output.h"
#include "engine/image/container_base.h"
#include "platform/work_file.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

constexpr size_t kFileBytes = size_t{3} << 20;

// The pipes between the test and the saving child: the child writes one
// byte to `reached` when it is mid-save, then waits on `hold`, which never
// gets a byte.
struct Pipes {
  int reached[2] = {-1, -1};
  int hold[2] = {-1, -1};
  Pipes() {
    EXPECT_EQ(::pipe(reached), 0);
    EXPECT_EQ(::pipe(hold), 0);
  }
  ~Pipes() {
    for (int fd : {reached[0], reached[1], hold[0], hold[1]})
      if (fd >= 0)
        ::close(fd);
  }
};

int g_reachedFd = -1, g_holdFd = -1;

// Tells the test that the save is mid-way and waits to be killed.
void StopHere() {
  const char byte = 'x';
  if (::write(g_reachedFd, &byte, 1) != 1)
    _exit(3);
  char none;
  while (::read(g_holdFd, &none, 1) != 0) {
  }
  _exit(4); // the test went away without killing us
}

int StopAtHalf(void *, uintptr_t, int code, uintptr_t a, uintptr_t b) {
  if (code == SAVE_PROGRESS && a * 2 >= b && a < b)
    StopHere();
  return 0;
}

class SaveKilled : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directory(dir / "src");
    for (int i = 0; i < 3; ++i)
      WriteWholeFile(dir / ("src/part" + std::to_string(i) + ".bin"), std::string(kFileBytes, char('a' + i)));
    WriteWholeFile(target, "the old image, to be kept whole");
  }
  // Runs body in a child, waits until it stops mid-save, lets check look at
  // it (given its pid), then kills it with SIGKILL.
  template <typename Body, typename Check> void KillMidSave(Body body, Check check) {
    Pipes pipes;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipes.reached[0]);
      ::close(pipes.hold[1]);
      g_reachedFd = pipes.reached[1];
      g_holdFd = pipes.hold[0];
      body();
      _exit(5); // the body returned: the save never reached its middle
    }
    ::close(pipes.reached[1]);
    pipes.reached[1] = -1;
    ::close(pipes.hold[0]);
    pipes.hold[0] = -1;
    char byte = 0;
    const ssize_t got = ::read(pipes.reached[0], &byte, 1);
    if (got == 1)
      check(pid);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_EQ(got, 1) << "the child ended before the middle of its save, status " << status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }
  std::set<std::string> Names() const { return testsupport::NamesIn(dir.path()); }
  // A normal save of the source into the folder, checked by a peer.
  void SaveNormally(const std::string &path) {
    OrvekISOControl image;
    ASSERT_EQ(testsupport::BuildImageOfTree(image, dir / "src"), 0);
    ASSERT_EQ(image.SaveAs(path.c_str(), nullptr, 0), 0) << image.LastErrorText;
    const auto got = testsupport::ExtractWith("7z", path, dir / "check");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got.at("/part2.bin"), std::string(kFileBytes, 'c'));
    fs::remove_all(dir / "check");
  }

  testsupport::ScratchDir dir;
  const std::string target = dir / "out.iso";
  const std::set<std::string> before = {"src", "out.iso"};
};

// Where the folder allows unnamed files, the save's file has no name at
// all: the folder never shows it, and the kill takes it with the process.
TEST_F(SaveKilled, UnnamedWorkFileLeavesNothing) {
  testsupport::RequirePeer("7z");
  ASSERT_FALSE(HasFatalFailure());
  KillMidSave(
      [&] {
        OrvekISOControl image;
        if (testsupport::BuildImageOfTree(image, dir / "src") == 0)
          image.SaveAs(target.c_str(), StopAtHalf, 0);
      },
      [&](pid_t pid) {
        EXPECT_EQ(Names(), before);
        // The child writes into an unnamed file of this very folder.
        bool unnamedHere = false;
        for (const auto &fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
          std::error_code error;
          const std::string to = fs::read_symlink(fd.path(), error).string();
          unnamedHere |= to.rfind(dir.path() + "/#", 0) == 0 && to.find("(deleted)") != std::string::npos;
        }
        EXPECT_TRUE(unnamedHere);
      });
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(ReadWholeFile(target), "the old image, to be kept whole");
  SaveNormally(target);
  EXPECT_EQ(Names(), before);
}

// A file system without unnamed files gets a named work file; a kill leaves
// it behind, and the next save into the folder removes it.
TEST_F(SaveKilled, NamedWorkFileGoesWithTheNextSave) {
  testsupport::RequirePeer("7z");
  ASSERT_FALSE(HasFatalFailure());
  KillMidSave(
      [&] {
        ReplacingOutput output;
        if (!output.Create(target, false, platform::WorkFileKind::Named))
          return;
        const std::string chunk(1 << 20, 'w');
        for (int i = 0; i < 4; ++i)
          if (output.Container()->Write(chunk.data(), chunk.size()) != chunk.size())
            return;
        StopHere();
      },
      [&](pid_t) { EXPECT_EQ(Names().size(), before.size() + 1); });
  std::string leftover;
  for (const std::string &name : Names())
    if (!before.count(name))
      leftover = name;
  ASSERT_TRUE(platform::IsWorkFileName(leftover)) << leftover;
  EXPECT_EQ(ReadWholeFile(target), "the old image, to be kept whole");
  // Another target in the same folder: the clean-up is by folder.
  SaveNormally(dir / "other.iso");
  std::set<std::string> after = before;
  after.insert("other.iso");
  EXPECT_EQ(Names(), after);
}

} // namespace
