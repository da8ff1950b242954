// The image object: a new image, its settings across starting over, sector
// reading without an image, the used-sector count and the shared text
// conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"

namespace {

// 2024-03-07 14:05:09 UTC.
class FixedClock {
public:
  // Fixes the time that NewImage labels the image with; the destructor unsets it, so later tests
  // go back to the real clock.
  FixedClock() { setenv("SOURCE_DATE_EPOCH", "1709820309", 1); }
  ~FixedClock() { unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST(ImageObject, NewImageIsAnEmptyJolietImageLabelledWithTheTime) {
  FixedClock clock;
  OrvekISOControl image;
  ASSERT_EQ(image.NewImage(), 0);
  EXPECT_TRUE(image.IsOpen());
  EXPECT_TRUE(image.IsNewImage());
  // The label is year, month and day, an underscore, then hour and minute; the 09 seconds are
  // dropped.
  EXPECT_STREQ(image.Label, "20240307_1405");
  EXPECT_STREQ(image.Root->Name.GetData(), "20240307_1405");
  // 16 system-area sectors and 4 descriptor sectors, then the root: its
  // constructor counts its empty directory and making it a new folder
  // counts its sector once more (a folder is counted twice until removed).
  EXPECT_EQ(image.UsedSectors, 22u);
  EXPECT_EQ(image.Modified, 0);
  EXPECT_EQ(image.Joliet, 1);
  EXPECT_EQ(image.JolietPresent, 1);
  EXPECT_EQ(image.Iso9660, 1);
  EXPECT_EQ(image.Udf + image.Xbox + image.Psp + image.RockRidge + image.CdXa, 0);
  // The identifier blocks come from the default descriptors.
  EXPECT_EQ(std::string(image.Identifiers[0].VolumeSetId, 13), "20240307_1405");
  EXPECT_EQ(std::string(image.Identifiers[0].CopyrightFileId), std::string(37, ' '));
  EXPECT_EQ(image.Identifiers[1].VolumeId[1], '2'); // "2" in big-endian UCS-2
}

TEST(ImageObject, StartingOverResetsEverySettingButJoliet) {
  OrvekISOControl image;
  ASSERT_EQ(image.NewImage(), 0);
  image.RockRidgeRead = image.RockRidge = image.Udf = image.Xbox = 1;
  image.IsoLevel = 2;
  image.NameCase = 1;
  image.BootMediaType = 4;
  std::strcpy(image.Identifiers[0].PublisherId, "someone");
  // A second NewImage resets the read and format flags, the level, the name case and the
  // identifiers. It sets BootMediaType back to 2 and leaves Joliet as it was.
  ASSERT_EQ(image.NewImage(), 0);
  EXPECT_EQ(image.RockRidgeRead + image.RockRidge + image.Udf + image.Xbox, 0);
  EXPECT_EQ(image.IsoLevel, 0);
  EXPECT_EQ(image.NameCase, 0);
  EXPECT_EQ(image.BootMediaType, 2u);
  EXPECT_STRNE(image.Identifiers[0].PublisherId, "someone");
  EXPECT_EQ(image.Joliet, 1);
  image.Close();
  EXPECT_FALSE(image.IsOpen());
  // After Close, the count falls back to the 16 system-area sectors alone.
  EXPECT_EQ(image.UsedSectors, 16u);
  EXPECT_EQ(image.Joliet, 1);
}

TEST(ImageObject, ReadingSectorsNeedsAnImageAndAReader) {
  OrvekISOControl image;
  char buffer[2048];
  // Whether an image is open is checked before the reader: with no image the call fails with
  // ISO_ERR_NOT_OPENED, and a new image with no file behind it fails with ISO_ERR_OPEN_FILE.
  EXPECT_EQ(image.ReadSectors(16, 1, buffer), ISO_ERR_NOT_OPENED);
  ASSERT_EQ(image.NewImage(), 0);
  EXPECT_EQ(image.ReadSectors(16, 1, buffer), ISO_ERR_OPEN_FILE);
  _bufferPtr<char> scratch;
  EXPECT_EQ(image.ReadSectorsToBuffer(16, 1, scratch), ISO_ERR_OPEN_FILE);
}

TEST(ImageObject, UsedSectorCountStaysWithinZeroAndTheCapacity) {
  OrvekISOControl image;
  image.UsedSectors = 3;
  // A change that would take the count below zero (3 - 5) or past kCapacity is refused, and the
  // count is left unchanged.
  EXPECT_EQ(image.AddUsedSectors(-5), ISO_ERR_NO_SPACE);
  EXPECT_EQ(image.UsedSectors, 3u);
  EXPECT_EQ(image.AddUsedSectors(OrvekISOControl::kCapacity), ISO_ERR_NO_SPACE);
  EXPECT_EQ(image.UsedSectors, 3u);

  const struct {
    int64_t bytes;
    int64_t sectors;
  } cases[] = {{1, 1}, {2048, 1}, {2049, 2}, {-2049, -2}, {3LL * 1024 * 1024 * 1024, 1572864}, {0, 0}};
  for (const auto &c : cases) {
    image.UsedSectors = 1000;
    ASSERT_EQ(image.AddUsedBytes(c.bytes), 0) << c.bytes;
    EXPECT_EQ(int64_t(image.UsedSectors.load()), 1000 + c.sectors) << c.bytes;
  }
}

TEST(ImageObject, ImageTextIsUcs2OnlyForANameTreeReadThroughJoliet) {
  OrvekISOControl image;
  uint8_t label[32];
  for (int i = 0; i < 32; i += 2) {
    label[i] = 0;
    label[i + 1] = ' ';
  }
  label[1] = 'A';
  image.JolietPresent = 1;
  // With Joliet present, the 32 bytes are read as 16 big-endian two-byte characters: 'A' and then
  // 15 spaces. Setting RockRidgeRead instead returns the bytes raw, JolietPresent 2 gives an empty
  // string, and 0 copies plain bytes.
  EXPECT_EQ(std::string(image.ConvertImageText(label, 32).GetData()), "A" + std::string(15, ' '));
  image.RockRidgeRead = 1;
  EXPECT_EQ(std::memcmp(image.ConvertImageText(label, 32).GetData(), label, 1), 0); // raw bytes
  image.RockRidgeRead = 0;
  image.JolietPresent = 2;
  EXPECT_STREQ(image.ConvertImageText(label, 32).GetData(), "");
  image.JolietPresent = 0;
  const uint8_t plain[] = {'D', 'A', 'T', 'A'};
  EXPECT_STREQ(image.ConvertImageText(plain, 4).GetData(), "DATA");
}

TEST(ImageObject, TextAndDateConversions) {
  const _bufferPtr<char16_t> wide = ConvertAnsiToUcs2Be("Aé");
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(wide.GetData());
  const uint8_t expected[] = {0x00, 'A', 0x00, 0xE9, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
  EXPECT_STREQ(ConvertUcs2BeToAnsi(bytes).GetData(), "Aé");
  // Text longer than the buffer is cut, not overrun.
  const std::string longText(5000, 'x');
  // Round-tripping 5000 characters yields 1023, one slot of the buffer being kept for the
  // terminator.
  EXPECT_EQ(std::strlen(ConvertUcs2BeToAnsi(ConvertAnsiToUcs2Be(longText.c_str()).GetData()).GetData()), 1023u);

  platform::FileTime time;
  time.seconds = 4102444800; // 2100-01-01 00:00:00 UTC
  uint8_t date[6];
  ConvertFileTimeToIsoDate(time, date);
  // The year is counted from 1900, so 2100 becomes 200; month, day, hour, minute and second
  // follow.
  const uint8_t want[6] = {200, 1, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(date, want, 6), 0);
  EXPECT_EQ(SwapBytes32(0x11223344), 0x44332211u);
  EXPECT_EQ(SwapBytes16(0x1122), 0x2211);
}

} // namespace
