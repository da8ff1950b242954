// The disc layout's own parts on images built byte by byte: the El Torito
// records of a disc (catalog rebuilt, boot images served from the opened
// image or the boot file with their information table pointing at the new
// place), and the continue-volume checks that must refuse to overwrite
// file data of the existing volume.
#include <gtest/gtest.h>

#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/open_image.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/tiny_iso.h"

namespace {

using testsupport::Bytes;
using testsupport::TinyIso;

// A boot image of `sectors` sectors with a boot information table whose
// length fills them.
std::string Loader(uint32_t sectors, uint32_t seed) {
  std::string bytes = testsupport::PseudoRandomBytes(size_t(sectors) * 2048, seed);
  auto *b = reinterpret_cast<uint8_t *>(bytes.data());
  put_le32(b, 0x7C40EAFA);
  put_le32(b + 12, 0xDDDDDDDD);
  put_le32(b + 16, sectors * 2048);
  return bytes;
}

// Primary 16, boot record 17, terminator 18; catalog 19 (default entry: a
// 2-sector no-emulation loader at 20, one section entry: a sector at 22);
// root 24.
TinyIso BootableVolume(const std::string &loader, const std::string &section) {
  TinyIso iso(26);
  iso.Primary(16, 24, "BOOT");
  iso.Descriptor(17, 0);
  const std::string system = "EL TORITO SPECIFICATION";
  iso.Put(17, 7, Bytes(system.begin(), system.end()));
  put_le32(iso.Sector(17) + 71, 19);
  iso.Terminator(18);
  uint8_t *catalog = iso.Sector(19);
  catalog[0] = 1;
  catalog[30] = 0x55;
  catalog[31] = 0xAA;
  catalog[32] = 0x88;        // default entry, no emulation
  put_le16(catalog + 38, 4); // 4 virtual sectors
  put_le32(catalog + 40, 20);
  catalog[64] = 0x91; // final section header, one entry
  put_le16(catalog + 66, 1);
  catalog[96] = 0x88;
  put_le16(catalog + 102, 4);
  put_le32(catalog + 104, 22);
  iso.Put(20, 0, Bytes(loader.begin(), loader.end()));
  iso.Put(22, 0, Bytes(section.begin(), section.end()));
  iso.Directory(24, 24, {});
  return iso;
}

class DiscLayout : public ::testing::Test {
protected:
  int Open(const TinyIso &iso) {
    iso.Save(path);
    return OpenImageInto(image, path.c_str(), 0, nullptr, nullptr);
  }
  std::string Read(uint32_t sector, uint32_t count) {
    std::string out(size_t(count) * 2048, '\xEE');
    disc.Seek(int64_t(sector) * 2048, 0);
    out.resize(disc.Read(out.data(), out.size()));
    return out;
  }

  testsupport::ScratchDir dir;
  std::string path = dir / "image.iso";
  OrvekISOControl image;
  OrvekCDMemMgr disc{2048, dir.path().c_str(), 0, OrvekCDMemMgr::kDiscEndSector};
};

TEST_F(DiscLayout, BootRecordsFromTheImageGetNewPlaces) {
  const std::string loader = Loader(2, 1), section = testsupport::PseudoRandomBytes(2048, 2);
  ASSERT_EQ(Open(BootableVolume(loader, section)), 0) << image.LastErrorText;
  ASSERT_TRUE(image.HasBootImage());
  disc.AllocateAt(nullptr, 0, 100, false); // the layout's earlier places
  OrvekCDOuputControl control(&image, nullptr, 0);
  control.Disc = &disc;
  control.WriteAll = 1;
  uint8_t record[2048];
  ASSERT_EQ(image.WriteBootCatalogToDisc(&control, record), 0);

  EXPECT_EQ(std::string(reinterpret_cast<char *>(record) + 1, 5), "CD001");
  EXPECT_EQ(std::string(reinterpret_cast<char *>(record) + 7, 23), "EL TORITO SPECIFICATION");
  const uint32_t catalogSector = get_le32(record + 71);
  EXPECT_EQ(catalogSector, 100u);
  const std::string catalog = Read(catalogSector, 1);
  ASSERT_EQ(catalog.size(), 2048u);
  const auto *c = reinterpret_cast<const uint8_t *>(catalog.data());
  uint16_t sum = 0;
  for (int i = 0; i < 32; i += 2)
    sum = uint16_t(sum + get_le16(c + i));
  EXPECT_EQ(sum, 0); // a validation entry of our own
  const uint32_t loaderSector = get_le32(c + 40), sectionSector = get_le32(c + 104);
  EXPECT_EQ(loaderSector, 101u);
  EXPECT_EQ(sectionSector, 103u);
  std::string patched = loader;
  put_le32(reinterpret_cast<uint8_t *>(patched.data()) + 12, loaderSector);
  EXPECT_TRUE(Read(loaderSector, 2) == patched);
  EXPECT_TRUE(Read(sectionSector, 1) == section); // section images are not patched
}

TEST_F(DiscLayout, BootFileIsServedWithItsTableOrAsItIs) {
  image.NewImage();
  for (const bool withTable : {true, false}) {
    SCOPED_TRACE(withTable);
    std::string boot = Loader(3, 5);
    if (!withTable)
      boot[0] = 0;
    boot.resize(boot.size() - 100); // the last sector's tail reads as zeros
    testsupport::WriteWholeFile(dir / "boot.bin", boot);
    ASSERT_EQ(image.SetBootImage((dir / "boot.bin").c_str(), 0, 0, 4), 0);
    disc.Reset();
    OrvekCDOuputControl control(&image, nullptr, 0);
    control.Disc = &disc;
    control.WriteAll = 1;
    uint8_t record[2048];
    ASSERT_EQ(image.WriteBootCatalogToDisc(&control, record), 0);
    const std::string catalog = Read(get_le32(record + 71), 1);
    const uint32_t bootSector = get_le32(reinterpret_cast<const uint8_t *>(catalog.data()) + 40);
    std::string expected = boot + std::string(100, '\0');
    if (withTable)
      put_le32(reinterpret_cast<uint8_t *>(expected.data()) + 12, bootSector);
    EXPECT_TRUE(Read(bootSector, 3) == expected);
  }
}

TEST_F(DiscLayout, ContinuedVolumeRefusesToOverwriteFileData) {
  // Primary 16, terminator 17, a file's data at 18: a Joliet descriptor
  // would have to go where the file is.
  TinyIso iso(30);
  iso.Primary(16, 22, "CONT");
  iso.Terminator(17);
  iso.Put(18, 0, Bytes(3000, 0x33));
  iso.Directory(22, 22, {TinyIso::Record("DATA.BIN;1", 18, 3000, false)});
  ASSERT_EQ(Open(iso), 0) << image.LastErrorText;
  OrvekCDMemMgr continued(2048, dir.path().c_str(), 40, OrvekCDMemMgr::kDiscEndSector);
  continued.OverwriteMode = 1;
  image.Joliet = 1;
  EXPECT_EQ(image.WriteDiscLayout(&continued, nullptr, 0), ISO_ERR_CANNOT_EXPAND_VOLUME);
  EXPECT_EQ(continued.DescriptorSectors, 4u);
}

TEST_F(DiscLayout, NothingToLayOut) {
  EXPECT_EQ(image.WriteDiscLayout(&disc, nullptr, 0), ISO_ERR_NOT_OPENED);
  image.NewImage();
  EXPECT_EQ(image.WriteDiscLayout(nullptr, nullptr, 0), ISO_ERR_NOT_OPENED);
}

} // namespace
