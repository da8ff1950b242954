// Loading nodes from on-disc records built in memory: ISO 9660 records and
// directories, Xbox directory entries and UDF file entries, including the
// hostile shapes (short records, cycles, endless depth, records that run out
// of their directory).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/udf_tag.h"
#include "support/image_bytes.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::DotRecords;
using testsupport::IsoRecord;
using testsupport::PutSector;

const uint8_t kDate[6] = {121, 3, 4, 5, 6, 7};

const uint8_t *U(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

class Loaders : public ::testing::Test {
protected:
  // Attaches the bytes as the image and loads the root from a record of the
  // directory at `sector`.
  int LoadRoot(const std::string &bytes, uint32_t sector = 18, uint32_t size = 2048) {
    EXPECT_TRUE(testsupport::AttachImageFile(image, dir / "image.iso", bytes));
    const std::string root = IsoRecord(sector, size, 2, std::string(1, '\0'));
    return image.Root->LoadIsoRecord(U(root), 1);
  }

  testsupport::ScratchDir dir;
  OrvekISOControl image;
};

TEST_F(Loaders, IsoRecordFieldsAndRefusals) {
  std::string bytes;
  PutSector(bytes, 18,
            DotRecords(18, 2048, 18) + IsoRecord(20, 5000, 0, "DATA.BIN;1", kDate) +
                IsoRecord(0, 0, 0, "EMPTY.TXT;1", kDate) + IsoRecord(20, 5000, 1, "ALIAS.BIN;1", kDate));
  PutSector(bytes, 23, std::string(2048, '\0')); // the image holds the files' data
  ASSERT_EQ(LoadRoot(bytes), 0);
  ASSERT_EQ(image.Root->Children.GetCount(), 3);
  OrvekISONodeObject *data = image.Root->FindChild("DATA.BIN");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Size, 5000u);
  EXPECT_EQ(data->StartSector, 20u);
  EXPECT_EQ(data->SectorCount, 3u);
  EXPECT_EQ(data->State, 0u);
  EXPECT_EQ(std::memcmp(data->Date, kDate, 6), 0);
  EXPECT_STREQ(data->TypeName.GetData(), "BIN");
  OrvekISONodeObject *empty = image.Root->FindChild("EMPTY.TXT");
  EXPECT_EQ(empty->Extent, nullptr);
  EXPECT_EQ(empty->SectorCount, 0u);
  OrvekISONodeObject *alias = image.Root->FindChild("ALIAS.BIN");
  EXPECT_EQ(alias->Attributes, 1u);       // the hidden (existence) flag as read
  EXPECT_EQ(alias->Extent, data->Extent); // one extent, two holders

  // The data sectors are counted once, however many records share them.
  const uint32_t loaded = image.UsedSectors;
  image.Root->RemoveChild(alias);
  EXPECT_EQ(image.UsedSectors, loaded); // the other holder keeps the sectors
  image.Root->RemoveChild(data);
  image.Root->RemoveChild(empty);
  EXPECT_EQ(image.UsedSectors, loaded - 3);

  // A record shorter than the fixed part, or whose name runs past it.
  OrvekISONodeFile file(&image, image.Root, nullptr);
  std::string shortRecord = IsoRecord(20, 5000, 0, "X");
  shortRecord[0] = 33;
  EXPECT_EQ(file.LoadIsoRecord(U(shortRecord), 0), ISO_ERR_BAD_FILE_ENTRY);
  EXPECT_EQ(file.Extent, nullptr);
  std::string longName = IsoRecord(20, 5000, 0, "NAME");
  longName[32] = 100;
  EXPECT_EQ(file.LoadIsoRecord(U(longName), 0), ISO_ERR_BAD_FILE_ENTRY);
  EXPECT_EQ(image.UsedSectors, loaded - 3);
}

