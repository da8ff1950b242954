// WorkFile: an unnamed file where the file system allows one (nothing to
// see in the folder until it is put in place), a locked named file
// elsewhere, and the clean-up of named ones a killed process left, which
// touches nothing but stale files of our own shape.
#include "platform/work_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::WorkFile;
using platform::WorkFileKind;
using testsupport::NamesIn;
using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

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

// Placing only where the name is free: a taken name (a file, or a link
// that is never followed) keeps the finished work file, which can then
// replace what stands there; whichever way it goes, nothing else is left.
TEST(WorkFile, PutInPlaceIfFreeKeepsTheFileWhenTheNameIsTaken) {
  enum class There { Nothing, File, Link };
  for (const WorkFileKind kind : {WorkFileKind::UnnamedWherePossible, WorkFileKind::Named})
    for (const There there : {There::Nothing, There::File, There::Link}) {
      SCOPED_TRACE(int(kind) * 10 + int(there));
      ScratchDir dir;
      WriteWholeFile(dir / "victim", "keep me");
      if (there == There::File)
        WriteWholeFile(dir / "t.bin", "old");
      if (there == There::Link)
        fs::create_symlink(dir / "victim", dir / "t.bin");
      WorkFile work;
      ASSERT_TRUE(work.Create(dir / "t.bin", kind));
      ASSERT_EQ(work.Handle().Write("new", 3), 3u);
      errno = 0;
      const bool placed = work.PutInPlaceIfFree();
      EXPECT_EQ(placed, there == There::Nothing);
      if (!placed) {
        EXPECT_EQ(errno, EEXIST);
        EXPECT_TRUE(work.Handle().IsOpen());
        if (there == There::File) {
          EXPECT_EQ(ReadWholeFile(dir / "t.bin"), "old");
        }
        ASSERT_TRUE(work.PutInPlace());
      }
      EXPECT_FALSE(fs::is_symlink(dir / "t.bin"));
      EXPECT_EQ(ReadWholeFile(dir / "t.bin"), "new");
      EXPECT_EQ(ReadWholeFile(dir / "victim"), "keep me");
      EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"t.bin", "victim"}));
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
      {".out.iso.orvekiso-work-4242-0", true},
      {".a b.bin.orvekiso-work-18205-17", true},
      {".x.orvekiso-work-4242-4294967295", true},
      {"out.iso.orvekiso-work-4242-0", false}, // no leading dot
      {".orvekiso-work-4242-0", false},        // no target name
      {".out.iso.orvekiso-work-4242-", false},
      {".out.iso.orvekiso-work--0", false},
      {".out.iso.orvekiso-work-0-0", false},           // no process has number 0
      {".out.iso.orvekiso-work-12345678901-7", false}, // no process number is that long
      {".out.iso.orvekiso-work-4242-0.iso", false},
      {".out.iso.orvekiso-work-42x-0", false},
      {".out.iso", false},
      // Names that only look like work files: a user's, or another program's.
      {".notes.saving-ab-12", false},
      {".out.iso.saving-1f2e-0", false},
      {".orvek-copy-aB3xZ9", false},
      {".orvek-extract-4242-7", false},
      {".orvek-link-4242-7", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(platform::IsWorkFileName(c.name), c.ours) << c.name;
  EXPECT_TRUE(platform::IsWorkFileName(platform::WorkNameBeside("report.txt")));
  EXPECT_EQ(platform::WorkNameBeside("report.txt").rfind(".report.txt.", 0), 0u);
}

// A process number that names no process: a child's, once it has ended.
pid_t GoneProcess() {
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  EXPECT_GT(child, 0);
  EXPECT_EQ(::waitpid(child, nullptr, 0), child);
  return child;
}

std::string WorkName(const std::string &target, pid_t maker, int count) {
  return "." + target + ".orvekiso-work-" + std::to_string(maker) + "-" + std::to_string(count);
}

