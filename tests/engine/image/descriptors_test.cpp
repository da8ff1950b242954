// The default primary and Joliet volume descriptors, the image's identifier
// blocks laid over them, and the path tables built from per-depth records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "platform/byte_order.h"
#include "engine/image/path_tables.h"

namespace {

// Both ends are inclusive, so Bytes(d, 0, 6) is seven bytes. This matches byte positions written
// as first and last.
std::string Bytes(const uint8_t *d, size_t from, size_t to) {
  return std::string(reinterpret_cast<const char *>(d) + from, to - from + 1);
}

// Each ASCII character becomes a zero byte followed by the character. This is the big-endian
// two-byte form the Joliet fields are compared against.
std::string Wide(const std::string &ascii) {
  std::string out;
  for (char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

class Descriptors : public ::testing::Test {
protected:
  void SetUp() override {
    // Descriptor dates are expected to come from this fixed time and not from the clock, so the
    // date fields compare exactly.
    setenv("SOURCE_DATE_EPOCH", "1709820309", 1); // 2024-03-07 14:05:09 UTC
    std::memset(image.Label, 0, sizeof image.Label);
    // The label is twenty characters, which fits the 32-byte primary field with room over. The
    // Joliet field holds only 16 two-byte characters.
    std::strcpy(image.Label, "ABCDEFGHIJKLMNOPQRST"); // 20 characters
  }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }

  OrvekISOControl image;
  uint8_t d[2048];
};

TEST_F(Descriptors, DefaultPrimaryDescriptor) {
  // 0xAA fills the buffer first, so every range expected as zero proves the builder wrote it
  // rather than left it.
  std::memset(d, 0xAA, sizeof d);
  image.BuildDefaultPrimaryDescriptor(d);
  EXPECT_EQ(Bytes(d, 0, 6), std::string("\x01"
                                        "CD001\x01",
                                        7));
  EXPECT_EQ(Bytes(d, 8, 39), std::string(32, '\0'));
  EXPECT_EQ(Bytes(d, 40, 71), "ABCDEFGHIJKLMNOPQRST" + std::string(12, '\0'));
  EXPECT_EQ(Bytes(d, 128, 131), std::string("\x00\x08\x08\x00", 4));
  EXPECT_EQ(Bytes(d, 190, 317), "ABCDEFGHIJKLMNOPQRST" + std::string(108, ' '));
  const std::string publisher = Bytes(d, 318, 445);
  // Only the start of the publisher is fixed. The rest must be zero after its text, and bytes
  // 446..573 must hold the same text.
  EXPECT_EQ(publisher.find("OrvekISO"), 0u);
  EXPECT_EQ(publisher.substr(std::strlen(publisher.c_str())), std::string(128 - std::strlen(publisher.c_str()), '\0'));
  EXPECT_EQ(Bytes(d, 446, 573), publisher);
  EXPECT_EQ(Bytes(d, 574, 701), std::string(128, '\0'));
  EXPECT_EQ(Bytes(d, 702, 812), std::string(111, ' '));
  const std::string date = "20240307140509" + std::string(3, '\0');
  EXPECT_EQ(Bytes(d, 813, 829), date);
  EXPECT_EQ(Bytes(d, 830, 846), date);
  EXPECT_EQ(Bytes(d, 847, 880), std::string(34, '\0'));
  EXPECT_EQ(d[881], 1);
  // Volume space, set size, sequence, path tables and root record are the writers'.
  EXPECT_EQ(Bytes(d, 72, 127), std::string(56, '\0'));
  EXPECT_EQ(Bytes(d, 132, 189), std::string(58, '\0'));
  EXPECT_EQ(Bytes(d, 882, 2047), std::string(2048 - 882, '\0'));
}

TEST_F(Descriptors, DefaultJolietDescriptor) {
  std::memset(d, 0xAA, sizeof d);
  image.BuildDefaultJolietDescriptor(d);
  EXPECT_EQ(Bytes(d, 0, 6), std::string("\x02"
                                        "CD001\x01",
                                        7));
  // Only the first 16 characters of the label fit in 32 bytes at two bytes each.
  EXPECT_EQ(Bytes(d, 40, 71), Wide("ABCDEFGHIJKLMNOP"));
  // "%/E" is the Joliet escape sequence, zero-padded to 32 bytes.
  EXPECT_EQ(Bytes(d, 88, 119), "%/E" + std::string(29, '\0'));
  EXPECT_EQ(Bytes(d, 128, 131), std::string("\x00\x08\x08\x00", 4));
  std::string volumeSet = Wide(std::string(64, ' '));
  // The volume set field is 64 wide spaces, with the first 32 bytes replaced by the truncated
  // label.
  volumeSet.replace(0, 32, Wide("ABCDEFGHIJKLMNOP"));
  EXPECT_EQ(Bytes(d, 190, 317), volumeSet);
  const std::string publisher = Bytes(d, 318, 445);
  EXPECT_EQ(publisher.find(Wide("OrvekISO")), 0u);
  EXPECT_EQ(Bytes(d, 446, 573), publisher);
  EXPECT_EQ(Bytes(d, 574, 812), std::string(239, '\0'));
  EXPECT_EQ(Bytes(d, 813, 829), "20240307140509" + std::string(3, '\0'));
  EXPECT_EQ(d[881], 1);
}

TEST_F(Descriptors, IdentifierBlocksAreLaidOverTheDefaults) {
  image.BuildDefaultPrimaryDescriptor(d);
  // The block is first filled from the default descriptor, so every field not overwritten below
  // keeps its default.
  CopyIdentifiersFromDescriptor(d, image.Identifiers[0]);
  std::memset(image.Identifiers[0].PublisherId, ' ', 128);
  std::memcpy(image.Identifiers[0].PublisherId, "PUBLISHER", 9);
  std::memcpy(image.Identifiers[0].VolumeId, "IGNORED", 7);
  // The publisher comes from the block, space-padded as set. VolumeId in the block is not used;
  // the label fills bytes 40..59 instead.
  image.BuildPrimaryDescriptor(d);
  EXPECT_EQ(Bytes(d, 318, 445), "PUBLISHER" + std::string(119, ' '));
  EXPECT_EQ(Bytes(d, 40, 59), "ABCDEFGHIJKLMNOPQRST"); // the label, not the block
  EXPECT_EQ(Bytes(d, 702, 738), std::string(37, ' '));
}

class PathTables : public ::testing::Test {
protected:
  // A directory record at depth `depth` whose parent has `parent` in its level.
  void Add(size_t depth, const std::string &name, uint32_t sector, uint16_t parent) {
    // The outer array grows one empty level at a time, so any depth can be added without filling
    // the levels in between.
    while (levels.GetCount() <= int(depth))
      levels.Add(_Array<_RAW_PATH_ISO *>());
    // levels holds raw pointers only, and owned keeps each record alive until the fixture is
    // destroyed.
    owned.push_back(std::make_unique<_RAW_PATH_ISO>());
    FillRawPathRecord(*owned.back(), sector, parent, reinterpret_cast<const uint8_t *>(name.data()),
                      uint8_t(name.size()));
    levels[int(depth)].Add(owned.back().get());
  }
  std::string Table(int type) {
    _bufferPtr<char> buffer;
    uint32_t size = 0;
    // The table is built in a buffer of whole 2048-byte sectors. size is the exact byte count, and
    // only that much is returned.
    EXPECT_EQ(image.BuildPathTable(levels, buffer, size, type), 0);
    EXPECT_EQ(buffer.GetSize() % 2048, 0);
    EXPECT_GE(uint32_t(buffer.GetSize()), size);
    return std::string(buffer.GetData(), size);
  }

  OrvekISOControl image;
  _Array<_Array<_RAW_PATH_ISO *>> levels{128};
  std::vector<std::unique_ptr<_RAW_PATH_ISO>> owned;
};

TEST_F(PathTables, RootOnlyIsOneTenByteRecord) {
  Add(0, std::string(1, '\0'), 20, 1);
  // Type 0 and type 1 give the same ten bytes, with sector 20 and parent 1 in opposite byte
  // orders. Later checks read type 1 with big-endian getters.
  EXPECT_EQ(Table(0), std::string("\x01\x00\x14\x00\x00\x00\x01\x00\x00\x00", 10));
  EXPECT_EQ(Table(1), std::string("\x01\x00\x00\x00\x00\x14\x00\x01\x00\x00", 10));
}

TEST_F(PathTables, ParentsAreNumberedLevelByLevelAndNamesPadded) {
  Add(0, std::string(1, '\0'), 20, 1);
  Add(1, "AB", 21, 0);
  Add(1, "ABC", 22, 0);
  // The parent argument is the index within the level above: 0 is AB and 1 is ABC. The built table
  // turns these into directory numbers counted from the root as 1.
  Add(2, "C", 23, 0); // below AB
  Add(2, "D", 24, 1); // below ABC
  const std::string l = Table(0);
  // Each record is 8 bytes plus its name padded to even: root 10, AB 10, ABC 12, C 10, D 10. So AB
  // starts at offset 10, ABC at 20 with its name at 28, C at 32 and D at 42.
  ASSERT_EQ(l.size(), 10u + 10 + 12 + 10 + 10);
  const uint8_t *p = reinterpret_cast<const uint8_t *>(l.data());
  EXPECT_EQ(get_le16(p + 10 + 6), 1);                        // AB below the root
  EXPECT_EQ(std::string(l, 28, 4), std::string("ABC\0", 4)); // odd length padded
  EXPECT_EQ(get_le16(p + 32 + 6), 2);                        // C below AB, directory 2
  EXPECT_EQ(get_le16(p + 42 + 6), 3);                        // D below ABC, directory 3
  const std::string m = Table(1);
  const uint8_t *q = reinterpret_cast<const uint8_t *>(m.data());
  EXPECT_EQ(get_be32(q + 42 + 2), 24u);
  EXPECT_EQ(get_be16(q + 42 + 6), 3);
}

TEST_F(PathTables, LargeTablesTakeWholeSectorsAndKeepTheirExactSize) {
  Add(0, std::string(1, '\0'), 20, 1);
  for (int i = 0; i < 300; ++i)
    Add(1, "DIR" + std::to_string(10000 + i), 30 + i, 0);
  _bufferPtr<char> buffer;
  uint32_t size = 0;
  ASSERT_EQ(image.BuildPathTable(levels, buffer, size, 0), 0);
  // Each name, from DIR10000 up, is eight characters, so each record is 16 bytes. 10 + 4800 = 4810
  // bytes needs three sectors, 6144, yet size stays 4810.
  EXPECT_EQ(size, 10u + 300 * 16);
  EXPECT_EQ(buffer.GetSize(), 3 * 2048);
}

TEST_F(PathTables, MoreFoldersThanSixteenBitsCanNumberAreRefused) {
  Add(0, std::string(1, '\0'), 20, 1);
  // With the root this makes 65536 directories, one more than a 16-bit directory number can reach.
  for (int i = 0; i < 65535; ++i)
    Add(1, "D", 30, 0);
  _bufferPtr<char> buffer;
  uint32_t size = 0;
  // The build returns ISO_ERR_FAILED and sets LastErrorText instead of writing wrapped parent
  // numbers.
  EXPECT_EQ(image.BuildPathTable(levels, buffer, size, 0), ISO_ERR_FAILED);
  EXPECT_FALSE(image.LastErrorText.empty());
}

} // namespace
