// WorkFile: an unnamed file where the file system allows one (nothing to
// see in the folder until it is put in place), a locked named file
// elsewhere, and the clean-up of named ones a killed process left, which
// touches nothing but stale files of our own shape.
#include "platform/work_file.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::WorkFile;
using platform::WorkFileKind;
using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

std::set<std::string> NamesIn(const std::string &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

void SetTime(const std::string &path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(WorkFile, UnnamedFileIsInvisibleUntilPutInPlace) {
  ScratchDir dir;
  WriteWholeFile(dir / "out.iso", "old");
  WorkFile work;
  ASSERT_TRUE(work.Create(dir / "out.iso"));
  ASSERT_TRUE(work.IsUnnamed()); // the scratch folder's file system has O_TMPFILE
  EXPECT_TRUE(work.Name().empty());
  ASSERT_EQ(work.Handle().Write("new content", 11), 11u);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out.iso"});
  // Code that opens by path reaches the same file.
  EXPECT_EQ(ReadWholeFile(work.OpenPath()), "new content");
  ASSERT_TRUE(work.PutInPlace());
  EXPECT_EQ(ReadWholeFile(dir / "out.iso"), "new content");
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out.iso"});
}

TEST(WorkFile, EveryKindReplacesOrRefusesTheTargetAndLeavesNothing) {
  struct Case {
    WorkFileKind kind;
    bool failIfExists;
    bool targetThere;
    bool placed;
  } cases[] = {
      {WorkFileKind::UnnamedWherePossible, false, true, true},
      {WorkFileKind::UnnamedWherePossible, true, true, false},
      {WorkFileKind::UnnamedWherePossible, true, false, true},
      {WorkFileKind::Named, false, true, true},
      {WorkFileKind::Named, true, true, false},
      {WorkFileKind::Named, true, false, true},
  };
  for (const Case &c : cases) {
    ScratchDir dir;
    if (c.targetThere)
      WriteWholeFile(dir / "t.bin", "old");
    WorkFile work;
    ASSERT_TRUE(work.Create(dir / "t.bin", c.kind));
    if (c.kind == WorkFileKind::Named) {
      EXPECT_TRUE(platform::IsWorkFileName(fs::path(work.Name()).filename().string())) << work.Name();
    }
    ASSERT_EQ(work.Handle().Write("new", 3), 3u);
    EXPECT_EQ(work.PutInPlace(c.failIfExists), c.placed) << int(c.kind) << c.failIfExists << c.targetThere;
    EXPECT_EQ(ReadWholeFile(dir / "t.bin"), c.placed ? "new" : "old");
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"t.bin"});
  }
}

TEST(WorkFile, AbandonedNamedFileGoesAway) {
  ScratchDir dir;
  {
    WorkFile work;
    ASSERT_TRUE(work.Create(dir / "x.iso", WorkFileKind::Named));
    EXPECT_EQ(NamesIn(dir.path()).size(), 1u);
  }
  EXPECT_TRUE(NamesIn(dir.path()).empty());
}

TEST(WorkFile, NamesOfOurShape) {
  const struct {
    const char *name;
    bool ours;
  } cases[] = {
      {".out.iso.saving-1f2e-0", true},
      {".a b.bin.saving-18be5a2c9-17", true},
      {".orvek-copy-aB3xZ9", true},
      {"out.iso.saving-1f2e-0", false},  // no leading dot: a user's name
      {".saving-1f2e-0", false},         // no target name
      {".out.iso.saving-1F2E-0", false}, // we write lower-case hex
      {".out.iso.saving-1f2e-", false},
      {".out.iso.saving--0", false},
      {".out.iso.saving-1f2e-0.iso", false},
      {".out.iso.saving-xyz-0", false},
      {".orvek-copy-aB3xZ", false},
      {".orvek-copy-aB3xZ9.txt", false},
      {".out.iso", false},
      {".orvek-extract-4242-281474976710655", true},
      {".orvek-extract-4242-", false},
      {".orvek-extract--7", false},
      {".orvek-extract-12345678901-7", false}, // no process number is that long
      {".orvek-extract-42x-7", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(platform::IsWorkFileName(c.name), c.ours) << c.name;
}

// Only stale files of our shape go: a file another process still holds, one
// written after the cut-off time, one of another shape, a symlink, a folder
// and a file with a second link all stay as they are.
TEST(WorkFile, StaleCleanUpTakesOnlyDeadWorkFilesOfOurs) {
  ScratchDir dir;
  const time_t old = 1600000000, cutoff = 1700000000, later = 1800000000;
  const std::string stale = ".img.iso.saving-1f-3", staleCopy = ".orvek-copy-AbC123";
  const std::string fresh = ".img.iso.saving-20-1", userFile = "img.iso.saving-1f-3";
  const std::string link = ".lnk.iso.saving-1f-3", folder = ".dir.iso.saving-1f-3";
  const std::string twoLinks = ".two.iso.saving-1f-3";
  for (const std::string &name : {stale, staleCopy, fresh, userFile, twoLinks})
    WriteWholeFile(dir / name, "data");
  ASSERT_EQ(::link((dir / twoLinks).c_str(), (dir / "keep-twin").c_str()), 0);
  WriteWholeFile(dir / "victim", "victim");
  fs::create_symlink(dir / "victim", dir / link);
  fs::create_directory(dir / folder);
  for (const std::string &name : {stale, staleCopy, userFile, link, folder, twoLinks, std::string("victim")})
    SetTime(dir / name, old);
  SetTime(dir / fresh, later);

  // A live save's named work file, locked by it for as long as it runs.
  WorkFile live;
  ASSERT_TRUE(live.Create(dir / "img.iso", WorkFileKind::Named));
  SetTime(live.Name(), old);
  const std::string liveName = fs::path(live.Name()).filename().string();

  EXPECT_EQ(platform::RemoveStaleWorkFiles(dir.path(), timespec{cutoff, 0}), 2);
  const std::set<std::string> expected = {fresh, userFile, link, folder, twoLinks, "keep-twin", "victim", liveName};
  EXPECT_EQ(NamesIn(dir.path()), expected);
  EXPECT_EQ(ReadWholeFile(dir / "victim"), "victim");

  // Once the save is gone, its file is stale as well.
  live.Abandon();
  WriteWholeFile(dir / liveName, "left by a killed save");
  SetTime(dir / liveName, old);
  EXPECT_EQ(platform::RemoveStaleWorkFiles(dir.path(), timespec{cutoff, 0}), 1);
  EXPECT_EQ(NamesIn(dir.path()).count(liveName), 0u);
}

// Earlier extractions named their files after their process and took no
// lock: such a file goes once that process is gone, never while it runs.
TEST(WorkFile, EarlierExtractionFilesGoWhenTheirProcessIsGone) {
  ScratchDir dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child); // its number now names no process
  const std::string dead = ".orvek-extract-" + std::to_string(child) + "-77";
  const std::string alive = ".orvek-extract-" + std::to_string(::getpid()) + "-78";
  WriteWholeFile(dir / dead, "left by a killed extraction");
  WriteWholeFile(dir / alive, "still being written");
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(platform::RemoveStaleWorkFilesIn(folder), 1);
  ::close(folder);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{alive});
}

} // namespace
