/*
 * Tests platform::File and the path helpers beside it, each test in a ScratchDir of its own. They
 * cover which modes create files, which kinds of path may open and with what mode bits and flags,
 * and offsets above 32 bits. They also cover seek bounds, moving a handle between objects, file
 * identity across renames, free disk space and FolderOpener. FolderOpener opens many files through
 * folders it holds open, and every one of its answers is checked against a plain Open of the same
 * path.
 */
#include "platform/file.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_dir.h"
#include "support/stuck_fifo.h"

using platform::File;
using platform::OpenMode;
using testsupport::ScratchDir;

namespace {

// Declared as int64_t so that 5 * kGiB is computed in 64 bits and cannot overflow int.
constexpr int64_t kGiB = int64_t{1} << 30;

// Makes name in dir holding bytes; returns its path.
std::string MakeFile(const ScratchDir &dir, const std::string &name, const std::string &bytes) {
  testsupport::WriteWholeFile(dir / name, bytes);
  return dir / name;
}

TEST(File, ModesOnMissingFile) {
  ScratchDir dir;
  const std::string path = dir / "missing";
  File f;
  EXPECT_FALSE(f.Open(path, OpenMode::Read));
  EXPECT_FALSE(f.Open(path, OpenMode::ReadWrite));
  EXPECT_FALSE(platform::FileExists(path)) << "read modes must not create";

  // The umask is fixed around the open so the expected mode is known. Under 022 a created file
  // must come out as 0644.
  mode_t old = umask(022);
  bool created = f.Open(path, OpenMode::CreateTruncate);
  umask(old);
  ASSERT_TRUE(created);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // The descriptor must be close-on-exec, so it is not inherited by programs this process starts.
  EXPECT_TRUE(fcntl(f.Descriptor(), F_GETFD) & FD_CLOEXEC);
}

TEST(File, CreateTruncateEmptiesAndReadOnlyRefusesWrites) {
  ScratchDir dir;
  const std::string path = MakeFile(dir, "f", "old contents");
  File f;
  ASSERT_TRUE(f.Open(path, OpenMode::Read));
  // A write through a read-only handle returns 0 and leaves the position where it was.
  EXPECT_EQ(f.Write("x", 1), 0u);
  EXPECT_EQ(f.Tell(), 0);
  // Reopening the same File object replaces its handle, and CreateTruncate empties the existing
  // file.
  ASSERT_TRUE(f.Open(path, OpenMode::CreateTruncate));
  EXPECT_EQ(f.Size(), 0);
}

TEST(File, FolderIsNotAFile) {
  ScratchDir dir;
  File f;
  EXPECT_FALSE(f.Open(dir.path(), OpenMode::Read));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(platform::FileSize(dir.path()), -1);
  EXPECT_TRUE(platform::IsDirectory(dir.path()));
}

// A FIFO, a socket's place or a character device is no file the engine can
// use; a FIFO that nothing writes to never makes the open wait.
TEST(File, OnlyRegularFilesOpen) {
  ScratchDir dir;
  ASSERT_TRUE(testsupport::MakeFifo(dir / "fifo"));
  for (const OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::CreateTruncate}) {
    SCOPED_TRACE(int(mode));
    // If Unblocked() is true, the open waited for the FIFO's other end. In every mode Open must
    // refuse a FIFO without blocking.
    testsupport::StuckFifoGuard guard(dir / "fifo", 10);
    File f;
    EXPECT_FALSE(f.Open(dir / "fifo", mode));
    EXPECT_FALSE(guard.Unblocked()) << "the open waited for the FIFO's other end";
    EXPECT_FALSE(f.IsOpen());
  }
  File device;
  EXPECT_FALSE(device.Open("/dev/null", OpenMode::Read));
  EXPECT_FALSE(device.Open("/dev/zero", OpenMode::ReadWrite));
  // A regular file still opens, and its reads wait as reads of files do.
  const std::string path = MakeFile(dir, "plain", "bytes");
  File plain;
  ASSERT_TRUE(plain.Open(path, OpenMode::Read));
  // The regular file's descriptor must not be left non-blocking.
  EXPECT_EQ(fcntl(plain.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(File, SparseOffsetsPastFourGiB) {
  ScratchDir dir;
  const std::string path = dir / "sparse";
  File f;
  ASSERT_TRUE(f.Open(path, OpenMode::CreateTruncate));
  // 5 GiB + 7 is 5368709127. The seek, write, Tell and Size must all carry it in 64 bits. Whence
  // values 0, 1 and 2 count from the start, the current position and the end.
  const int64_t far = 5 * kGiB + 7;
  ASSERT_TRUE(f.Seek(far, 0));
  ASSERT_EQ(f.Write("tail", 4), 4u);
  EXPECT_EQ(f.Tell(), far + 4);
  EXPECT_EQ(f.Size(), far + 4);
  EXPECT_EQ(platform::FileSize(path), far + 4);

  // Both 32-bit halves of the offset matter: 4 GiB + 7 must not alias 7.
  ASSERT_EQ(f.WriteAt(4 * kGiB + 7, "mid", 3), 3u);
  char buf[4] = {};
  EXPECT_EQ(f.ReadAt(7, buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), std::string(3, '\0'));
  EXPECT_EQ(f.ReadAt(4 * kGiB + 7, buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "mid");

  // Four bytes back from the end is offset far, where "tail" was written.
  ASSERT_TRUE(f.Seek(-4, 2));
  EXPECT_EQ(f.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "tail");
  // Truncating to 4 GiB drops both "mid" and "tail", since both lie beyond it.
  EXPECT_TRUE(f.Truncate(4 * kGiB));
  EXPECT_EQ(f.Size(), 4 * kGiB);
}

TEST(File, ShortReadAtEndAdvancesByWhatWasRead) {
  ScratchDir dir;
  const std::string path = MakeFile(dir, "ten", "0123456789");
  File f;
  ASSERT_TRUE(f.Open(path, OpenMode::ReadWrite));
  ASSERT_TRUE(f.Seek(6, 0));
  char buf[16];
  // Only 4 of the 10 bytes remain after offset 6, so the read is short and the position moves by
  // 4, not 16.
  EXPECT_EQ(f.Read(buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(f.Tell(), 10);
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(f.ReadAt(100, buf, sizeof buf), 0u);
  // Negative offsets are refused, returning 0 without reading or writing, and the size stays 10.
  EXPECT_EQ(f.ReadAt(-1, buf, 1), 0u);
  EXPECT_EQ(f.WriteAt(-1, "x", 1), 0u);
  EXPECT_EQ(f.Size(), 10);
}

TEST(File, SeekRefusesNegativeOverflowingAndUnknown) {
  ScratchDir dir;
  const std::string path = MakeFile(dir, "ten", "0123456789");
  struct Case {
    int64_t offset;
    int whence;
    bool ok;
    // From position 3, an offset of -3 with whence 1 reaches 0, while -4 would reach -1 and is
    // refused. From the end of the 10-byte file, -10 reaches 0 and +5 reaches 15, since a position
    // past the end is allowed. INT64_MAX added to 3 overflows, and whence 3 and -1 are unknown.
    // Each refusal leaves the position at 3.
    int64_t pos; // position afterwards; the start position 3 when refused
  } cases[] = {
      {0, 0, true, 0},          {-1, 0, false, 3},  {-3, 1, true, 0},  {-4, 1, false, 3},
      {-10, 2, true, 0},        {-11, 2, false, 3}, {5, 2, true, 15},  {INT64_MAX, 1, false, 3},
      {INT64_MIN, 2, false, 3}, {1, 3, false, 3},   {1, -1, false, 3}, {INT64_MAX, 0, true, INT64_MAX},
  };
  File f;
  ASSERT_TRUE(f.Open(path, OpenMode::Read));
  for (const Case &c : cases) {
    ASSERT_TRUE(f.Seek(3, 0));
    EXPECT_EQ(f.Seek(c.offset, c.whence), c.ok) << c.offset << " whence " << c.whence;
    EXPECT_EQ(f.Tell(), c.pos) << c.offset << " whence " << c.whence;
  }
  // At the largest position nothing can be transferred without overflowing.
  char b;
  // The position is INT64_MAX here, so moving it by even one byte would overflow, and the read
  // transfers nothing.
  EXPECT_EQ(f.Read(&b, 1), 0u);
}

TEST(File, MoveTransfersTheHandle) {
  ScratchDir dir;
  File a;
  ASSERT_TRUE(a.Open(dir / "f", OpenMode::CreateTruncate));
  ASSERT_TRUE(a.Seek(2, 0));
  // A move keeps the handle's position of 2 and leaves the source closed.
  File b(std::move(a));
  EXPECT_FALSE(a.IsOpen());
  EXPECT_TRUE(b.IsOpen());
  EXPECT_EQ(b.Tell(), 2);
  File c;
  c = std::move(b);
  EXPECT_FALSE(b.IsOpen());
  EXPECT_EQ(c.Write("ab", 2), 2u);
  // Writing 2 bytes at position 2 of an empty file makes its size 4.
  EXPECT_EQ(c.Size(), 4);
}

TEST(File, IdentityRenameRemove) {
  ScratchDir dir;
  const std::string one = MakeFile(dir, "one", "1"), two = MakeFile(dir, "two", "2");
  File f;
  ASSERT_TRUE(f.Open(one, OpenMode::Read));
  EXPECT_EQ(platform::IdentityOf(one), platform::IdentityOf(f));
  EXPECT_FALSE(platform::IdentityOf(one) == platform::IdentityOf(two));
  // Identities of paths where nothing exists never compare equal, not even to each other.
  EXPECT_FALSE(platform::IdentityOf(dir / "none") == platform::IdentityOf(dir / "none"));

  // Renaming over an existing file: the identity follows the open file to its new name, and a
  // second remove of the same name fails.
  ASSERT_TRUE(platform::RenameFile(one, two));
  EXPECT_EQ(platform::IdentityOf(two), platform::IdentityOf(f));
  EXPECT_FALSE(platform::FileExists(one));
  EXPECT_TRUE(platform::RemoveFile(two));
  EXPECT_FALSE(platform::RemoveFile(two));
  EXPECT_EQ(platform::FileSize(two), -1);
}

TEST(File, FreeSpaceOfFolderAndNotYetMadeFile) {
  ScratchDir dir;
  EXPECT_GT(platform::FreeDiskSpace(dir.path()), 0);
  // A path whose folder exists answers with free space even though the file itself is not made
  // yet.
  EXPECT_GT(platform::FreeDiskSpace(dir / "not-made-yet.iso"), 0);
  EXPECT_EQ(platform::FreeDiskSpace(dir / "no/such/folder"), -1);
}

// Files of several folders opened one after another through the folder
// held open: each opens what its whole path names, links followed as Open
// follows them, and what Open refuses is refused the same way.
TEST(File, FolderOpenerOpensWhatThePathNames) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "b").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "pass").c_str(), 0755), 0);
  MakeFile(dir, "a/one", "a1");
  MakeFile(dir, "a/two", "a2");
  MakeFile(dir, "b/one", "b1");
  MakeFile(dir, "pass/in", "p");
  ASSERT_EQ(symlink("../b/one", (dir / "a/link").c_str()), 0);
  ASSERT_EQ(symlink("fifo", (dir / "b/to-fifo").c_str()), 0);
  ASSERT_TRUE(testsupport::MakeFifo(dir / "b/fifo"));
  // Passed through but not listed: its files open by path, so here too.
  ASSERT_EQ(chmod((dir / "pass").c_str(), 0111), 0);

  const struct {
    std::string path;
    // Opening a/one again after b/one makes the opener go back to a folder it used before. Double
    // slashes are accepted, but a trailing slash, the root and a link to a FIFO are refused.
    const char *contents; // null: the open fails
  } cases[] = {
      {dir / "a/one", "a1"},        {dir / "a/two", "a2"},
      {dir / "b/one", "b1"},        {dir / "a/one", "a1"},
      {dir / "a/link", "b1"},       {dir / "a/missing", nullptr},
      {dir / "a", nullptr},         {dir / "a/", nullptr},
      {dir / "gone/one", nullptr},  {dir / "b/fifo", nullptr},
      {dir / "b/to-fifo", nullptr}, {dir / "pass/in", "p"},
      {dir / "a//two", "a2"},       {"/", nullptr},
  };
  platform::FolderOpener opener;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    testsupport::StuckFifoGuard guard(dir / "b/fifo", 10);
    File f;
    const bool opened = opener.OpenForReading(c.path.c_str(), f);
    EXPECT_FALSE(guard.Unblocked()) << "the open waited for the FIFO's other end";
    File direct;
    // Whatever FolderOpener decides must match Open of the whole path, case by case.
    EXPECT_EQ(opened, direct.Open(c.path, OpenMode::Read)) << "Open by the whole path decides otherwise";
    if (!c.contents) {
      EXPECT_FALSE(opened);
      continue;
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(f.SizeAtOpen(), int64_t(std::strlen(c.contents)));
    std::string bytes(16, '\0');
    bytes.resize(f.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, c.contents);
    EXPECT_TRUE(fcntl(f.Descriptor(), F_GETFD) & FD_CLOEXEC);
  }
  // Restores the folder's mode, since a folder that cannot be listed cannot have its contents
  // removed when the scratch folder is cleaned up.
  chmod((dir / "pass").c_str(), 0755);
}

} // namespace
