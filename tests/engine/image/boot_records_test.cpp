// El Torito records as this system writes them (read back by the engine's
// own catalog reader), the boot information table patch, and setting,
// removing and exporting a boot file with the used-sector count kept right.
#include "engine/image/boot_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/boot_catalog_reader.h"
#include "platform/byte_order.h"
#include "support/memory_sectors.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace {

// FillValidationEntry must leave the sixteen little-endian words of the entry summing to zero
// modulo 65536, which the loop checks with 16-bit wraparound. Besides the checksum, the test
// checks the header byte 1, the 20-character ID string in bytes 4 to 23 with a zero byte after it
// at 24, and the 0x55 0xAA key bytes that close the entry.
TEST(BootEntries, ValidationEntryChecksumsToZero) {
  uint8_t entry[32] = {};
  OrvekISOControl::FillValidationEntry(entry);
  uint16_t sum = 0;
  for (int i = 0; i < 32; i += 2)
    sum = uint16_t(sum + get_le16(entry + i));
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(entry[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(entry + 4), 20), "OrvekISO Boot Record");
  EXPECT_EQ(entry[24], 0);
  EXPECT_EQ(entry[30], 0x55);
  EXPECT_EQ(entry[31], 0xAA);
}

// A descriptor and catalog written here read back through the reader.
TEST(BootEntries, CatalogReadsBack) {
  // The 40-sector image holds the boot record descriptor at sector 17, the catalog at sector 30
  // and the boot image at sector 31. The descriptor points at the catalog, so the reader can find
  // the boot image by following both.
  std::vector<uint8_t> image(40 * kSectorBytes, 0);
  BuildBootRecordDescriptor(image.data() + 17 * kSectorBytes, 30);
  uint8_t *catalog = image.data() + 30 * kSectorBytes;
  OrvekISOControl::FillValidationEntry(catalog);
  // The checks below tie FillDefaultEntry's arguments to the bytes it writes: 0x88 for a bootable
  // entry at byte 32, the load segment 0x7C0 at byte 34 and the system type 6 at byte 36. The load
  // sector 31 and the count of 5 come back through the reader.
  OrvekISOControl::FillDefaultEntry(catalog + 32, 0, 31, 0x7C0, 5, 6);
  EXPECT_EQ(catalog[32], 0x88);
  EXPECT_EQ(get_le16(catalog + 34), 0x7C0);
  EXPECT_EQ(catalog[36], 6);
  BootCatalogInfo info;
  // ReadBootCatalogFrom reads the in-memory sectors, returns 0 on success and fills info from the
  // descriptor found at sector 17.
  ASSERT_EQ(ReadBootCatalogFrom(testsupport::MemorySectors(image), info), 0);
  EXPECT_EQ(info.CatalogSector, 30u);
  EXPECT_EQ(info.DefaultSector, 31u);
  EXPECT_EQ(info.DefaultSize, 2560u); // five 512-byte sectors
}

// Each case builds a first sector whose first four bytes are jump and whose bytes 8 and 16 hold
// primary and length. patched is whether PatchBootInfoTable should accept the table for a boot
// image of imageSectors sectors.
struct TableCase {
  const char *name;
  uint8_t jump[4];
  uint32_t primary;      // byte 8
  uint32_t length;       // byte 16
  uint32_t imageSectors; // of the boot image being written
  bool patched;
};

class BootInfoTable : public ::testing::TestWithParam<TableCase> {};

// Every byte starts as 0x5A and the old file location 1234 sits at byte 12. After the call, only
// bytes 12 to 15 may differ, and they hold the new location 77 only when the patch is accepted.
TEST_P(BootInfoTable, OnlyTheFileLocationChanges) {
  const TableCase &c = GetParam();
  std::vector<uint8_t> first(kSectorBytes, 0x5A);
  std::copy(c.jump, c.jump + 4, first.begin());
  put_le32(first.data() + 8, c.primary);
  put_le32(first.data() + 12, 1234);
  put_le32(first.data() + 16, c.length);
  const std::vector<uint8_t> before = first;
  EXPECT_EQ(PatchBootInfoTable(first.data(), 77, c.imageSectors), c.patched);
  EXPECT_EQ(get_le32(first.data() + 12), c.patched ? 77u : 1234u);
  for (uint32_t i = 0; i < kSectorBytes; ++i) {
    if (i < 12 || i >= 16) {
      ASSERT_EQ(first[i], before[i]) << i;
    }
  }
}

