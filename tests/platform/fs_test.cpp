// Folders, file times, copies and private temp folders.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/file_times.h"
#include "platform/temp_dir.h"
#include "support/scratch_dir.h"

using namespace platform;
using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

namespace {

// Returns a pointer into list, valid only while that vector is left unchanged, or nullptr when no
// entry has the name.
const DirEntry *Find(const std::vector<DirEntry> &list, const std::string &name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const DirEntry &e) { return e.name == name; });
  return it == list.end() ? nullptr : &*it;
}

TEST(Directory, ListsKindsWithoutFollowingSymlinks) {
  ScratchDir dir;
  WriteWholeFile(dir / "file", "12345");
  ASSERT_TRUE(MakeDirectory(dir / "sub"));
  ASSERT_FALSE(MakeDirectory(dir / "sub")) << "an existing folder is refused";
  // The link's relative target resolves to the folder sub, yet the listing must report it as a
  // link.
  ASSERT_EQ(symlink("sub", (dir / "link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

  // The list starts with a stale entry, so the call must replace what it is given rather than
  // append to it.
  std::vector<DirEntry> list{DirEntry{"stale"}};
  ASSERT_TRUE(ListDirectory(dir.path(), list));
  ASSERT_EQ(list.size(), 4u) << "no '.', '..' or earlier contents";
  struct Expect {
    const char *name;
    EntryKind kind;
    // Only the regular file reports its size; the folder, the link and the FIFO all show 0.
    int64_t size;
  } expected[] = {{"file", EntryKind::File, 5},
                  {"sub", EntryKind::Directory, 0},
                  {"link", EntryKind::Symlink, 0},
                  {"fifo", EntryKind::Other, 0}};
  for (const Expect &e : expected) {
    const DirEntry *got = Find(list, e.name);
    ASSERT_NE(got, nullptr) << e.name;
    EXPECT_EQ(got->kind, e.kind) << e.name;
    EXPECT_EQ(got->size, e.size) << e.name;
  }
  // mode keeps the raw stat mode bits even for entries of the Other kind.
  EXPECT_TRUE(S_ISFIFO(Find(list, "fifo")->mode));
  EXPECT_GT(Find(list, "file")->mtime, 0);

  EXPECT_FALSE(ListDirectory(dir / "missing", list));
  // A path naming a regular file is not a folder to list.
  EXPECT_FALSE(ListDirectory(dir / "file", list));
  EXPECT_FALSE(RemoveDirectory(dir.path())) << "not empty";
  // sub holds nothing, so it can be removed.
  EXPECT_TRUE(RemoveDirectory(dir / "sub"));
}

// Trailing slashes on the folder and leading ones on the name collapse into one, so "a//" and "/b"
// give "a/b"; a root of only slashes stays "/", an empty folder leaves the name alone, and slashes
// inside the name are kept.
TEST(Directory, JoinPathUsesExactlyOneSlash) {
  struct Case {
    const char *folder, *name, *joined;
  } cases[] = {{"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a//", "/b", "a/b"},       {"/", "b", "/b"},
               {"//", "b", "/b"}, {"", "b", "b"},     {"/x/y", "z/w", "/x/y/z/w"}};
  for (const Case &c : cases)
    EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(FileTimes, RoundTripWithNanoseconds) {
  ScratchDir dir;
  const std::string path = dir / "f";
  WriteWholeFile(path, "x");
  // modify lies one day before 1970 with 5 nanoseconds, so negative seconds and small fractions
  // must both survive the round trip.
  FileTime access{1'000'000'000, 123'456'789}, modify{-86'400, 5};
  ASSERT_TRUE(SetFileTimes(path, &access, &modify));
  FileTimes got;
  ASSERT_TRUE(GetFileTimes(path, got));
  EXPECT_EQ(got.access.seconds, access.seconds);
  EXPECT_EQ(got.access.nanoseconds, access.nanoseconds);
  EXPECT_EQ(got.modify.seconds, modify.seconds);
  EXPECT_EQ(got.modify.nanoseconds, modify.nanoseconds);

  FileTime later{2'000'000'000, 0};
  ASSERT_TRUE(SetFileTimes(path, nullptr, &later));
  ASSERT_TRUE(GetFileTimes(path, got));
  EXPECT_EQ(got.access.seconds, access.seconds) << "null leaves access alone";
  EXPECT_EQ(got.modify.seconds, later.seconds);

  // Nanoseconds must lie in 0..999999999, so one billion is refused.
  FileTime bad{0, 1'000'000'000};
  EXPECT_FALSE(SetFileTimes(path, &bad, nullptr));
  EXPECT_FALSE(SetFileTimes(dir / "missing", &later, &later));
  EXPECT_FALSE(GetFileTimes(dir / "missing", got));
}

// Ticks count 100 ns steps from 1601, which lies 11644473600 seconds before 1970, so time zero is
// 11644473600 × 10^7 ticks; {1, 100} gives (11644473600 + 1) × 10^7 + 100 / 100 =
// 116444736010000001.
TEST(FileTimes, WindowsTicks) {
  struct Case {
    FileTime time;
    int64_t ticks;
  } cases[] = {
      {{0, 0}, 116'444'736'000'000'000},   {{-11'644'473'600, 0}, 0},
      {{1, 100}, 116'444'736'010'000'001}, {{-11'644'473'601, 999'999'900}, -1}, // just before 1601
      {{-11'644'473'601, 0}, -10'000'000},
  };
  // Each case must convert both ways; tick -1 comes back as one second earlier plus 999999900 ns,
  // so nanoseconds stay non-negative for ticks before 1601.
  for (const Case &c : cases) {
    EXPECT_EQ(ToWindowsTicks(c.time), c.ticks) << c.time.seconds;
    FileTime back = FromWindowsTicks(c.ticks);
    EXPECT_EQ(back.seconds, c.time.seconds) << c.ticks;
    EXPECT_EQ(back.nanoseconds, c.time.nanoseconds) << c.ticks;
  }
  EXPECT_EQ(ToWindowsTicks({0, 199}), 116'444'736'000'000'001) << "sub-tick nanoseconds drop";
  // Times past the tick range clamp to the int64 limits instead of overflowing.
  EXPECT_EQ(ToWindowsTicks({INT64_MAX, 999'999'999}), INT64_MAX);
  EXPECT_EQ(ToWindowsTicks({INT64_MIN, 0}), INT64_MIN);
  // FromWindowsTicks(INT64_MAX) must give a time that converts back to the same maximum.
  FileTime max_back = FromWindowsTicks(INT64_MAX);
  EXPECT_EQ(ToWindowsTicks(max_back), INT64_MAX);
}

// Sets access and modify to the same time; a failing ASSERT here ends only this helper, not the
// calling test.
void SetMtime(const std::string &path, int64_t seconds, int32_t nanos) {
  FileTime t{seconds, nanos};
  ASSERT_TRUE(SetFileTimes(path, &t, &t));
}

TEST(FileCopy, KeepsContentsAndTimesAndLeavesNoTempFile) {
  ScratchDir dir;
  // 3 MiB plus 17 bytes is an odd length, so the copy must handle a final part smaller than any
  // power-of-two block.
  std::string data(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 131 + (i >> 12));
  const std::string from = dir / "from", to = dir / "to";
  WriteWholeFile(from, data);
  SetMtime(from, 1'234'567'890, 500);

  ASSERT_TRUE(CopyFileKeepTimes(from, to));
  FileTimes t; // before reading the copy, which may move its access time
  ASSERT_TRUE(GetFileTimes(to, t));
  EXPECT_EQ(t.modify.seconds, 1'234'567'890);
  EXPECT_EQ(t.modify.nanoseconds, 500);
  // The access time comes from the source too, since SetMtime gave both times the same value.
  EXPECT_EQ(t.access.seconds, 1'234'567'890);
  EXPECT_EQ(ReadWholeFile(to), data);

  std::vector<DirEntry> list;
  ASSERT_TRUE(ListDirectory(dir.path(), list));
  // The folder holds just from and to, so any temporary file used for the copy is gone.
  EXPECT_EQ(list.size(), 2u) << "only source and target remain";
}

// procfs files report size 0 and refuse in-kernel copies, so this takes the
// buffered path and must still copy up to the real end.
TEST(FileCopy, SourceWithoutReportedSizeIsCopiedToItsEnd) {
  ScratchDir dir;
  ASSERT_TRUE(CopyFileKeepTimes("/proc/self/status", dir / "status"));
  // Finding the "Name:" field shows real content came through, not an empty file matching the
  // reported size of 0.
  EXPECT_NE(ReadWholeFile(dir / "status").find("Name:"), std::string::npos);
}

TEST(FileCopy, ReplacesSymlinkWithoutTouchingItsTarget) {
  ScratchDir dir;
  const std::string from = dir / "from", victim = dir / "victim", to = dir / "to";
  WriteWholeFile(from, "new");
  WriteWholeFile(victim, "keep me");
  ASSERT_EQ(symlink(victim.c_str(), to.c_str()), 0);

  // With true, an existing target is refused, and a symlink counts as existing wherever it points.
  EXPECT_FALSE(CopyFileKeepTimes(from, to, true)) << "a symlink is an existing target";
  // Without that flag the link itself is replaced by a regular file, checked with lstat so the
  // link is not followed.
  ASSERT_TRUE(CopyFileKeepTimes(from, to));
  struct stat st;
  ASSERT_EQ(lstat(to.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadWholeFile(to), "new");
  EXPECT_EQ(ReadWholeFile(victim), "keep me");
}

TEST(FileCopy, FailuresLeaveNoTarget) {
  ScratchDir dir;
  WriteWholeFile(dir / "from", "data");
  WriteWholeFile(dir / "taken", "old");
  // The refused copy leaves the old contents in place.
  EXPECT_FALSE(CopyFileKeepTimes(dir / "from", dir / "taken", true));
  EXPECT_EQ(ReadWholeFile(dir / "taken"), "old");
  EXPECT_FALSE(CopyFileKeepTimes(dir / "missing", dir / "to"));
  // A missing source creates no target.
  EXPECT_FALSE(FileExists(dir / "to"));
  EXPECT_FALSE(CopyFileKeepTimes(dir.path(), dir / "to")) << "a folder is not copied";
  // A missing parent folder makes the copy fail.
  EXPECT_FALSE(CopyFileKeepTimes(dir / "from", dir / "no/such/to"));
  ASSERT_TRUE(MakeDirectory(dir / "folder"));
  // An existing folder is not replaced by a copied file.
  EXPECT_FALSE(CopyFileKeepTimes(dir / "from", dir / "folder"));

  std::vector<DirEntry> list;
  ASSERT_TRUE(ListDirectory(dir.path(), list));
  // The three entries are from, taken and folder.
  EXPECT_EQ(list.size(), 3u) << "no temp file left behind";
}

// Tests here change TMPDIR for the whole process, so SetUp records it and TearDown restores the
// old value or unsets it.
class TempDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char *old = getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_)
      old_ = old;
  }
  void TearDown() override {
    if (had_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // had_ tells an unset variable apart from one set to an empty string.
  bool had_ = false;
  std::string old_;
};

TEST_F(TempDirTest, PrivateUniqueFoldersUnderTmpdir) {
  ScratchDir base;
  // The doubled trailing slash must be trimmed from the answer.
  setenv("TMPDIR", (base.path() + "//").c_str(), 1);
  EXPECT_EQ(SystemTempPath(), base.path());

  std::string a = MakePrivateTempDir("orvek-"), b = MakePrivateTempDir("orvek-");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  // rfind at position 0 is a prefix check: the folder lies directly under TMPDIR and starts with
  // the given prefix.
  EXPECT_EQ(a.rfind(base.path() + "/orvek-", 0), 0u) << a;
  struct stat st;
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Only the owner may read, write or enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempDirTest, FallsBackToTmpAndFailsAsEmpty) {
  // A TMPDIR naming no folder is ignored, just as an unset one is.
  setenv("TMPDIR", "/nonexistent-orvek-folder", 1);
  EXPECT_EQ(SystemTempPath(), "/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(SystemTempPath(), "/tmp");
  // A prefix containing a slash is refused, and failure shows as an empty string rather than a
  // path.
  EXPECT_EQ(MakePrivateTempDir("a/b"), "");
  EXPECT_EQ(MakePrivateTempDir(std::string(300, 'n')), "") << "name too long";
}

} // namespace
