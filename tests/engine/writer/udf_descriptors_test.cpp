/*
 * Tests the UDF descriptor builders by filling sectors in memory and checking them two ways: raw
 * little-endian fields at fixed offsets, and the engine's own reader. ExpectTag runs
 * UdfVolume::CheckUdfTag on a built descriptor, so every test fails if a tag's identifier,
 * location or checksum is off. The file-entry cases check how a file length is split into
 * allocation descriptors. The identifier tests cover name conversion and padding. The block test
 * lays out a whole volume at chosen sectors and reads it back with ReadVolume.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "engine/image/udf_volume.h"
#include "engine/writer/udf_descriptors.h"
#include "support/memory_sectors.h"
#include "platform/sector_geometry.h"

namespace {

// The tag of a descriptor checks out at location with the expected identifier.
void ExpectTag(const uint8_t *descriptor, uint32_t location, int identifier) {
  UdfVolume volume;
  EXPECT_EQ(volume.CheckUdfTag(descriptor, kSectorBytes, location, identifier, 0, kSectorBytes - 16), 0)
      << "identifier " << identifier << " at " << location;
}

// One case: a file length and how many 16-byte allocation descriptors its entry must carry.
struct AdCase {
  uint64_t length;
  uint32_t descriptors;
};

class FileEntryExtents : public ::testing::TestWithParam<AdCase> {};

TEST_P(FileEntryExtents, EachExtentBelowOneGibibyteAndContiguous) {
  const AdCase c = GetParam();
  UdfEntryFacts facts;
  facts.Length = c.length;
  facts.FirstBlock = 100;
  std::vector<uint8_t> sector(kSectorBytes, 0);
  // The entry is built as if stored at block 7, and its tag must name that location.
  const uint32_t length = FillUdfFileEntry(sector.data(), facts, 7);
  ExpectTag(sector.data(), 7, 261);
  // Offset 172 holds the byte length of the descriptor area, which starts at 176; the returned
  // entry length covers both.
  EXPECT_EQ(get_le32(sector.data() + 172), 16 * c.descriptors);
  EXPECT_EQ(length, 176 + 16 * c.descriptors);
  EXPECT_EQ(get_le64(sector.data() + 56), c.length);
  // Recorded blocks round up, so length 1 takes one block and length 0 takes none.
  EXPECT_EQ(get_le64(sector.data() + 64), (c.length + kSectorBytes - 1) / kSectorBytes);
  uint64_t total = 0;
  uint32_t block = 100;
  for (uint32_t i = 0; i < c.descriptors; ++i) {
    const uint8_t *ad = sector.data() + 176 + 16 * i;
    const uint32_t extent = get_le32(ad);
    // Each extent stays below 1 GiB. That is why 3 GiB needs four descriptors: three would each
    // have to reach 1 GiB.
    EXPECT_LT(extent, 1u << 30);
    EXPECT_EQ(get_le32(ad + 4), block);
    if (i + 1 < c.descriptors) {
      // Only the last extent may end partway into a sector; the others are whole sectors, so the
      // next extent can start on the next block.
      EXPECT_EQ(extent % kSectorBytes, 0u);
    }
    total += extent;
    // The expected start of the next descriptor advances by this extent's sector count, which
    // proves the extents are contiguous from block 100.
    block += extent / kSectorBytes;
  }
  EXPECT_EQ(total, c.length);
  // The reader finds the descriptors where the entry says.
  UdfEntryLayout layout;
  ASSERT_TRUE(UdfFileEntryLayout(sector.data(), kSectorBytes, layout));
  EXPECT_EQ(layout.AllocationLength, 16u * c.descriptors);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileEntryExtents,
                         ::testing::Values(AdCase{0, 1}, AdCase{1, 1}, AdCase{(1u << 30) - 2048, 1},
                                           AdCase{1u << 30, 2}, AdCase{3ull << 30, 4}, AdCase{0xFFFFFFFFull, 5}),
                         [](const auto &info) { return "Bytes" + std::to_string(info.param.length); });

TEST(UdfIdentifierName, CutsToTheLengthByteOnCharacterBoundaries) {
  // 127 UCS-2 characters fit behind the compression id, whatever their
  // UTF-8 length.
  std::string plain(200, 'a');
  // 200 single-byte characters are cut to 127 two-byte characters, giving 254 bytes.
  EXPECT_EQ(UdfIdentifierName(plain.c_str()).size(), 254u);
  std::string accented;
  for (int i = 0; i < 130; ++i)
    accented += "\xC3\xA9";
  // Each "\xC3\xA9" pair is one character, so 130 of them are also cut to 127, giving 254 bytes
  // rather than a cut at 254 UTF-8 bytes.
  EXPECT_EQ(UdfIdentifierName(accented.c_str()).size(), 254u);
  EXPECT_EQ(UdfIdentifierName("AB"), std::string("\0A\0B", 4));
}

TEST(UdfFileIdentifier, PaddedLengthsAndTag) {
  uint8_t fid[300];
  for (size_t chars : {1u, 2u, 3u, 127u}) {
    const std::string name = UdfIdentifierName(std::string(chars, 'x').c_str());
    const uint32_t length = FillUdfFileIdentifier(fid, UDF_FID_DIRECTORY, 9, name);
    // For one character this is (2 + 42) / 4 * 4 = 44, which pads the name bytes to a multiple of
    // 4.
    EXPECT_EQ(length, (2 * chars + 42) / 4 * 4);
    EXPECT_EQ(UdfFileIdentifierLength(fid), length);
    // The length byte counts the name bytes plus the compression id byte, and that id sits at
    // offset 38.
    EXPECT_EQ(fid[19], 2 * chars + 1);
    EXPECT_EQ(fid[38], 16);
    EXPECT_EQ(get_le32(fid + 24), 9u);
    TagUdfFileIdentifier(fid, 33);
    UdfVolume volume;
    EXPECT_EQ(volume.CheckUdfTag(fid, length, 33, 257, 0, 512), 0);
  }
  // A parent entry with no name is only its 40-byte header, and its flag byte holds both flags.
  EXPECT_EQ(FillUdfFileIdentifier(fid, UDF_FID_DIRECTORY | UDF_FID_PARENT, 4, std::string()), 40u);
  EXPECT_EQ(fid[18], 10);
  EXPECT_EQ(fid[19], 0);
}

// A whole volume of descriptors read back by the engine's own reader.
TEST(UdfDescriptorBlock, ReadsBackThroughTheVolumeReader) {
  // v is the main descriptor sequence, f is the file set descriptor, and total is the image size
  // in sectors.
  const uint32_t v = 40, f = 76, total = 700;
  std::vector<uint8_t> image(size_t(total) * kSectorBytes, 0);
  UdfVolumeFacts facts;
  facts.Label = "DESCRIPTORS";
  facts.DescriptorSector = v;
  facts.FileSetSector = f;
  facts.PartitionLength = total - 300 - 16;
  facts.NextUniqueId = 20;
  facts.Files = 3;
  facts.Directories = 2;
  facts.RecordingTime.tm_year = 121;
  facts.RecordingTime.tm_mday = 1;
  BuildUdfDescriptorBlock(facts, image.data() + v * kSectorBytes);
  uint8_t rootIcb[16];
  FillLongAd(rootIcb, kSectorBytes, 61);
  BuildFileSetDescriptor(facts, rootIcb, image.data() + f * kSectorBytes);
  // Both anchors point at v, one at sector 256 and one at the last sector.
  BuildAnchor(256, v, image.data() + 256 * kSectorBytes);
  BuildAnchor(total - 1, v, image.data() + (total - 1) * kSectorBytes);

  // Main and reserve copies differ only in their tags.
  for (uint32_t i = 0; i < 6; ++i) {
    // The reserve copy lies 16 sectors after the main one, so only the tag's location field at
    // offset 12 may differ.
    const uint8_t *main = image.data() + (v + i) * kSectorBytes, *reserve = main + 16 * kSectorBytes;
    EXPECT_EQ(std::memcmp(main + 16, reserve + 16, kSectorBytes - 16), 0) << i;
    EXPECT_EQ(get_le32(main + 12), v + i);
    EXPECT_EQ(get_le32(reserve + 12), v + 16 + i);
  }
  const uint8_t *integrity = image.data() + (v + 32) * kSectorBytes;
  ExpectTag(integrity, v + 32, 9);
  EXPECT_EQ(get_le32(integrity + 28), 1u); // closed
  EXPECT_EQ(get_le32(integrity + 120), 3u);
  EXPECT_EQ(get_le32(integrity + 124), 2u);
  EXPECT_EQ(get_le16(integrity + 128), 0x0150);
  ExpectTag(integrity + kSectorBytes, v + 33, 8);
  const uint8_t *lvd = image.data() + (v + 3) * kSectorBytes;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(lvd + 217), 19), "*OSTA UDF Compliant");
  EXPECT_EQ(get_le16(lvd + 240), 0x0150);

  UdfVolume volume;
  UdfVolumeInfo info;
  ASSERT_EQ(volume.ReadVolume(testsupport::MemorySectors(image), total, info), 0);
  EXPECT_EQ(info.Label, "DESCRIPTORS");
  EXPECT_EQ(get_le32(info.RootIcb + 4), 61u);
  EXPECT_EQ(volume.MainVdsLocation, v);
  EXPECT_EQ(volume.ReserveVdsLocation, v + 16);
  ASSERT_EQ(volume.Partitions.size(), 1u);
  EXPECT_EQ(volume.Partitions[0].Start, 16u);
  EXPECT_EQ(volume.Partitions[0].Length, facts.PartitionLength);
}

TEST(RecognitionDescriptor, Layout) {
  uint8_t sector[kSectorBytes];
  // The 0xAA fill shows that everything after the seven header bytes is written as zero.
  std::memset(sector, 0xAA, sizeof sector);
  FillRecognitionDescriptor(sector, "NSR02");
  EXPECT_EQ(sector[0], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(sector + 1), 5), "NSR02");
  EXPECT_EQ(sector[6], 1);
  for (uint32_t i = 7; i < kSectorBytes; ++i)
    ASSERT_EQ(sector[i], 0) << i;
}

} // namespace
