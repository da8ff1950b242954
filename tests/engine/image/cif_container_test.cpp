// OrvekCIFFile over files of several layouts built here: where it finds the
// first descriptor, the spacing it takes from the second, and what it
// refuses.
#include "engine/image/cif_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/image/reader_factory.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace {

using Bytes = std::vector<uint8_t>;

// n logical sectors stored at `spacing` bytes, each sector's user data at
// `lead` bytes into its block, behind `prefix` bytes of something else. The
// user data is a pattern of the sector number; sector 16 is a primary
// descriptor and 17 a terminator. Returns the file and the logical image.
struct Layout {
  // The defaults describe a plain image: 2048 bytes apart, with no lead and no prefix.
  size_t spacing = 2048;
  size_t lead = 0;
  size_t prefix = 0;
};

// Each byte is (s * 11 + i + 3) mod 256, so every sector differs; for example, sector 2 starts
// with 25. Sector 16 gets type 1 with "CD001" version 1, and sector 17 gets type 0xFF as the
// terminator. The gaps between blocks are filled with 0xEE.
std::pair<Bytes, Bytes> BuildImage(size_t n, const Layout &layout) {
  Bytes logical(n * kSectorBytes);
  for (size_t s = 0; s < n; ++s)
    for (size_t i = 0; i < kSectorBytes; ++i)
      logical[s * kSectorBytes + i] = uint8_t(s * 11 + i + 3);
  std::memcpy(&logical[16 * kSectorBytes], "\1CD001\1", 7);
  std::memcpy(&logical[17 * kSectorBytes],
              "\xFF"
              "CD001\1",
              7);
  Bytes file(layout.prefix + n * layout.spacing, 0xEE);
  for (size_t s = 0; s < n; ++s)
    std::memcpy(&file[layout.prefix + s * layout.spacing + layout.lead], &logical[s * kSectorBytes], kSectorBytes);
  return {file, logical};
}