TEST_F(Loaders, LongPrimaryNamesRaiseTheIsoLevelButJolietNamesDoNot) {
  std::string bytes;
  PutSector(bytes, 18, DotRecords(18, 2048, 18) + IsoRecord(0, 0, 0, std::string(20, 'A')));
  ASSERT_EQ(LoadRoot(bytes), 0);
  EXPECT_EQ(image.IsoLevel, 1);
  OrvekISONodeFile file(&image, image.Root, nullptr);
  ASSERT_EQ(file.LoadIsoRecord(U(IsoRecord(0, 0, 0, std::string(40, 'B'))), 0), 0);
  EXPECT_EQ(image.IsoLevel, 2);
  image.IsoLevel = 0;
  image.JolietPresent = 1;
  ASSERT_EQ(file.LoadIsoRecord(U(IsoRecord(0, 0, 0, std::string(80, '\0'))), 0), 0);
  EXPECT_EQ(image.IsoLevel, 0);
}

// Children read from an image get their 8.3 names on the first look at
// their folder's names, not while loading; they must be the names attaching
// them in the same order gives, and what is done to a child before that
// look must count as done to a named child.
TEST_F(Loaders, LoadedChildrenGetTheEightThreeNamesOfAttaching) {
  std::string records = DotRecords(18, 2048, 18);
  for (int i = 0; i < 4; ++i)
    records += IsoRecord(0, 0, 0, "LONGNAME" + std::to_string(i) + ".TXT;1");
  records += IsoRecord(0, 0, 0, "SHORT.TXT;1");
  std::string bytes;
  PutSector(bytes, 18, records);
  ASSERT_EQ(LoadRoot(bytes), 0);
  image.IsoLevel = 0;
  ASSERT_EQ(image.Root->Children.GetCount(), 5);

  // Removed before any name was made: its digit is free again afterwards.
  ASSERT_EQ(image.Root->RemoveChild(image.Root->Children[1]), 0);
  std::vector<std::string> names;
  for (OrvekISONodeObject *child : image.Root->Children)
    names.push_back(GetIsoLevelName(child).GetData());
  EXPECT_EQ(names, (std::vector<std::string>{"LONGNA~0.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "SHORT.TXT"}));
  _FIND_DATA record;
  record.FileName = "LONGNAME9.TXT";
  OrvekISONodeFile *added = nullptr;
  ASSERT_EQ(image.Root->AddVirtualFile(&record, &added), 0);
  EXPECT_STREQ(added->ShortName.GetData(), "LONGNA~1.TXT");

  // A rename as the first look: the other children keep their order's names.
  std::string again;
  PutSector(again, 18, records);
  ASSERT_EQ(LoadRoot(again), 0);
  ASSERT_EQ(image.Root->Children[3]->Rename("RENAMED LONG NAME.TXT"), 0);
  EXPECT_STREQ(image.Root->Children[3]->ShortName.GetData(), "RENAME~0.TXT");
  EXPECT_STREQ(image.Root->Children[0]->ShortName.GetData(), "LONGNA~0.TXT");
  EXPECT_STREQ(image.Root->Children[2]->ShortName.GetData(), "LONGNA~2.TXT");
}

// Looking up one name of a folder just read (the window checks for the
// Video CD and DVD-Video folders in a root of maybe a hundred thousand
// entries) must not make every child's 8.3 name; it finds what the index
// finds: the first child of that name in attach order, whatever the case.
TEST_F(Loaders, FindingOneNameLeavesTheEightThreeNamesUnmade) {
  std::string records = DotRecords(18, 2048, 18);
  for (int i = 0; i < 3; ++i)
    records += IsoRecord(0, 0, 0, "LONGNAME" + std::to_string(i) + ".TXT;1");
  // One name twice, in two cases (one identifier twice would be damage).
  records += IsoRecord(0, 0, 0, "TWICE.TXT;1") + IsoRecord(0, 0, 0, "twice.txt;1");
  std::string bytes;
  PutSector(bytes, 18, records);
  ASSERT_EQ(LoadRoot(bytes), 0);
  image.IsoLevel = 0;
  ASSERT_EQ(image.Root->Children.GetCount(), 5);
  const auto unnamed = [&] {
    int count = 0;
    for (OrvekISONodeObject *child : image.Root->Children)
      count += child->ShortName.GetData()[0] == '\0';
    return count;
  };

  EXPECT_EQ(image.Root->FindChild("longname1.txt"), image.Root->Children[1]);
  EXPECT_EQ(image.Root->FindChild("twice.TXT"), image.Root->Children[3]);
  EXPECT_EQ(image.Root->FindChild("LONGNAME"), nullptr);
  EXPECT_FALSE(image.Root->ChildExists("MISSING.TXT"));
  EXPECT_EQ(unnamed(), 5);

  // Once the names are made, the index gives the same answers.
  image.Root->NameChildren();
  EXPECT_EQ(unnamed(), 0);
  EXPECT_STREQ(image.Root->Children[1]->ShortName.GetData(), "LONGNA~1.TXT");
  EXPECT_EQ(image.Root->FindChild("longname1.txt"), image.Root->Children[1]);
  EXPECT_EQ(image.Root->FindChild("twice.TXT"), image.Root->Children[3]);
  EXPECT_EQ(image.Root->FindChild("LONGNAME"), nullptr);
}

TEST_F(Loaders, DirectoriesThatLoopOrShareAreRefusedAndDepthIsBounded) {
  std::string bytes;
  // 18: the root, holding "SELF" (18 again), "UP" (19, whose ".." is fine)
  // and "CHAIN" (20). 19 holds "BACK" pointing at the root. From 20 on every
  // directory holds the next one, 300 deep.
  PutSector(bytes, 18,
            DotRecords(18, 2048, 18) + IsoRecord(18, 2048, 2, "SELF") + IsoRecord(19, 2048, 2, "UP") +
                IsoRecord(20, 2048, 2, "CHAIN"));
  PutSector(bytes, 19, DotRecords(19, 2048, 18) + IsoRecord(18, 2048, 2, "BACK"));
  for (uint32_t s = 20; s < 320; ++s)
    PutSector(bytes, s, DotRecords(s, 2048, s - 1) + IsoRecord(s + 1, 2048, 2, "NEXT"));
  PutSector(bytes, 320, DotRecords(320, 2048, 319));
  ASSERT_EQ(LoadRoot(bytes), 0);
  EXPECT_EQ(image.Root->FindChild("SELF"), nullptr);
  auto *up = static_cast<OrvekISONodeTree *>(image.Root->FindChild("UP"));
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->Children.GetCount(), 0);
  int depth = 0;
  for (auto *at = static_cast<OrvekISONodeTree *>(image.Root->FindChild("CHAIN")); at;
       at = static_cast<OrvekISONodeTree *>(at->FindChild("NEXT")))
    ++depth;
  EXPECT_EQ(depth, OrvekISONodeTree::kMaxDepth);
}

// Directories never share sectors. Forty directories that each start one
// sector further into the same 60-sector run of records would otherwise
// read the run forty times over; only the first is loaded.
TEST_F(Loaders, ADirectoryInsideAnotherOnesSectorsIsRefused) {
  constexpr uint32_t kRun = 20, kRunSectors = 60, kDirectories = 40, kFilesPerSector = 40;
  std::string root = DotRecords(18, 2048, 18);
  for (uint32_t i = 0; i < kDirectories; ++i)
    root += IsoRecord(kRun + i, (kRunSectors - i) * 2048, 2, "D" + std::to_string(i));
  std::string bytes;
  PutSector(bytes, 18, root);
  for (uint32_t s = kRun; s < kRun + kRunSectors; ++s) {
    std::string records = s == kRun ? DotRecords(kRun, kRunSectors * 2048, 18) : std::string();
    for (uint32_t f = 0; f < kFilesPerSector; ++f)
      records += IsoRecord(19, 5, 0, "F" + std::to_string(s) + "_" + std::to_string(f));
    PutSector(bytes, s, records);
  }
  ASSERT_EQ(LoadRoot(bytes), 0);
  ASSERT_EQ(image.Root->Children.GetCount(), 1);
  auto *first = static_cast<OrvekISONodeTree *>(image.Root->FindChild("D0"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Children.GetCount(), int(kRunSectors * kFilesPerSector));
}

TEST_F(Loaders, BrokenDirectories) {
  std::string zeros;
  PutSector(zeros, 18, std::string(2048, '\0'));
  EXPECT_EQ(LoadRoot(zeros), ISO_ERR_BAD_DIRECTORY);
  EXPECT_EQ(image.Root->Children.GetCount(), 0);

  // A record that claims to run past the directory's data ends the walk.
  std::string directory = DotRecords(18, 4096, 18) + IsoRecord(0, 0, 0, "FIRST");
  directory.resize(2048, '\0');
  for (int i = 0; i < 53; ++i)
    directory += IsoRecord(0, 0, 0, "P" + std::to_string(10 + i)); // 36 bytes each
  std::string runaway = IsoRecord(0, 0, 0, "RUNAWAY");
  runaway[0] = char(200);
  directory += runaway;
  std::string cut;
  PutSector(cut, 18, directory);
  ASSERT_EQ(LoadRoot(cut, 18, 4096), 0);
  EXPECT_EQ(image.Root->Children.GetCount(), 54);

  // A directory whose size reaches far beyond the image is not allocated for.
  std::string huge;
  PutSector(huge, 18, DotRecords(18, 2048, 18));
  EXPECT_EQ(LoadRoot(huge, 18, 0xFFFFF000u), ISO_ERR_PAST_IMAGE_END);
}

TEST_F(Loaders, XboxEntriesInTheOrderTheyLie) {
  auto entry = [](uint32_t sector, uint32_t size, uint8_t attributes, const std::string &name, uint16_t left = 0) {
    std::string e(14 + name.size(), '\0');
    uint8_t *p = reinterpret_cast<uint8_t *>(e.data());
    put_le16(p, left);
    put_le32(p + 4, sector);
    put_le32(p + 8, size);
    p[12] = attributes;
    p[13] = uint8_t(name.size());
    std::memcpy(p + 14, name.data(), name.size());
    e.resize((e.size() + 3) & ~size_t(3), char(0xFF));
    return e;
  };
  // A left-subtree offset of 0x00FF starts the entry with a 0xFF byte: still an entry.
  std::string directory = entry(40, 100, 0x02, "hidden.xbe", 0x00FF) + entry(41, 2048, 0x10, "media");
  directory.resize(2048, char(0xFF));
  directory += entry(42, 5, 0, "second-sector.txt");
  directory.resize(4096, char(0xFF));
  std::string bytes;
  PutSector(bytes, 30, directory);
  PutSector(bytes, 41, std::string(2048, char(0xFF)));
  PutSector(bytes, 42, std::string(2048, '\0')); // the image holds the files' data
  ASSERT_TRUE(testsupport::AttachImageFile(image, dir / "xbox.iso", bytes));
  const std::string root = entry(30, 4096, 0x10, std::string(1, '\0'));
  ASSERT_EQ(image.Root->LoadXboxEntry(U(root), 1), 0);
  // 0xFF pads each sector behind its last entry; the walk goes on in the next.
  ASSERT_EQ(image.Root->Children.GetCount(), 3);
  OrvekISONodeObject *xbe = image.Root->Children[0];
  EXPECT_STREQ(xbe->Name.GetData(), "hidden.xbe");
  EXPECT_EQ(xbe->Attributes, uint32_t(NODE_ATTR_HIDDEN));
  EXPECT_EQ(xbe->SectorCount, 1u);
  EXPECT_STREQ(FormatNodeDate(xbe).GetData(), "");
  EXPECT_TRUE(image.Root->Children[1]->IsFolder());
  EXPECT_STREQ(image.Root->Children[2]->Name.GetData(), "second-sector.txt");
}

// A UDF volume on a physical partition that starts at sector 0, so blocks
// and sectors coincide.
class UdfLoaders : public Loaders {
protected:
  static std::string FileEntry(uint32_t block, uint64_t length, uint32_t dataBlock, uint32_t dataLength) {
    std::string fe(2048, '\0');
    uint8_t *p = reinterpret_cast<uint8_t *>(fe.data());
    put_le16(p + 34, 0); // short allocation descriptors
    put_le64(p + 56, length);
    put_le16(p + 84 + 2, 2021);
    p[84 + 4] = 3;
    p[84 + 5] = 4;
    p[84 + 6] = 5;
    p[84 + 7] = 6;
    p[84 + 8] = 7;
    put_le32(p + 172, dataLength ? 8 : 0);
    put_le32(p + 176, dataLength);
    put_le32(p + 180, dataBlock);
    MakeUdfTag(p, block, 261, 0, 176 + (dataLength ? 8 : 0));
    return fe;
  }
  static std::string Fid(uint8_t characteristics, uint32_t icbBlock, const std::string &name) {
    const std::string identifier = name.empty() ? "" : std::string(1, '\x08') + name;
    std::string fid((38 + identifier.size() + 3) & ~size_t(3), '\0');
    uint8_t *p = reinterpret_cast<uint8_t *>(fid.data());
    p[18] = characteristics;
    p[19] = uint8_t(identifier.size());
    put_le32(p + 20, 2048);
    put_le32(p + 24, icbBlock);
    std::memcpy(p + 38, identifier.data(), identifier.size());
    MakeUdfTag(p, 0, 257, 0, uint32_t(fid.size()));
    return fid;
  }

  void SetUp() override {
    const std::string stream = Fid(0x0A, 30, "") + Fid(0, 32, "file.txt") + Fid(0x02, 34, "sub") +
                               Fid(0x04, 32, "gone") + Fid(0x02, 30, "loop");
    PutSector(bytes, 30, FileEntry(30, stream.size(), 31, uint32_t(stream.size())));
    PutSector(bytes, 31, stream);
    content = std::string(3000, 'u');
    PutSector(bytes, 32, FileEntry(32, content.size(), 40, uint32_t(content.size())));
    const std::string subStream = Fid(0x0A, 30, "");
    PutSector(bytes, 34, FileEntry(34, subStream.size(), 35, uint32_t(subStream.size())));
    PutSector(bytes, 35, subStream);
    PutSector(bytes, 40, content);
    PutSector(bytes, 50, std::string(2048, '\0'));
  }

  int LoadUdfRoot() {
    EXPECT_TRUE(testsupport::AttachImageFile(image, dir / "udf.iso", bytes));
    _sPart_Info partition;
    partition.Kind = UDF_PARTITION_PHYSICAL;
    partition.Length = 51;
    image.UdfState.Partitions.push_back(partition);
    uint8_t icb[16] = {};
    put_le32(icb, 2048);
    put_le32(icb + 4, 30);
    return image.Root->LoadUdfEntry(icb, 1);
  }

  std::string bytes;
  std::string content;
};

TEST_F(UdfLoaders, LoadsTheTreeSkipsDeletedEntriesAndRefusesLoops) {
  ASSERT_EQ(LoadUdfRoot(), 0);
  ASSERT_EQ(image.Root->Children.GetCount(), 2);
  auto *file = static_cast<OrvekISONodeFile *>(image.Root->FindChild("file.txt"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size, 3000u);
  EXPECT_EQ(file->StartSector, 40u);
  EXPECT_STREQ(FormatNodeDate(file).GetData(), "2021-03-04 05:06");
  ASSERT_NE(image.Root->FindChild("sub"), nullptr);
  EXPECT_TRUE(image.Root->FindChild("sub")->IsFolder());
  EXPECT_EQ(image.Root->FindChild("loop"), nullptr);
  EXPECT_EQ(image.Root->FindChild("gone"), nullptr);

  std::string read(3000, '\0');
  ASSERT_EQ(file->ReadData(read.data(), 0, 3000), 0);
  EXPECT_EQ(read, content);
  const std::string target = dir / "out";
  ASSERT_TRUE(std::filesystem::create_directories(target));
  ASSERT_EQ(image.Root->ExtractToDisk(target.c_str(), 1, nullptr, 0), 0);
  EXPECT_EQ(testsupport::ReadWholeFile(target + "/file.txt"), content);

  // The file's entry and data are given back when it goes.
  const uint32_t loaded = image.UsedSectors;
  ASSERT_EQ(image.Root->RemoveChild(file), 0);
  EXPECT_EQ(image.UsedSectors, loaded - 2);
}

// Two directory entries whose data is the same block: the second is refused
// rather than read again (a crafted volume could otherwise make every
// directory read one large stream).
TEST_F(UdfLoaders, ADirectoryWhoseDataAnotherHoldsIsRefused) {
  const std::string stream = Fid(0x0A, 30, "") + Fid(0, 32, "file.txt") + Fid(0x02, 36, "twin");
  PutSector(bytes, 30, FileEntry(30, stream.size(), 31, uint32_t(stream.size())));
  PutSector(bytes, 31, stream);
  PutSector(bytes, 36, FileEntry(36, stream.size(), 31, uint32_t(stream.size())));
  ASSERT_EQ(LoadUdfRoot(), 0);
  EXPECT_NE(image.Root->FindChild("file.txt"), nullptr);
  EXPECT_EQ(image.Root->FindChild("twin"), nullptr);
}

// A file entry whose allocation goes on at once in an allocation extent
// descriptor block, and that block holding one descriptor.
std::string ChainedFileEntry(uint32_t block, uint64_t length, uint32_t extentBlock) {
  std::string fe(2048, '\0');
  uint8_t *p = reinterpret_cast<uint8_t *>(fe.data());
  put_le64(p + 56, length);
  put_le32(p + 172, 8);
  put_le32(p + 176, (3u << 30) | 2048);
  put_le32(p + 180, extentBlock);
  MakeUdfTag(p, block, 261, 0, 176 + 8);
  return fe;
}
std::string AllocationExtent(uint32_t block, uint32_t rawLength, uint32_t target) {
  std::string aed(2048, '\0');
  uint8_t *p = reinterpret_cast<uint8_t *>(aed.data());
  put_le32(p + 20, 8);
  put_le32(p + 24, rawLength);
  put_le32(p + 28, target);
  MakeUdfTag(p, block, 258, 0, 24 + 8);
  return aed;
}

// Chains of allocation extent descriptors are walked once: one that comes
// back to itself ends at its first repeat, and a block of descriptors that a
// second file entry names as well is not walked for it again.
TEST_F(UdfLoaders, AllocationChainsAreWalkedOnce) {
  const std::string stream = Fid(0x0A, 30, "") + Fid(0, 32, "file.txt") + Fid(0, 37, "loop.bin") +
                             Fid(0, 44, "first.bin") + Fid(0, 46, "second.bin");
  PutSector(bytes, 30, FileEntry(30, stream.size(), 31, uint32_t(stream.size())));
  PutSector(bytes, 31, stream);
  const std::string loop = ChainedFileEntry(37, 5000, 38);
  PutSector(bytes, 37, loop);
  PutSector(bytes, 38, AllocationExtent(38, (3u << 30) | 2048, 38));
  PutSector(bytes, 44, ChainedFileEntry(44, 3000, 45));
  PutSector(bytes, 45, AllocationExtent(45, 3000, 40));
  PutSector(bytes, 46, ChainedFileEntry(46, 3000, 45));
  ASSERT_EQ(LoadUdfRoot(), 0);
  EXPECT_NE(image.Root->FindChild("file.txt"), nullptr);
  EXPECT_EQ(image.Root->FindChild("loop.bin"), nullptr);
  auto *first = static_cast<OrvekISONodeFile *>(image.Root->FindChild("first.bin"));
  ASSERT_NE(first, nullptr);
  std::string read(3000, '\0');
  ASSERT_EQ(first->ReadData(read.data(), 0, 3000), 0);
  EXPECT_EQ(read, content);
  EXPECT_EQ(image.Root->FindChild("second.bin"), nullptr);

  // Reading the looping file's data stops at the first repeat too.
  int reads = 0;
  const SectorReader counted = [&](uint32_t first, uint32_t count, uint8_t *out) {
    ++reads;
    return image.ReadSectors(first, count, out);
  };
  std::vector<uint8_t> data(5000);
  EXPECT_EQ(
      image.UdfState.ReadUdfFileData(counted, data.data(), data.size(), U(loop), loop.size(), 0, 0, 5000, nullptr),
      ISO_ERR_UDF_BAD_ADDRESS);
  EXPECT_LE(reads, 2);
}

TEST_F(UdfLoaders, AFileEntryWithABadTagIsRefused) {
  bytes[32 * 2048 + 4] ^= 0x55; // the tag checksum of file.txt's entry
  ASSERT_EQ(LoadUdfRoot(), 0);
  EXPECT_EQ(image.Root->FindChild("file.txt"), nullptr);
  EXPECT_NE(image.Root->FindChild("sub"), nullptr);
}

} // namespace
