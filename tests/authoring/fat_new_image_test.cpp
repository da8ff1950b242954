// New floppy images: every size passes the peers' checks with the geometry
// it should have, and its boot code says that it is not a system disk.
#include <gtest/gtest.h>

#include <vector>

#include "authoring/fat_test_helpers.h"
#include "support/qemu_monitor.h"

namespace {

using testsupport::ScratchDir;

// type is the NewImage argument, bytes the image size, minfoLines three lines minfo must print,
// clusters the data cluster count, and dataOffset the byte offset of cluster 2.
struct Geometry {
  unsigned type;
  uint32_t bytes;
  const char *minfoLines[3]; // what minfo must say about it
  uint32_t clusters;
  int32_t dataOffset;
};

// Each cluster count follows from the others: type 0 has (2880 - 16896 / 512) / 1 = 2847, and type
// 3 has (1440 - 7168 / 512) / 2 = 713.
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
  // NewImage writes a temp image into the folder given to SetFloppyTempFolder.
  ASSERT_EQ(fat.NewImage(g.type), 0);
  const std::string image = fat.TempImagePath.GetData();
  EXPECT_EQ(std::filesystem::file_size(image), g.bytes);
  EXPECT_EQ(fat.IsNewImage(), 1);
  EXPECT_EQ(fat.ClusterCount, g.clusters);
  EXPECT_EQ(fat.DataOffset, g.dataOffset);
  EXPECT_EQ(fat.FatBits, 12u);
  const std::string name = std::filesystem::path(image).filename().string();
  EXPECT_EQ(name.size(), 20u);
  // The first character that is not a lowercase hex digit sits at index 16, so the name is 16 hex
  // digits followed by ".ima", 20 characters in all.
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 16u);
  EXPECT_EQ(name.substr(16), ".ima");
  // Closed before the peers read the file.
  fat.Close();
  EXPECT_EQ(fattest::FsckComplaints(image), "");
  const std::string info = fattest::Mtools("minfo", image, "::");
  for (const char *line : g.minfoLines)
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
}

// Names the cases 1440K, 2880K, 1200K, 720K and 360K, which are unique because the byte sizes
// differ.
INSTANTIATE_TEST_SUITE_P(Sizes, NewFloppy, ::testing::ValuesIn(kSizes),
                         [](const auto &info) { return std::to_string(info.param.bytes / 1024) + "K"; });

TEST(NewFloppy, FreshImageFacts) {
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  EXPECT_EQ(fat.RootOffset, 9728);
  EXPECT_STREQ(fat.VolumeLabel.GetData(), "");
  // The volume label is empty, yet the root shows "NO NAME".
  EXPECT_STREQ(fat.Root->LongName.GetData(), "NO NAME");
  EXPECT_EQ(fat.FatTable->LowestFree, 2);
  uint64_t used = 0, total = 0;
  ASSERT_EQ(fat.GetSpace(used, total), 0);
  // Clusters are one 512-byte sector on this size, so the free bytes are FreeCount * 512.
  EXPECT_EQ(total - used, uint64_t(fat.FatTable->FreeCount) * 512);
  // Type 5 is past the five sizes, and NewImage refuses it with 1.
  EXPECT_EQ(fat.NewImage(5), 1);
}

TEST(NewFloppy, RefusedWithoutATempFolder) {
  // With an empty temp folder NewImage refuses, and the control stays closed.
  SetFloppyTempFolder("");
  OrvekFATControl fat;
  EXPECT_EQ(fat.NewImage(0), 1);
  EXPECT_EQ(fat.IsOpen(), 0);
}

TEST(NewFloppy, BootsToTheNotASystemDiskMessage) {
  testsupport::RequirePeer("qemu-system-i386");
  // A fatal failure inside a helper such as RequirePeer does not end this test by itself, so it is
  // checked here.
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  OrvekFATControl fat;
  ASSERT_EQ(fat.NewImage(0), 0);
  const std::string image = fat.TempImagePath.GetData();
  fat.Close();
  ScratchDir machineFiles;
  testsupport::QemuMachine machine(machineFiles.path(), image, {}, testsupport::BootFrom::Floppy);
  const bool shown = machine.WaitForScreenText("This disk is not a system disk.", 90);
  std::string screen;
  // The rows are joined so a failure prints the whole screen.
  for (const std::string &row : machine.Screen())
    screen += row + "\n";
  EXPECT_TRUE(shown) << screen;
  EXPECT_NE(screen.find("press any key to restart."), std::string::npos) << screen;
}

} // namespace
