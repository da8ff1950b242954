// New floppy images: every size passes the peers' checks with the geometry
// it should have, and its boot code says that it is not a system disk.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "authoring/fat_test_helpers.h"

extern char **environ;

namespace {

using testsupport::ScratchDir;

struct Geometry {
  unsigned type;
  uint32_t bytes;
  const char *minfoLines[3]; // what minfo must say about it
  uint32_t clusters;
  int32_t dataOffset;
};

const Geometry kSizes[] = {
    {0, 1474560, {"cluster size: 1 sectors", "root directory slots: 224", "small size: 2880 sectors"}, 2847, 16896},
    {1, 2949120, {"cluster size: 2 sectors", "root directory slots: 240", "sectors per track: 36"}, 2863, 17408},
    {2, 1228800, {"small size: 2400 sectors", "sectors per fat: 7", "media descriptor byte: 0xf9"}, 2371, 14848},
    {3, 737280, {"cluster size: 2 sectors", "root directory slots: 112", "small size: 1440 sectors"}, 713, 7168},
    {4, 368640, {"media descriptor byte: 0xfd", "sectors per fat: 2", "small size: 720 sectors"}, 354, 6144},
};

class NewFloppy : public ::testing::TestWithParam<Geometry> {};

TEST_P(NewFloppy, PassesTheCheckerWithItsGeometry) {
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  OrvekFATControl fat;
  const Geometry &g = GetParam();
  ASSERT_EQ(fat.NewImage(g.type), 0);
  const std::string image = fat.TempImagePath.GetData();
  EXPECT_EQ(std::filesystem::file_size(image), g.bytes);
  EXPECT_EQ(fat.IsNewImage(), 1);
  EXPECT_EQ(fat.ClusterCount, g.clusters);
  EXPECT_EQ(fat.DataOffset, g.dataOffset);
  EXPECT_EQ(fat.FatBits, 12u);
  const std::string name = std::filesystem::path(image).filename().string();
  EXPECT_EQ(name.size(), 20u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 16u);
  EXPECT_EQ(name.substr(16), ".ima");
  fat.Close();
  EXPECT_EQ(fattest::FsckComplaints(image), "");
  const std::string info = fattest::Mtools("minfo", image, "::");
  for (const char *line : g.minfoLines)
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
}

INSTANTIATE_TEST_SUITE_P(Sizes, NewFloppy, ::testing::ValuesIn(kSizes));

TEST(NewFloppy, FreshImageFacts) {
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  EXPECT_EQ(fat.RootOffset, 9728);
  EXPECT_STREQ(fat.VolumeLabel.GetData(), "");
  EXPECT_STREQ(fat.Root->LongName.GetData(), "NO NAME");
  EXPECT_EQ(fat.FatTable->LowestFree, 2);
  uint64_t used = 0, total = 0;
  ASSERT_EQ(fat.GetSpace(used, total), 0);
  EXPECT_EQ(total - used, uint64_t(fat.FatTable->FreeCount) * 512);
  EXPECT_EQ(fat.NewImage(5), 1);
}

TEST(NewFloppy, RefusedWithoutATempFolder) {
  SetFloppyTempFolder("");
  OrvekFATControl fat;
  EXPECT_EQ(fat.NewImage(0), 1);
  EXPECT_EQ(fat.IsOpen(), 0);
}

// Boots image in qemu with its screen memory readable through the monitor,
// until the text screen shows expected or seconds pass; returns the screen's
// characters.
std::string BootFloppyScreen(const std::string &image, const std::string &expected, int seconds) {
  const std::string fifo = image + ".monitor";
  const std::string dump = image + ".screen";
  std::vector<std::string> args = {"qemu-system-i386", "-display", "none", "-monitor", "stdio",
                                   "-drive", "file=" + image + ",if=floppy,format=raw,readonly=on",
                                   "-boot", "a", "-m", "16", "-no-reboot"};
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    ADD_FAILURE() << "qemu-system-i386 could not be started";
    return "";
  }
  std::string screen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string command = "pmemsave 0xb8000 4000 \"" + dump + "\"\n";
    if (write(pipeFds[1], command.data(), command.size()) != ssize_t(command.size()))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string cells = testsupport::ReadWholeFile(dump);
    screen.clear();
    for (size_t k = 0; k < cells.size(); k += 2)
      screen += cells[k];
    if (screen.find(expected) != std::string::npos)
      break;
  }
  const std::string quit = "quit\n";
  (void)!write(pipeFds[1], quit.data(), quit.size());
  close(pipeFds[1]);
  for (int k = 0; k < 20; ++k) {
    if (waitpid(pid, nullptr, WNOHANG) == pid)
      return screen;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return screen;
}

TEST(NewFloppy, BootsToTheNotASystemDiskMessage) {
  testsupport::RequirePeer("qemu-system-i386");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  const std::string image = fat.TempImagePath.GetData();
  fat.Close();
  const std::string screen = BootFloppyScreen(image, "This disk is not a system disk.", 90);
  EXPECT_NE(screen.find("This disk is not a system disk."), std::string::npos) << screen;
  EXPECT_NE(screen.find("press any key to restart."), std::string::npos);
}

} // namespace
