// Files vesk must not take as they are. A FIFO named as the image is
// refused at once (a blocking open would wait for ever for a writer). The
// image being edited is never added to itself, under any name or link: a
// save in place would read it while rewriting it and store a mix.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/stuck_fifo.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::ShellQuote;

TEST(VeskInputs, FifoAsTheImageIsRefusedAtOnce) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(testsupport::MakeFifo(dir / "pipe.iso"));
  for (const char *option : {"-l", "-x"}) {
    SCOPED_TRACE(option);
    testsupport::StuckFifoGuard guard(dir / "pipe.iso", 15);
    const testsupport::VeskRun run = testsupport::RunVesk({"pipe.iso", option, dir.path()}, dir.path());
    EXPECT_FALSE(guard.Unblocked()) << "vesk waited for the FIFO's writer";
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("Error: "), std::string::npos) << run.out;
  }
}

TEST(VeskInputs, TheImageIsNotAddedToItself) {
  testsupport::RequirePeer("7z");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  platform::MakeDirectory(dir / "d");
  testsupport::WriteWholeFile(dir / "a.txt", "aaa");
  testsupport::WriteWholeFile(dir / "d/b.txt", "bbb");
  ASSERT_EQ(testsupport::RunVesk({"d/s.iso", "-a", "a.txt"}, dir.path()).status, 0);
  ASSERT_EQ(::link((dir / "d/s.iso").c_str(), (dir / "alias.iso").c_str()), 0);
  std::filesystem::create_symlink(dir / "d/s.iso", dir / "link.iso");
  const std::string before = testsupport::ReadWholeFile(dir / "d/s.iso");
  for (const char *name : {"d/s.iso", "./d/../d/s.iso", "alias.iso", "link.iso"}) {
    SCOPED_TRACE(name);
    const testsupport::VeskRun run = testsupport::RunVesk({"d/s.iso", "-a", name}, dir.path());
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("it can't be added to itself"), std::string::npos) << run.out;
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "d/s.iso") == before);
  }
  // The folder that holds the image: everything else in it is added.
  const testsupport::VeskRun folder = testsupport::RunVesk({"d/s.iso", "-a", "d"}, dir.path());
  EXPECT_EQ(folder.status, 0) << folder.out;
  EXPECT_EQ(testsupport::ExtractWith("7z", dir / "d/s.iso", dir / "out"),
            (std::map<std::string, std::string>{{"/a.txt", "aaa"}, {"/d/b.txt", "bbb"}}));
}

