// OpenMode::CreateNew makes a file only where nothing is: an existing file,
// a symlink (dangling or not) or a folder at the path refuses the open and is
// left exactly as it was.
#include "platform/file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::OpenMode;
using testsupport::ScratchDir;

TEST(FileCreateNew, MakesAMissingFileWithTheUsualMode) {
  ScratchDir dir;
  const std::string path = dir / "fresh";
  File f;
  mode_t old = umask(022);
  bool created = f.Open(path, OpenMode::CreateNew);
  umask(old);
  ASSERT_TRUE(created);
  EXPECT_EQ(f.Write("abc", 3), 3u);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 3);
}

TEST(FileCreateNew, RefusesWhateverIsAlreadyThere) {
  ScratchDir dir;
  const std::string victim = dir / "victim";
  testsupport::WriteWholeFile(victim, "keep me");
  fs::create_symlink(victim, dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_directory(dir / "folder");
  for (const char *name : {"victim", "link", "dangling", "folder"}) {
    SCOPED_TRACE(name);
    File f;
    EXPECT_FALSE(f.Open(dir / name, OpenMode::CreateNew));
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(testsupport::ReadWholeFile(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_FALSE(fs::exists(dir / "nowhere")) << "a dangling symlink must not be followed to create its target";
}

} // namespace