// Only stale work files of ours go: ours from a process that is gone, once
// nothing holds them. A file another process still holds, one of a live
// process, one written after the cut-off time, names of another shape
// (a user's that look like work files included), a folder and a file with
// a second link all stay as they are; a link of ours goes without being
// followed.
TEST(WorkFile, StaleCleanUpTakesOnlyDeadWorkFilesOfOurs) {
  ScratchDir dir;
  const pid_t gone = GoneProcess();
  const time_t old = 1600000000, cutoff = 1700000000, later = 1800000000;
  const std::string stale = WorkName("img.iso", gone, 3), staleLink = WorkName("lnk", gone, 4);
  const std::string fresh = WorkName("img.iso", gone, 1), living = WorkName("img.iso", ::getpid(), 9);
  const std::string folder = WorkName("dir.iso", gone, 3), twoLinks = WorkName("two.iso", gone, 3);
  const std::string userFile = ".notes.saving-ab-12", oldCopy = ".orvek-copy-AbC123";
  const std::string oldExtract = ".orvek-extract-" + std::to_string(gone) + "-77";
  for (const std::string &name : {stale, fresh, living, twoLinks, userFile, oldCopy, oldExtract})
    WriteWholeFile(dir / name, "data");
  ASSERT_EQ(::link((dir / twoLinks).c_str(), (dir / "keep-twin").c_str()), 0);
  WriteWholeFile(dir / "victim", "victim");
  fs::create_symlink(dir / "victim", dir / staleLink);
  fs::create_directory(dir / folder);
  for (const std::string &name :
       {stale, staleLink, living, folder, twoLinks, userFile, oldCopy, oldExtract, std::string("victim")})
    SetTime(dir / name, old);
  SetTime(dir / fresh, later);

  // A live save's named work file, locked by it for as long as it runs.
  WorkFile live;
  ASSERT_TRUE(live.Create(dir / "img.iso", WorkFileKind::Named));
  SetTime(live.Name(), old);
  const std::string liveName = fs::path(live.Name()).filename().string();

  EXPECT_EQ(platform::RemoveStaleWorkFiles(dir.path(), timespec{cutoff, 0}), 2);
  const std::set<std::string> expected = {fresh,    living,  folder,     twoLinks, "keep-twin",
                                          userFile, oldCopy, oldExtract, "victim", liveName};
  EXPECT_EQ(NamesIn(dir.path()), expected);
  EXPECT_EQ(ReadWholeFile(dir / "victim"), "victim");
  EXPECT_EQ(ReadWholeFile(dir / userFile), "data");

  // A file of ours whose maker is gone, though its name is that of a live
  // process here (another process name space's), stays while it is held.
  const std::string held = WorkName("held.iso", gone, 5);
  WriteWholeFile(dir / held, "held");
  SetTime(dir / held, old);
  const int holder = ::open((dir / held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_EQ(platform::RemoveStaleWorkFiles(dir.path(), timespec{cutoff, 0}), 0);
  EXPECT_EQ(NamesIn(dir.path()).count(held), 1u);
  ::close(holder);
  EXPECT_EQ(platform::RemoveStaleWorkFiles(dir.path(), timespec{cutoff, 0}), 1);
  EXPECT_EQ(NamesIn(dir.path()).count(held), 0u);

  // The live save's file is ours and locked while it runs; it is kept
  // because its maker (this process) still runs, lock or not.
  live.Abandon();
  WriteWholeFile(dir / liveName, "written again by this live process");
  SetTime(dir / liveName, old);
  EXPECT_EQ(platform::RemoveStaleWorkFiles(dir.path(), timespec{cutoff, 0}), 0);
  EXPECT_EQ(NamesIn(dir.path()).count(liveName), 1u);
}

// The open-folder form takes files up to now: a work file of ours from a
// process that is gone goes, one of this live process stays.
TEST(WorkFile, WorkFilesGoOnlyWhenTheirMakerIsGone) {
  ScratchDir dir;
  const std::string dead = WorkName("a.bin", GoneProcess(), 77);
  const std::string alive = WorkName("a.bin", ::getpid(), 78);
  WriteWholeFile(dir / dead, "left by a killed extraction");
  WriteWholeFile(dir / alive, "still being written");
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(platform::RemoveStaleWorkFilesIn(folder), 1);
  ::close(folder);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{alive});
}

} // namespace