// An added folder's FIFO, and the image being edited inside it, are left
// out with a line each that says why; the rest is added and the run ends well.
TEST(VeskInputs, EntriesLeftOutOfAnAddedFolderAreNamed) {
  testsupport::RequirePeer("7z");
  testsupport::ScratchDir dir;
  platform::MakeDirectory(dir / "d");
  testsupport::WriteWholeFile(dir / "d/b.txt", "bbb");
  ASSERT_EQ(testsupport::RunVesk({"d/s.iso", "-a", "d/b.txt"}, dir.path()).status, 0);
  ASSERT_TRUE(testsupport::MakeFifo(dir / "d/pipe"));
  const testsupport::VeskRun run = testsupport::RunVesk({"d/s.iso", "-a", "d"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Adding 'd': ok\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  left out 'd/pipe': a FIFO holds no file data\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  left out 'd/s.iso': The file is the image being edited; it can't be added to itself.\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(testsupport::ExtractWith("7z", dir / "d/s.iso", dir / "out"),
            (std::map<std::string, std::string>{{"/b.txt", "bbb"}, {"/d/b.txt", "bbb"}}));
}

// As a normal user: a folder that cannot be listed and a file that cannot
// be read are left out with a line each that says why (not added empty, nor
// failing the save later without a name); the rest is added and saved, and
// the run ends with an error. Named alone, each fails its own add.
TEST(VeskInputs, UnreadableEntriesAreLeftOutAndNamed) {
  testsupport::RequirePeer("7z");
  testsupport::ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  platform::MakeDirectory(dir / "src");
  platform::MakeDirectory(dir / "src/closed");
  testsupport::WriteWholeFile(dir / "src/open.txt", "open");
  testsupport::WriteWholeFile(dir / "src/closed/inside.txt", "inside");
  testsupport::WriteWholeFile(dir / "src/closed.txt", "closed");
  ASSERT_EQ(::chmod((dir / "src/closed").c_str(), 0), 0);
  ASSERT_EQ(::chmod((dir / "src/closed.txt").c_str(), 0), 0);
  const char *const kFolderLine = "  left out 'src/closed': the folder cannot be read (Permission denied)\r\n";
  const char *const kFileLine = "  left out 'src/closed.txt': the file cannot be read (Permission denied)\r\n";

  const testsupport::VeskRun run = testsupport::RunVeskAsNobody({"new.iso", "-a", "src"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("Adding 'src': ok\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kFolderLine), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kFileLine), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Creating 'new.iso':"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  EXPECT_EQ(testsupport::ExtractWith("7z", dir / "new.iso", dir / "out"),
            (std::map<std::string, std::string>{{"/src/open.txt", "open"}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "out/src/closed"));

  struct Alone {
    const char *path;
    const char *line;
  };
  for (const Alone alone : {Alone{"src/closed", kFolderLine}, Alone{"src/closed.txt", kFileLine}}) {
    SCOPED_TRACE(alone.path);
    const testsupport::VeskRun one = testsupport::RunVeskAsNobody({"one.iso", "-a", alone.path}, dir.path());
    EXPECT_EQ(one.status, 1) << one.out;
    EXPECT_NE(one.out.find("error - Can't open file\r\n" + std::string(alone.line)), std::string::npos) << one.out;
  }
  // The scratch folder is removed by its owner, who may not be root.
  ::chmod((dir / "src/closed").c_str(), 0755);
}

// Entries of an added folder that are left out although they hold data (a
// file of 4 GiB or more, which the default ISO level cannot hold; a folder
// deeper than an image's folders may lie) end the run with an error, as an
// unreadable one does; a FIFO holds no data and leaves it a success. The
// rest is added and saved in every case.
TEST(VeskInputs, EntriesLeftOutWithTheirDataEndTheRunWithAnError) {
  testsupport::RequirePeer("7z");
  struct Case {
    const char *name;
    std::function<void(const std::string &src)> make;
    const char *line;
    int status;
  };
  const std::string deep = "src" + [] {
    std::string chain;
    for (int level = 0; level < 256; ++level)
      chain += "/a";
    return chain;
  }();
  const Case cases[] = {
      {"4 GiB file",
       [](const std::string &src) {
         testsupport::WriteWholeFile(src + "/big.bin", "");
         std::filesystem::resize_file(src + "/big.bin", uint64_t(1) << 32);
       },
       "  left out 'src/big.bin': Added file is too large\r\n", 1},
      {"folder past the depth limit",
       [&deep](const std::string &src) {
         std::filesystem::create_directories(src + deep.substr(3) + "/a");
         testsupport::WriteWholeFile(src + deep.substr(3) + "/a/x.txt", "x");
       },
       "", 1},
      {"FIFO", [](const std::string &src) { ASSERT_TRUE(testsupport::MakeFifo(src + "/pipe")); },
       "  left out 'src/pipe': a FIFO holds no file data\r\n", 0},
  };
  const std::string deepLine = "  left out '" + deep + "': the folder lies more than 256 levels deep\r\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    platform::MakeDirectory(dir / "src");
    testsupport::WriteWholeFile(dir / "src/keep.txt", "keep");
    c.make(dir / "src");
    ASSERT_FALSE(HasFatalFailure());
    const testsupport::VeskRun run = testsupport::RunVesk({"new.iso", "-a", "src"}, dir.path());
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.out.find("Adding 'src': ok\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(*c.line ? c.line : deepLine), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Creating 'new.iso':"), std::string::npos) << run.out;
    const std::map<std::string, std::string> files = testsupport::ExtractWith("7z", dir / "new.iso", dir / "out");
    EXPECT_EQ(files.count("/src/keep.txt"), 1u);
    EXPECT_EQ(files.size(), 1u);
  }
}

// A new image named as a raw or track-table container would be a plain ISO under
// that name, which nothing (vesk included) opens as such: refused before
// anything is done, and no file is made.
TEST(VeskInputs, NewImageNamedAsAContainerIsRefused) {
  testsupport::ScratchDir dir;
  testsupport::WriteWholeFile(dir / "a.txt", "aaa");
  for (const char *name : {"out.cue", "out.NRG", "out.mds", "out.ccd", "out.bin"}) {
    SCOPED_TRACE(name);
    const testsupport::VeskRun run = testsupport::RunVesk({name, "-a", "a.txt"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("Error: vesk does not write "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Adding"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir / name));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  }
  const testsupport::VeskRun run = testsupport::RunVesk({"out.cue", "-a", "a.txt"}, dir.path());
  EXPECT_NE(run.out.find("Error: vesk does not write CUE images; 'out.cue' would be an ISO image under that name. "
                         "Name the new image .iso\n"),
            std::string::npos)
      << run.out;
  // Other names still make an ISO image.
  EXPECT_EQ(testsupport::RunVesk({"out.img", "-a", "a.txt"}, dir.path()).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "out.img"));
}

} // namespace