// A length of 30000 bytes rounds up to 15 sectors and 38912 is exactly 19, so both agree with
// imageSectors and are patched. The same 38912 against 1 sector is refused. The jump EB 3C 90 is
// refused even though its length agrees.
INSTANTIATE_TEST_SUITE_P(Loaders, BootInfoTable,
                         ::testing::Values(TableCase{"OldJump", {0xFA, 0xEA, 0x40, 0x7C}, 0, 30000, 15, true},
                                           TableCase{"TableFields", {0xFA, 0xEA, 0x6C, 0x7C}, 16, 38912, 19, true},
                                           TableCase{"LengthDisagrees", {0xFA, 0xEA, 0x6C, 0x7C}, 16, 38912, 1, false},
                                           TableCase{"NoTable", {0xEB, 0x3C, 0x90, 0x00}, 0, 38912, 19, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A 3000-byte file takes 2 sectors of 2048 bytes, and a 1474560-byte file takes exactly 720.
class BootFile : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(image.NewImage(), 0);
    small = dir / "small.bin";
    large = dir / "large.img";
    testsupport::WriteWholeFile(small, std::string(3000, 's'));
    testsupport::WriteWholeFile(large, std::string(1474560, 'f'));
  }
  testsupport::ScratchDir dir;
  OrvekISOControl image;
  std::string small, large;
};

// Setting the small file adds its 2 data sectors plus the catalog and descriptor. Replacing it
// with the large file swaps 2 data sectors for 720 while the catalog and descriptor stay counted
// once. Removing the boot image returns the count to its starting value.
TEST_F(BootFile, SetReplaceAndRemoveKeepTheUsedCount) {
  const uint32_t start = image.UsedSectors;
  EXPECT_FALSE(image.HasBootImage());
  ASSERT_EQ(image.SetBootImage(small.c_str(), 0, 0, 4), 0);
  EXPECT_TRUE(image.HasBootImage());
  EXPECT_EQ(image.Modified, 1);
  EXPECT_EQ(image.UsedSectors, start + 2 + 2); // two sectors of data, catalog and descriptor
  EXPECT_EQ(image.BootMediaType, 0u);
  EXPECT_EQ(image.BootSectorCount, 4u);
  ASSERT_EQ(image.SetBootImage(large.c_str(), 2, 0, 1), 0);
  EXPECT_EQ(image.UsedSectors, start + 720 + 2);
  image.RemoveBootImage();
  EXPECT_FALSE(image.HasBootImage());
  EXPECT_EQ(image.UsedSectors, start);
}

// A missing path and a folder both fail with ISO_ERR_LOAD_FILE and leave no boot image. Exporting
// while no boot image is set fails with ISO_ERR_NO_BOOT.
TEST_F(BootFile, RefusalsChangeNothing) {
  EXPECT_EQ(image.SetBootImage((dir / "missing.bin").c_str(), 0, 0, 4), ISO_ERR_LOAD_FILE);
  EXPECT_EQ(image.SetBootImage(dir.path().c_str(), 0, 0, 4), ISO_ERR_LOAD_FILE);
  EXPECT_FALSE(image.HasBootImage());
  EXPECT_EQ(image.ExportBootImage((dir / "out.bif").c_str(), 0), ISO_ERR_NO_BOOT);
}

// The export gives back exactly the 3000 bytes that were loaded, with no padding to a whole
// sector. A path whose folder does not exist yields ISO_ERR_CREATE_FILE.
TEST_F(BootFile, ExportCopiesTheBootFileAndReportsFailures) {
  ASSERT_EQ(image.SetBootImage(small.c_str(), 0, 0, 4), 0);
  const std::string bif = dir / "boot.bif";
  ASSERT_EQ(image.ExportBootImage(bif.c_str(), 0), 0);
  EXPECT_EQ(testsupport::ReadWholeFile(bif), std::string(3000, 's'));
  EXPECT_EQ(image.ExportBootImage((dir / "no/such/folder.bif").c_str(), 0), ISO_ERR_CREATE_FILE);
}

} // namespace
