/*
 * Checks the temporary-folder helpers against a scratch folder set as the temp path.
 * MakeTempFolder must create distinct folders with mode 0700 under that path, named with a fixed
 * prefix, and return an empty path when the temp path cannot be written. IsMadeTempFolder must
 * believe only an existing real folder whose path matches that pattern exactly. DeleteFolderTree
 * must remove read-only, link-bearing and very deep trees without following links, and return 1
 * for anything that is not a folder. PermissionsEnforced drops the thread's permission-override
 * capabilities so the read-only cases mean something when the tests run as root.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/image/temp_folder.h"
#include "support/scratch_dir.h"
#include "support/temp_path_override.h"

namespace {

using testsupport::TempPathOverride;

using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

// lstat does not follow links, so a dangling link still counts as existing.
bool Exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Root ignores permission bits, which would make the read-only cases prove
// nothing; this drops the calling thread's override capabilities for a while.
class PermissionsEnforced {
public:
  // If capget fails, active_ stays false and the destructor restores nothing.
  PermissionsEnforced() {
    if (syscall(SYS_capget, &header_, saved_) != 0)
      return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // Only the effective set is lowered, so the saved capabilities can be put back when this
    // object goes out of scope.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~PermissionsEnforced() {
    if (active_)
      syscall(SYS_capset, &header_, saved_);
  }

private:
  // Version 3 uses two data structs, and pid 0 names the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool active_ = false;
};

void MakeFolder(const std::string &path, mode_t mode = 0700) {
  // The folder is made as 0700 and then chmod applies the requested mode, so the umask cannot
  // change the final bits.
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

TEST(MakeTempFolder, MakesDistinctPrivateFoldersUnderTheTempPath) {
  ScratchDir scratch;
  TempPathOverride temp(scratch.path());
  const _bufferPtr<char> firstBuffer = MakeTempFolder(), secondBuffer = MakeTempFolder();
  EXPECT_GE(firstBuffer.GetSize(), 1024);
  const std::string first = firstBuffer.GetData(), second = secondBuffer.GetData();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  for (const std::string &path : {first, second}) {
    // rfind from position 0 tests for a prefix: the scratch path, a slash and the fixed name
    // start.
    EXPECT_EQ(path.rfind(scratch.path() + "/OrvekISO_", 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u) << path;
  }
}

TEST(MakeTempFolder, FailsWithAnEmptyPathRatherThanTheTempPath) {
  ScratchDir scratch;
  const std::string locked = scratch / "locked";
  MakeFolder(locked, 0500);
  TempPathOverride temp(locked);
  // The folder is 0500, so once override capabilities are dropped nothing can be made inside it.
  PermissionsEnforced enforced;
  EXPECT_STREQ(MakeTempFolder().GetData(), "");
}

// Paths handed in by another process are only believed when they name one
// of our own temp folders exactly as MakeTempFolder makes them.
TEST(IsMadeTempFolder, AcceptsOnlyRealFoldersOfTheTempPathWithOurPattern) {
  ScratchDir scratch;
  TempPathOverride temp(scratch.path());
  const std::string made = MakeTempFolder().GetData();
  ASSERT_FALSE(made.empty());
  MakeFolder(scratch / "OrvekISO_abc123");
  MakeFolder(scratch / "other");
  MakeFolder(scratch / "other/OrvekISO_abc123");
  // A five-character suffix is refused, while the six-character ones used here fit the pattern.
  MakeFolder(scratch / "OrvekISO_short");
  ASSERT_EQ(symlink((scratch / "other").c_str(), (scratch / "OrvekISO_link00").c_str()), 0);
  WriteWholeFile(scratch / "OrvekISO_file00", "x");
  const struct {
    std::string path;
    bool believed;
  } cases[] = {
      {made, true},
      {scratch / "OrvekISO_abc123", true},
      {made + "/", false},
      {scratch / "other/OrvekISO_abc123", false},
      {scratch / "other/../OrvekISO_abc123", false},
      {scratch.path() + "//OrvekISO_abc123", false},
      {scratch / "OrvekISO_short", false},
      {scratch / "OrvekISO_link00", false},
      {scratch / "OrvekISO_file00", false},
      {scratch / "OrvekISO_gone00", false},
      {scratch / "OrvekISO_a.b/c", false},
      {scratch.path(), false},
      {"/", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsMadeTempFolder(c.path.c_str()), c.believed) << c.path;
  EXPECT_FALSE(IsMadeTempFolder(nullptr));
}

TEST(DeleteFolderTree, RemovesReadOnlyNestedFoldersAndFiles) {
  ScratchDir scratch;
  const std::string root = scratch / "tree";
  MakeFolder(root);
  MakeFolder(root + "/a");
  MakeFolder(root + "/a/b");
  MakeFolder(root + "/a/b/c");
  // Mode 0 on a folder and 0444 on the files, with read-only parents, force the delete to change
  // permissions on its way down.
  MakeFolder(root + "/a/empty", 0);
  WriteWholeFile(root + "/top.txt", "x");
  WriteWholeFile(root + "/a/b/c/deep.txt", "x");
  WriteWholeFile(root + "/a/b/mid.txt", "x");
  for (const char *file : {"/top.txt", "/a/b/c/deep.txt", "/a/b/mid.txt"})
    ASSERT_EQ(chmod((root + file).c_str(), 0444), 0);
  ASSERT_EQ(chmod((root + "/a/b/c").c_str(), 0500), 0);
  ASSERT_EQ(chmod((root + "/a/b").c_str(), 0), 0);
  ASSERT_EQ(chmod((root + "/a").c_str(), 0555), 0);
  ASSERT_EQ(chmod(root.c_str(), 0555), 0);

  PermissionsEnforced enforced;
  // Opening the mode-0 folder must fail once capabilities are dropped, or the test stops here.
  const int unreadable = open((root + "/a/b").c_str(), O_RDONLY | O_DIRECTORY);
  if (unreadable >= 0)
    close(unreadable);
  ASSERT_LT(unreadable, 0) << "permission bits are not enforced, so this test would prove nothing";
  EXPECT_EQ(DeleteFolderTree(root.c_str()), 0);
  EXPECT_FALSE(Exists(root));
}

TEST(DeleteFolderTree, RemovesLinksWithoutTouchingTheirTargets) {
  ScratchDir scratch;
  const std::string outside = scratch / "outside", root = scratch / "tree";
  MakeFolder(outside);
  WriteWholeFile(outside + "/keep.txt", "keep");
  MakeFolder(root);
  MakeFolder(root + "/sub");
  ASSERT_EQ(symlink(outside.c_str(), (root + "/sub/folder_link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (root + "/file_link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (root + "/dangling").c_str()), 0);

  // The folder link, the file link and the dangling link are all removed as links, and keep.txt
  // outside survives.
  EXPECT_EQ(DeleteFolderTree(root.c_str()), 0);
  EXPECT_FALSE(Exists(root));
  EXPECT_EQ(testsupport::ReadWholeFile(outside + "/keep.txt"), "keep");
}

TEST(DeleteFolderTree, GivenALinkRemovesTheLinkOnly) {
  ScratchDir scratch;
  const std::string outside = scratch / "outside", link = scratch / "link";
  MakeFolder(outside);
  WriteWholeFile(outside + "/keep.txt", "keep");
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);

  EXPECT_EQ(DeleteFolderTree(link.c_str()), 0);
  EXPECT_FALSE(Exists(link));
  EXPECT_EQ(testsupport::ReadWholeFile(outside + "/keep.txt"), "keep");
}

TEST(DeleteFolderTree, ReportsWhatIsNotAFolderAsRemaining) {
  ScratchDir scratch;
  const std::string file = scratch / "file";
  WriteWholeFile(file, "x");
  // A missing path, an empty path, nullptr and a regular file all return 1, and the file is left
  // in place.
  EXPECT_EQ(DeleteFolderTree((scratch / "missing").c_str()), 1);
  EXPECT_EQ(DeleteFolderTree(""), 1);
  EXPECT_EQ(DeleteFolderTree(nullptr), 1);
  EXPECT_EQ(DeleteFolderTree(file.c_str()), 1);
  EXPECT_TRUE(Exists(file));
}

// Deeper than any path the system accepts and than the descriptors kept
// open, with locked folders on the way, so the walk must reopen by name.
TEST(DeleteFolderTree, RemovesTreesDeeperThanAPathCanName) {
  ScratchDir scratch;
  const std::string root = scratch / "deep";
  MakeFolder(root);
  // At three characters per "dd/" level, 2500 levels make a path of over 7500 characters, past the
  // Linux limit of 4096, so the tree can only be built through descriptors.
  constexpr int kDepth = 2500;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < kDepth; ++level) {
    ASSERT_EQ(mkdirat(fd, "dd", 0700), 0) << level;
    if (level % 100 == 0) {
      // Every hundredth level also gets a 0444 file to remove.
      const int file = openat(fd, "f", O_WRONLY | O_CREAT, 0444);
      ASSERT_GE(file, 0);
      close(file);
    }
    // The child is opened before the parent is locked to 0500. Locking first would still allow the
    // open, because it only needs search permission, but this order keeps the chain of descriptors
    // going either way.
    const int child = openat(fd, "dd", O_RDONLY | O_DIRECTORY);
    if (level % 97 == 0)
      fchmod(fd, 0500);
    close(fd);
    ASSERT_GE(child, 0) << level;
    fd = child;
  }
  close(fd);

  PermissionsEnforced enforced;
  EXPECT_EQ(DeleteFolderTree(root.c_str()), 0);
  EXPECT_FALSE(Exists(root));
}

} // namespace
