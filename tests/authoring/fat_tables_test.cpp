// The pieces under the FAT images: the in-memory table and its allocator,
// 8.3 names and long-name slots, the boot-sector checks, and the bases.
#include <gtest/gtest.h>

#include "authoring/fat_test_helpers.h"
#include "platform/byte_order.h"

namespace {

using testsupport::ScratchDir;

// A FAT12 table of 12 entries (0 and 1 reserved) with the given values from entry 2 on.
OrvekFATMemMgr Table12(std::initializer_list<uint16_t> values) {
  // 18 bytes hold 12 FAT12 entries at 1.5 bytes each; the first three bytes fill the reserved
  // entries 0 and 1.
  uint8_t bytes[18] = {0xF0, 0xFF, 0xFF};
  OrvekFATMemMgr scratch(bytes, 18, 12, 512);
  uint32_t n = 2;
  for (uint16_t v : values)
    scratch.Set(n++, v);
  // The table is built a second time from the finished bytes, so FreeCount and LowestFree are
  // whatever the constructor derives from the final contents.
  return OrvekFATMemMgr(reinterpret_cast<const uint8_t *>(scratch.Table.GetData()), 18, 12, 512);
}

TEST(FatTable, AllocationTakesTheLowestFreeClustersInOrder) {
  // Clusters 2, 4, 5, 6 free; 3 and 7.. taken.
  OrvekFATMemMgr table = Table12({0, 0xFFF, 0, 0, 0, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF});
  // A three-cluster chain takes 2, then skips the taken 3 and goes on to 4 and 5; the following
  // Get calls check the links 2→4→5→end.
  EXPECT_EQ(table.AllocateChain(3), 2);
  EXPECT_EQ(table.Get(2), 4u);
  EXPECT_EQ(table.Get(4), 5u);
  EXPECT_EQ(table.Get(5), 0xFFFu);
  EXPECT_EQ(table.LowestFree, 6);
  // After that only cluster 6 is free, so a two-cluster request fails and must leave both the
  // table and the hint unchanged.
  EXPECT_EQ(table.AllocateChain(2), -1); // only one left: nothing changes
  EXPECT_EQ(table.LowestFree, 6);
  EXPECT_EQ(table.AllocateChain(1), 6);
  // Once the last free cluster is taken, the hint becomes -1 and the free count 0.
  EXPECT_EQ(table.LowestFree, -1);
  EXPECT_EQ(table.FreeCount, 0);
}

TEST(FatTable, FreeingLowersTheHintAndCounts) {
  // Entries 2 to 11 are all taken, with 7 linking to 9, so the chain from 7 is 7→9→end.
  OrvekFATMemMgr table = Table12({0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 9, 0xFFF, 0xFFF, 0xFFF, 0xFFF});
  EXPECT_EQ(table.LowestFree, -1);
  // Freeing that chain releases 7 and 9: FreeCount becomes 2, LowestFree drops to 7 and entry 9
  // reads 0.
  table.FreeChain(7);
  EXPECT_EQ(table.LowestFree, 7);
  EXPECT_EQ(table.FreeCount, 2);
  EXPECT_EQ(table.Get(9), 0u);
}

TEST(FatTable, LoopsEndEveryWalk) {
  OrvekFATMemMgr table = Table12({3, 4, 2, 0, 0, 0, 0, 0, 0, 0});
  table.FreeChain(2); // 2 -> 3 -> 4 -> 2: each freed once
  // The loop 2, 3 and 4 is freed once each; with the seven entries 5 to 11 that were already free,
  // that makes 10.
  EXPECT_EQ(table.FreeCount, 10);
  OrvekFATMemMgr looped = Table12({3, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  // Chain 2→3→2 has no end, and the walk to its tail must still stop; the lowest free cluster here
  // is 4.
  EXPECT_GE(looped.ExtendChain(2, 1), 4); // appends somewhere, and returns
}

TEST(FatTable, Fat12NeighboursKeepTheirNibbles) {
  OrvekFATMemMgr table = Table12({0xABC, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // In FAT12, entries 2 and 3 share a middle byte, so writing 3 must keep the nibble that belongs
  // to entry 2.
  table.Set(3, 0xFFF);
  EXPECT_EQ(table.Get(2), 0xABCu);
  EXPECT_EQ(table.Get(3), 0xFFFu);
}

struct NameCase {
  const char *longName;
  const char *shortName;
  // slots counts the short entry plus the long-name entries, each long-name entry carrying 13
  // UTF-16 units.
  uint32_t slots;
  const char *packed;
};

// Lowercase forces a long-name entry even for a name that fits 8.3; names over eight characters
// get a tail starting at ~0; a 13-character name takes one long-name entry and a 14-character name
// takes two; "+,;=[]" become '_'; a leading space is dropped.
const NameCase kNames[] = {
    {"README.TXT", "README.TXT", 1, "README  TXT"},
    {"readme.txt", "readme.txt", 2, "README  TXT"},
    {"ABCDEFGHI", "ABCDEF~0", 2, "ABCDEF~0   "},
    {"My Document.html", "MYDOCU~0.HTM", 3, "MYDOCU~0HTM"},
    {"abcdefghijklm", "ABCDEF~0", 2, "ABCDEF~0   "},
    {"abcdefghijklmn", "ABCDEF~0", 3, "ABCDEF~0   "},
    {"a+b,c;d=e[f].txt", "A_B_C_~0.TXT", 3, "A_B_C_~0TXT"},
    {" lead.txt", "LEAD~0.TXT", 2, "LEAD~0  TXT"},
};

TEST(FatNames, ShortNamesAndSlots) {
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  for (const NameCase &c : kNames) {
    OrvekFATControl fat;
    ASSERT_EQ(fat.NewImage(0), 0);
    auto *root = static_cast<OrvekFATTreeObject *>(fat.Root);
    OrvekDIObject *folder = nullptr;
    ASSERT_EQ(root->NewFolder(&folder, c.longName), 0) << c.longName;
    auto *node = static_cast<OrvekFATDIObject *>(folder);
    EXPECT_STREQ(node->ShortName.GetData(), c.shortName) << c.longName;
    // A name stored without long-name entries has FirstSlot < 0, so its only slot is LastSlot and
    // the count comes out as 1.
    const uint32_t first = node->FirstSlot >= 0 ? uint32_t(node->FirstSlot) : node->LastSlot;
    EXPECT_EQ(node->LastSlot - first + 1, c.slots) << c.longName;
    _Array<_PACKED_DIRENT> list(4);
    node->BuildDirEntries(list, 1);
    EXPECT_EQ(uint32_t(list.GetCount()), c.slots) << c.longName;
    // The short entry comes last in the list, and its first 11 bytes are the space-padded 8.3
    // name.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(list[list.GetCount() - 1].Bytes), 11), c.packed);
    if (c.slots > 1) { // the long-name entry that ends the name has 0x40 and the checksum
      EXPECT_EQ(list[0].Bytes[13], ShortNameChecksum(list[list.GetCount() - 1].Bytes));
    }
  }
}

// A new, empty 1.44 MB image for each test.
class FreshFloppy : public ::testing::Test {
protected:
  // Each test gets its own scratch temp folder before the image is made, and the image lives in
  // the fixture.
  void SetUp() override {
    SetFloppyTempFolder(scratch.path().c_str());
    ASSERT_EQ(fat.NewImage(0), 0);
  }
  ScratchDir scratch;
  OrvekFATControl fat;
};

TEST_F(FreshFloppy, ThirteenUnitsNeedNoTerminator) {
  OrvekDIObject *folder = nullptr;
  ASSERT_EQ(fat.Root->FolderOperation(1, "abcdefghijklm", &folder), 0);
  _Array<_PACKED_DIRENT> list(4);
  static_cast<OrvekFATDIObject *>(folder)->BuildDirEntries(list, 1);
  ASSERT_EQ(list.GetCount(), 2);
  // 0x41 is sequence number 1 with the 0x40 bit that marks the last long-name entry, so one entry
  // holds the whole name.
  EXPECT_EQ(list[0].Bytes[0], 0x41);
  // Offset 30 holds the 13th unit of the entry; finding 'm' there shows the name fills the entry
  // completely, with no terminator or padding after it.
  EXPECT_EQ(get_le16(list[0].Bytes + 30), uint16_t('m'));
}

TEST_F(FreshFloppy, TailDigitsComeBackAfterARemoval) {
  OrvekDIObject *made[5] = {};
  for (int k = 0; k < 5; ++k)
    ASSERT_EQ(fat.Root->FolderOperation(1, ("readme file " + std::to_string(k) + ".txt").c_str(), &made[k]), 0);
  // The five names share the basis README and get ~0 to ~4 in creation order.
  EXPECT_STREQ(made[3]->ShortName.GetData(), "README~3.TXT");
  ASSERT_EQ(made[3]->Delete(), 0);
  OrvekDIObject *again = nullptr;
  ASSERT_EQ(fat.Root->FolderOperation(1, "readme file again.txt", &again), 0);
  // Removing ~3 frees that digit, and the next name with the same basis takes the lowest tail not
  // in use.
  EXPECT_STREQ(again->ShortName.GetData(), "README~3.TXT");
}

TEST_F(FreshFloppy, NewFolderNamesCount) {
  OrvekDIObject *folder = nullptr;
  for (const char *refused : {"", ".dot", "a/b", "a\\b"})
    EXPECT_EQ(fat.Root->FolderOperation(1, refused, &folder), 1) << refused;
  // Default names count up, and each one takes the lowest suffix that is not yet used among its
  // siblings.
  for (const char *expected : {"New Folder", "New Folder 1", "New Folder 2"}) {
    ASSERT_EQ(fat.Root->FolderOperation(1, nullptr, &folder), 0);
    EXPECT_STREQ(folder->LongName.GetData(), expected);
  }
}

TEST(FatBootSector, Checks) {
  // The array is laid out as a standard BPB: bytes per sector, sectors per cluster, reserved
  // sectors, FAT count, root entries, total sectors, media byte and sectors per FAT.
  uint8_t b[62] = {0xEB, 0x3C, 0x90};
  put_le16(b + 11, 512);
  b[13] = 1;
  put_le16(b + 14, 1);
  b[16] = 2;
  put_le16(b + 17, 224);
  put_le16(b + 19, 2880);
  b[21] = 0xF0;
  put_le16(b + 22, 9);
  EXPECT_TRUE(OrvekFATControl::IsValidBootSector(b));
  b[0] = 0x49;
  // The test accepts 0x49 as well as the 0xEB jump as a first byte, and rejects 0xEA.
  EXPECT_TRUE(OrvekFATControl::IsValidBootSector(b));
  b[0] = 0xEA;
  EXPECT_FALSE(OrvekFATControl::IsValidBootSector(b));
  b[0] = 0xEB;
  // Three sectors per cluster is not a power of two and is refused.
  b[13] = 3;
  EXPECT_FALSE(OrvekFATControl::IsValidBootSector(b));
  b[13] = 1;
  // Each of these media bytes must be refused, while 0xF0 above passes.
  for (const uint8_t media : {uint8_t(0xF1), uint8_t(0xFA), uint8_t(0xF7)}) {
    b[21] = media;
    EXPECT_FALSE(OrvekFATControl::IsValidBootSector(b)) << int(media);
  }
}

TEST(FatBootSector, ClusterCountDecidesTheWidth) {
  // fsck.fat and the other readers: FAT12 below 4085 clusters.
  for (const auto &[clusters, bits] : {std::pair{4084u, 12u}, std::pair{4085u, 16u}, std::pair{4086u, 16u}}) {
    ScratchDir scratch;
    const std::string path = scratch / "width.img";
    // SyntheticVolume adds 34 sectors in front of the data (1 reserved, 2×16 FAT, 1 root), so the
    // cluster count that Open derives should equal the number requested.
    testsupport::WriteWholeFile(path, fattest::SyntheticVolume(clusters));
    OrvekFATControl fat;
    ASSERT_EQ(fat.Open(path.c_str()), 0) << clusters;
    EXPECT_EQ(fat.ClusterCount, clusters);
    EXPECT_EQ(fat.FatBits, bits);
  }
}

TEST(DiskImageBases, GenericAnswers) {
  OrvekDIControl control;
  uint64_t used = 7, total = 9;
  // The base control answers 1 to operations it does not implement.
  EXPECT_EQ(control.NewImage(0), 1);
  EXPECT_EQ(control.SaveAs("x", nullptr, 0), 1);
  EXPECT_EQ(control.Save(nullptr, 0), 1);
  EXPECT_EQ(control.GetSpace(used, total), 1);
  // A failed GetSpace must leave its outputs untouched, so used still holds its sentinel 7.
  EXPECT_EQ(used, 7u);
  EXPECT_EQ(control.Close(), 0);
  EXPECT_EQ(control.Open("/no/such/file"), DI_ERR_OPEN);
  OrvekDIObject root(&control, nullptr, "");
  root.Kind = 1;
  auto *file = new OrvekDIObject(&control, &root, "Long Name.TXT");
  file->Kind = 2;
  file->ShortName.Assign("LONGNA~0.TXT");
  root.Children.Add(file);
  char path[1024];
  root.GetFullPath(path, sizeof path, 0);
  EXPECT_STREQ(path, "\\");
  // A flag of 1 builds the path from short names and 0 from long names; the root alone gives "\".
  file->GetFullPath(path, sizeof path, 1);
  EXPECT_STREQ(path, "\\LONGNA~0.TXT");
  file->GetFullPath(path, sizeof path, 0);
  EXPECT_STREQ(path, "\\Long Name.TXT");
  // Children are matched ignoring case, and a null name matches nothing.
  EXPECT_TRUE(root.HasChild("long name.txt"));
  EXPECT_FALSE(root.HasChild(nullptr));
  EXPECT_EQ(root.FindChild(nullptr), nullptr);
  EXPECT_STREQ(GetDiskImageErrorText(DI_ERR_NOT_FOUND), "Can't found the specified file.");
}

TEST(DiskImageBases, ProgressNeverPassesTheTotal) {
  OrvekDIOuputControl output(nullptr, nullptr, 0);
  output.Total = 1000;
  output.Advance(600);
  // 600 + 600 would reach 1200, and Advance holds Done at the Total of 1000.
  output.Advance(600);
  EXPECT_EQ(output.Done, 1000u);
  EXPECT_EQ(output.Write("x", 0, 0, 1), 1); // no target
}

} // namespace
