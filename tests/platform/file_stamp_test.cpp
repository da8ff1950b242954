// A file's stamp (identity, size, modification time) stays equal while the
// file is left alone, whether looked at by name or through an open
// descriptor, and differs once another file has the name or the file was
// written.
#include "platform/file_stamp.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "support/scratch_dir.h"

namespace {

using platform::FileStamp;
using testsupport::ScratchDir;

TEST(FileStamp, EqualWhileLeftAloneDifferentOnceReplacedOrWritten) {
  ScratchDir dir;
  const std::string path = dir / "image.iso";
  testsupport::WriteWholeFile(path, "first");
  const FileStamp opened = platform::StampOf(path);
  ASSERT_TRUE(opened.identity.valid);
  EXPECT_EQ(opened.size, 5);
  EXPECT_TRUE(platform::StampOf(path) == opened);
  platform::File file;
  ASSERT_TRUE(file.Open(path, platform::OpenMode::Read));
  EXPECT_TRUE(platform::StampOfDescriptor(file.Descriptor()) == opened);

  // Another file moved into the name, even of the same size and time.
  testsupport::WriteWholeFile(dir / "other", "other");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "other").c_str(), times, 0), 0);
  std::filesystem::rename(dir / "other", path);
  EXPECT_FALSE(platform::StampOf(path) == opened);
  EXPECT_TRUE(platform::StampOfDescriptor(file.Descriptor()) == opened);

  // The same file written where it lies.
  const FileStamp moved = platform::StampOf(path);
  testsupport::WriteWholeFile(path, "written again");
  EXPECT_FALSE(platform::StampOf(path) == moved);

  // Nothing at the name, or no descriptor: nothing equals it.
  EXPECT_FALSE(platform::StampOf(dir / "missing").identity.valid);
  EXPECT_FALSE(platform::StampOf(dir / "missing") == platform::StampOf(dir / "missing"));
  EXPECT_FALSE(platform::StampOfDescriptor(-1).identity.valid);
}

} // namespace