std::string AsText(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// The result is cut to what Read returned, so asking past the end exposes the real length.
Bytes ReadAll(OrvekFile &file, size_t count) {
  Bytes out(count);
  out.resize(file.Read(out.data(), count));
  return out;
}

class CifContainer : public ::testing::Test {
protected:
  testsupport::ScratchDir scratch;
  std::string path = scratch / "image.cif";
};

// The offset is 16 times the spacing plus the lead, plus any prefix; raw mode 1 gives 16 * 2352 +
// 16 = 37648. Length is always the logical size, 22 * 2048 = 45056, whatever the spacing.
TEST_F(CifContainer, FindsTheFirstDescriptorAndTheSpacingOfEveryLayout) {
  const struct {
    const char *name;
    Layout layout;
    uint64_t offset;
  } cases[] = {
      {"plain", {2048, 0, 0}, 32768},
      {"raw mode 1", {2352, 16, 0}, 16 * 2352 + 16},
      {"raw mode 2", {2352, 24, 0}, 16 * 2352 + 24},
      {"mode 2 without sync", {2336, 8, 0}, 16 * 2336 + 8},
      {"plain behind a header", {2048, 0, 307200}, 307200 + 32768},
  };
  for (const auto &c : cases) {
    const auto [file, logical] = BuildImage(22, c.layout);
    testsupport::WriteWholeFile(path, AsText(file));
    OrvekCIFFile cif;
    ASSERT_TRUE(cif.Open(path.c_str(), "rb")) << c.name;
    EXPECT_EQ(cif.DescriptorOffset, c.offset) << c.name;
    EXPECT_EQ(cif.BlockSize, c.layout.spacing) << c.name;
    EXPECT_EQ(cif.Length, logical.size()) << c.name;
    // Whatever the stored system area holds, it reads as zeros.
    Bytes expected = logical;
    std::fill(expected.begin(), expected.begin() + 16 * kSectorBytes, 0);
    // The request is one byte longer than the image, so it also checks that Read stops at Length.
    EXPECT_EQ(ReadAll(cif, logical.size() + 1), expected) << c.name;
  }
}

// Each refusal breaks one condition: a spacing of 2353, no second descriptor, a second one only
// 1000 bytes on, a first descriptor of type 0, or the descriptors pushed past the first 4 MiB.
TEST_F(CifContainer, RefusesFilesWithoutTwoDescriptorsAtASensibleSpacing) {
  const auto write = [&](Bytes file) { testsupport::WriteWholeFile(path, AsText(file)); };
  const auto opens = [&] {
    OrvekCIFFile cif;
    const bool ok = cif.Open(path.c_str(), "rb");
    // A refused Open must leave the file closed.
    EXPECT_EQ(cif.IsOpen(), ok);
    return ok;
  };
  Bytes file = BuildImage(20, {2353, 0, 0}).first;
  write(file);
  EXPECT_FALSE(opens()) << "2353 bytes apart";
  file = BuildImage(20, {2048, 0, 0}).first;
  std::memset(&file[17 * kSectorBytes], 0, 7);
  write(file);
  EXPECT_FALSE(opens()) << "a single descriptor";
  file = BuildImage(20, {2048, 0, 0}).first;
  std::memcpy(&file[16 * kSectorBytes + 1000],
              "\xFF"
              "CD001\1",
              7);
  write(file);
  EXPECT_FALSE(opens()) << "a second one closer than a sector";
  file = BuildImage(20, {2048, 0, 0}).first;
  file[16 * kSectorBytes] = 0;
  write(file);
  EXPECT_FALSE(opens()) << "a boot record first";
  file = BuildImage(20, {2048, 0, 4 << 20}).first;
  write(file);
  EXPECT_FALSE(opens()) << "nothing within the first 4 MiB";
  // This prefix makes the terminator's 7 identifying bytes end exactly at 4 MiB, since prefix + 16
  // * 2048 + 2048 + 7 = 4 << 20.
  file = BuildImage(20, {2048, 0, (4 << 20) - 16 * kSectorBytes - 2048 - 7}).first;
  write(file);
  EXPECT_TRUE(opens()) << "both just within the first 4 MiB";
}

// The 3000 written bytes run from sector 17 into sector 18. The write at offset 0 reports 100
// bytes yet leaves the file unchanged. Finish zero-pads the shortened last sector back to 20 whole
// sectors.
TEST_F(CifContainer, PlainImagesTakeWritesAndArePaddedToWholeBlocks) {
  auto [file, logical] = BuildImage(20, {2048, 0, 0});
  file.resize(file.size() - 100); // the last sector is cut short
  testsupport::WriteWholeFile(path, AsText(file));
  OrvekCIFFile cif;
  ASSERT_TRUE(cif.Open(path.c_str(), "rb+"));
  const Bytes fresh(3000, 0x42);
  ASSERT_EQ(cif.Seek(int64_t(17 * kSectorBytes + 100), 0), 0);
  ASSERT_EQ(cif.Write(fresh.data(), fresh.size()), fresh.size());
  ASSERT_EQ(cif.Seek(0, 0), 0);
  ASSERT_EQ(cif.Write(fresh.data(), 100), 100u); // the system area takes nothing
  EXPECT_TRUE(cif.Finish());
  const std::string after = testsupport::ReadWholeFile(path);
  ASSERT_EQ(after.size(), 20 * kSectorBytes);
  Bytes expected = file;
  expected.resize(20 * kSectorBytes, 0);
  std::memcpy(&expected[17 * kSectorBytes + 100], fresh.data(), fresh.size());
  EXPECT_EQ(after, AsText(expected));
}

// On a 2352-byte layout Write accepts nothing, and Finish leaves the file byte for byte as it was,
// odd length included.
TEST_F(CifContainer, RawImagesTakeNoWrites) {
  Bytes file = BuildImage(20, {2352, 24, 0}).first;
  file.resize(file.size() - 7); // not a whole block, and left so
  testsupport::WriteWholeFile(path, AsText(file));
  OrvekCIFFile cif;
  ASSERT_TRUE(cif.Open(path.c_str(), "rb+"));
  ASSERT_EQ(cif.Seek(int64_t(17 * kSectorBytes), 0), 0);
  EXPECT_EQ(cif.Write(file.data(), kSectorBytes), 0u);
  EXPECT_TRUE(cif.Finish());
  EXPECT_EQ(testsupport::ReadWholeFile(path), AsText(file));
}

// .cif, .img and names without an extension always get the CIF container, while .iso and .bin get
// it only when the generic flag is set.
TEST(CifReaderFactory, EveryOtherNameAndTheGenericFlagGetTheCifContainer) {
  const struct {
    const char *name;
    int generic;
  } cases[] = {{"a.cif", 0}, {"a.img", 0}, {"noextension", 0}, {"a.iso", 1}, {"a.bin", 1}};
  for (const auto &c : cases) {
    std::unique_ptr<OrvekFile> reader(CreateImageReader(c.name, c.generic));
    EXPECT_NE(dynamic_cast<OrvekCIFFile *>(reader.get()), nullptr) << c.name;
  }
}

} // namespace
