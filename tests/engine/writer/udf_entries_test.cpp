// The UDF node writers over a target that keeps the sectors in memory: the
// directory streams and file entries they leave, read back as a UDF reader
// reads them (tags checked at their places, parent entries, link counts,
// unique ids), and what a failure deep in the tree reports.
#include "engine/writer/udf_entries.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/udf_volume.h"
#include "engine/writer/udf_descriptors.h"
#include "support/memory_target.h"
#include "platform/sector_geometry.h"

namespace {

struct Entry {
  uint32_t block = 0; // of the file entry
  uint8_t type = 0;
  uint16_t links = 0;
  uint64_t length = 0;
  uint64_t uniqueId = 0;
  uint32_t dataBlock = 0;                   // first allocation descriptor
  uint32_t parentBlock = 0;                 // ICB of a folder's parent entry
  std::map<std::string, uint32_t> children; // name -> file entry block
};

class UdfEntries : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(image.NewImage(), 0);
    control.Callback = [](void *, uintptr_t user, int code, uintptr_t, uintptr_t node) {
      if (code == SAVE_ERROR)
        reinterpret_cast<UdfEntries *>(user)->errors.push_back(reinterpret_cast<OrvekISONodeObject *>(node));
      return 0;
    };
    control.User = uintptr_t(this);
  }

  OrvekISONodeTree *Folder(OrvekISONodeTree *parent, const char *name) {
    OrvekISONodeTree *folder = nullptr;
    EXPECT_EQ(parent->NewFolder(&folder, name), 0);
    return folder;
  }
  OrvekISONodeFile *File(OrvekISONodeTree *parent, const std::string &name, uint32_t size) {
    _FIND_DATA record;
    record.FileName = name;
    record.FileSizeLow = size;
    OrvekISONodeFile *file = nullptr;
    EXPECT_EQ(parent->AddVirtualFile(&record, &file), 0);
    return file;
  }

  // Reads the file entry at block and, for a folder, its stream.
  Entry Read(uint32_t block) {
    Entry entry;
    entry.block = block;
    const std::vector<uint8_t> sector = target.Read(block + 16, 1);
    UdfVolume volume;
    EXPECT_EQ(volume.CheckUdfTag(sector.data(), kSectorBytes, block, 261, 0, kSectorBytes - 16), 0) << block;
    entry.type = sector[27];
    entry.links = get_le16(sector.data() + 48);
    entry.length = get_le64(sector.data() + 56);
    entry.uniqueId = get_le64(sector.data() + 160);
    entry.dataBlock = get_le32(sector.data() + 180);
    if (entry.type != UDF_FILE_TYPE_DIRECTORY)
      return entry;
    const uint32_t sectors = uint32_t((entry.length + kSectorBytes - 1) / kSectorBytes);
    const std::vector<uint8_t> stream = target.Read(entry.dataBlock + 16, sectors);
    for (uint32_t at = 0; at < entry.length;) {
      const uint8_t *fid = stream.data() + at;
      const uint32_t length = UdfFileIdentifierLength(fid);
      EXPECT_EQ(volume.CheckUdfTag(fid, length, entry.dataBlock + at / kSectorBytes, 257, 0, 1024), 0) << at;
      const uint32_t icb = get_le32(fid + 24);
      if (fid[18] & UDF_FID_PARENT) {
        EXPECT_EQ(at, 0u);
        entry.parentBlock = icb;
      } else {
        std::string name;
        for (uint32_t k = 39; k + 1 < 38u + fid[19]; k += 2)
          name += char(fid[k + 1]);
        entry.children[name] = icb;
      }
      at += length;
    }
    return entry;
  }

  OrvekISOControl image;
  OrvekOuputControl control{&image, nullptr, 0};
  testsupport::MemoryTarget target{control};
  std::vector<OrvekISONodeObject *> errors;
};

TEST_F(UdfEntries, TreeReadsBackWithParentsLinksAndIds) {
  OrvekISONodeTree *a = Folder(image.Root, "a");
  Folder(a, "empty");
  File(a, "data.bin", 5000);
  File(image.Root, "zero.txt", 0);
  // Enough children that identifiers run over sector ends.
  OrvekISONodeTree *many = Folder(image.Root, "many");
  for (int i = 0; i < 60; ++i)
    File(many, "a rather long file name number " + std::to_string(i), 10);

  uint8_t rootIcb[16] = {};
  ASSERT_EQ(WriteUdfFolder(image.Root, target, rootIcb, nullptr), 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(control.UdfDirectoryCount, 4u);
  EXPECT_EQ(control.UdfFileCount, 62u);
  EXPECT_EQ(control.UdfUniqueId, 16u + 66u);
  EXPECT_EQ(get_le32(rootIcb), kSectorBytes);

  const Entry root = Read(get_le32(rootIcb + 4));
  EXPECT_EQ(root.parentBlock, root.block); // the root is its own parent
  EXPECT_EQ(root.links, 3);                // itself and two child folders
  EXPECT_EQ(root.uniqueId, 16u + 65u);     // written last
  ASSERT_EQ(root.children.size(), 3u);

  const Entry aEntry = Read(root.children.at("a"));
  EXPECT_EQ(aEntry.parentBlock, root.block);
  EXPECT_EQ(aEntry.links, 2);
  const Entry empty = Read(aEntry.children.at("empty"));
  EXPECT_EQ(empty.length, 40u);
  EXPECT_EQ(empty.links, 1);
  EXPECT_EQ(empty.parentBlock, aEntry.block);
  EXPECT_LT(empty.uniqueId, aEntry.uniqueId);
  const Entry data = Read(aEntry.children.at("data.bin"));
  EXPECT_EQ(data.type, UDF_FILE_TYPE_FILE);
  EXPECT_EQ(data.length, 5000u);
  EXPECT_LT(data.uniqueId, aEntry.uniqueId);

  // An empty file has a sector of its own and a descriptor of length 0.
  const Entry zero = Read(root.children.at("zero.txt"));
  EXPECT_EQ(zero.length, 0u);
  EXPECT_GE(zero.dataBlock, 100u - 16);

  const Entry manyEntry = Read(root.children.at("many"));
  EXPECT_GT(manyEntry.length, kSectorBytes);
  EXPECT_EQ(manyEntry.children.size(), 60u);
  EXPECT_EQ(manyEntry.parentBlock, root.block);
}

TEST_F(UdfEntries, FailureReportsTheNodeAndEachAncestorOnce) {
  OrvekISONodeTree *a = Folder(image.Root, "a");
  OrvekISONodeTree *b = Folder(a, "b");
  OrvekISONodeTree *c = Folder(b, "c");
  File(c, "f", 1);
  // The file's entry is stored first, then c's stream, which fails.
  int stores = 0;
  target.FailStore = [&stores](uint32_t) { return ++stores == 2; };
  uint8_t rootIcb[16] = {};
  EXPECT_EQ(WriteUdfFolder(image.Root, target, rootIcb, nullptr), 1);
  const std::vector<OrvekISONodeObject *> expected = {c, b, a, image.Root};
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(control.UdfDirectoryCount, 0u);
}

TEST_F(UdfEntries, LongNamesAreCutToWhatTheLengthByteHolds) {
  const std::string name(190, 'x');
  File(image.Root, name, 1);
  uint8_t rootIcb[16] = {};
  ASSERT_EQ(WriteUdfFolder(image.Root, target, rootIcb, nullptr), 0);
  const Entry root = Read(get_le32(rootIcb + 4));
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children.begin()->first, std::string(127, 'x'));
}

} // namespace
