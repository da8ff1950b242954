// The floppy layer over an image file named by ORVEK_FLOPPY: the disk's
// kind follows the file's size, an empty file is a drive without a disk, a
// missing file or a link is no drive, and the disk never grows.
#include "platform/floppy.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

#include "support/emulated_media.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ScratchDir;

// Each case writes an image of exactly that many bytes, and a fresh drive must name the matching
// media and drive type: 1228800 bytes is 2400 sectors of 512, 1474560 is 2880, 2949120 is 5760 and
// 737280 is 1440.
TEST(Floppy, FileSizeGivesMediaAndDriveType) {
  struct Case {
    size_t bytes;
    uint32_t media, drive;
  };
  // The last size is one byte past a 1.44 MB image, so the kind comes only from an exact size
  // match; anything else gives unknown media and drive type 0.
  const Case cases[] = {{1228800, platform::kFloppyMedia525_1Pt2, platform::kFloppyDrive1Pt2},
                        {1474560, platform::kFloppyMedia35_1Pt44, platform::kFloppyDrive1Pt44},
                        {2949120, platform::kFloppyMedia35_2Pt88, platform::kFloppyDrive2Pt88},
                        {737280, platform::kFloppyMedia35_720, platform::kFloppyDrive720},
                        {1474561, platform::kFloppyMediaUnknown, 0}};
  ScratchDir dir;
  const testsupport::EnvOverride env("ORVEK_FLOPPY", std::string(dir / "a.img").c_str());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    // The same file is rewritten for each case and a new FloppyDrive opens it, so one case's disk
    // cannot carry over into the next.
    testsupport::WriteWholeFile(dir / "a.img", std::string(c.bytes, '\x5A'));
    platform::FloppyDrive drive;
    ASSERT_TRUE(drive.Open());
    // 99 matches no expected value, so a query that returns true without storing a result fails
    // the check.
    uint32_t media = 99, type = 99;
    ASSERT_TRUE(drive.QueryMediaType(media));
    EXPECT_EQ(media, c.media);
    ASSERT_TRUE(drive.QueryDriveType(type));
    EXPECT_EQ(type, c.drive);
  }
}

// Several type names map to one size, and types that name no size, such as 4, 7, 0 and the unknown
// media, give 0.
TEST(Floppy, EveryNameOfASizeGivesThatSize) {
  // Both 1.2 MB media types and both 2.88 MB drive types that drives answer.
  const std::pair<uint32_t, int64_t> media[] = {{platform::kFloppyMedia525_1Pt2, 1228800},
                                                {platform::kFloppyMedia35_1Pt2, 1228800},
                                                {platform::kFloppyMedia35_1Pt44, 1474560},
                                                {platform::kFloppyMedia35_2Pt88, 2949120},
                                                {platform::kFloppyMedia525_360, 368640},
                                                {platform::kFloppyMediaUnknown, 0},
                                                {4, 0}};
  for (const auto &[type, bytes] : media)
    EXPECT_EQ(platform::FloppyBytesOfMedia(type), bytes) << "media " << type;
  const std::pair<uint32_t, int64_t> drives[] = {{platform::kFloppyDrive1Pt2, 1228800},
                                                 {platform::kFloppyDrive1Pt44, 1474560},
                                                 {platform::kFloppyDrive2Pt88, 2949120},
                                                 {platform::kFloppyDrive2Pt88Also, 2949120},
                                                 {platform::kFloppyDrive720, 737280},
                                                 {0, 0},
                                                 {7, 0}};
  for (const auto &[type, bytes] : drives)
    EXPECT_EQ(platform::FloppyBytesOfDriveType(type), bytes) << "drive " << type;
}

// One drive object is opened again after each change, so each Open looks at the path afresh rather
// than keeping an earlier outcome.
TEST(Floppy, EmptyFileHasNoDiskAndMissingFileOrLinkNoDrive) {
  ScratchDir dir;
  const testsupport::EnvOverride env("ORVEK_FLOPPY", std::string(dir / "a.img").c_str());
  platform::FloppyDrive drive;
  // No file exists yet at the path, so Open fails.
  EXPECT_FALSE(drive.Open());
  testsupport::WriteWholeFile(dir / "a.img", "");
  // An empty file opens as a drive, but no query or read finds a disk in it.
  ASSERT_TRUE(drive.Open());
  uint32_t media = 0;
  EXPECT_FALSE(drive.QueryMediaType(media));
  char sector[512];
  EXPECT_FALSE(drive.ReadSector(0, sector));
  // A link planted where the image should be is not followed.
  testsupport::WriteWholeFile(dir / "target.img", std::string(1474560, 0));
  // The image is replaced by a link to a valid 1.44 MB image, and Open still refuses it.
  ASSERT_EQ(::unlink((dir / "a.img").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "target.img").c_str(), (dir / "a.img").c_str()), 0);
  EXPECT_FALSE(drive.Open());
  // Nor is a folder a drive.
  const testsupport::EnvOverride folder("ORVEK_FLOPPY", std::string(dir.path()).c_str());
  // Here the variable names the scratch folder itself.
  EXPECT_FALSE(drive.Open());
}

TEST(Floppy, SectorsReadAndWriteInPlaceButNeverBeyondTheDisk) {
  ScratchDir dir;
  const testsupport::EnvOverride env("ORVEK_FLOPPY", std::string(dir / "a.img").c_str());
  std::string disk(1474560, 0);
  for (size_t i = 0; i < disk.size(); ++i)
    disk[i] = char(i / 512);
  testsupport::WriteWholeFile(dir / "a.img", disk);
  platform::FloppyDrive drive;
  ASSERT_TRUE(drive.Open());
  char sector[512];
  ASSERT_TRUE(drive.ReadSector(2879, sector));
  EXPECT_EQ(std::string(sector, 512), disk.substr(2879 * 512, 512));
  // 2880 × 512 = 1474560, so sector 2880 starts at the end of the image and both reading and
  // writing it fail.
  EXPECT_FALSE(drive.ReadSector(2880, sector));
  const std::string written(512, 'W');
  EXPECT_TRUE(drive.WriteSector(3, written.data()));
  EXPECT_FALSE(drive.WriteSector(2880, written.data()));
  // The file is compared only after Close, and the whole-file comparison shows both that sector 3
  // changed in place and that the refused write at 2880 added no bytes.
  drive.Close();
  disk.replace(3 * 512, 512, written);
  EXPECT_TRUE(testsupport::ReadWholeFile(dir / "a.img") == disk);
}

} // namespace
