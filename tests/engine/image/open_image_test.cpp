// Opening images built byte by byte: size limits, the descriptor checks,
// precedence, Xbox and PSP, the boot record's place, and malformed images
// that must end in an error code (or a clean open), never a crash or a hang.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/boot_catalog_reader.h"
#include "platform/byte_order.h"
#include "engine/image/open_image.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/tree_listing.h"

namespace {

using testsupport::Bytes;
using testsupport::TinyIso;

// A plain volume: primary at 16, terminator at 17, root at 18 holding a file
// at 19 and a folder at 20.
TinyIso PlainVolume(uint32_t sectors = 24) {
  TinyIso iso(sectors);
  iso.Primary(16, 18, "PLAIN");
  iso.Terminator(17);
  iso.Directory(18, 18, {TinyIso::Record("FILE.TXT;1", 19, 5, false), TinyIso::Record("DIR", 20, 2048, true)});
  iso.Put(19, 0, {'h', 'e', 'l', 'l', 'o'});
  iso.Directory(20, 18, {});
  return iso;
}

struct Opened {
  testsupport::ScratchDir dir;
  OrvekISOControl image;
  int result = -1;
  int Open(const TinyIso &iso, size_t cut = 0) {
    std::string path = dir / "image.iso";
    std::string bytes(iso.bytes.begin(), iso.bytes.end());
    testsupport::WriteWholeFile(path, cut ? bytes.substr(0, cut) : bytes);
    return result = image.OpenImage(path.c_str(), 0, nullptr, nullptr);
  }
  std::string Names() {
    std::string names;
    for (const auto &[path, row] : testsupport::ListTree(image))
      names += path + (row.folder ? "/" : "") + " ";
    return names;
  }
};

TEST(OpenImage, SizeLimits) {
  Opened small; // no descriptor lies in the first 32768 bytes: not an image
  EXPECT_EQ(small.Open(PlainVolume(), 32768), ISO_ERR_NOT_IMAGE);
  EXPECT_FALSE(small.image.IsOpen());
  EXPECT_EQ(small.image.Reader, nullptr);
  Opened partial; // the last partial sector is ignored
  ASSERT_EQ(partial.Open(PlainVolume(), 21 * 2048 + 1000), 0) << partial.image.LastErrorText;
  EXPECT_EQ(partial.Names(), "/DIR/ /FILE.TXT ");
  EXPECT_STREQ(partial.image.Label, "PLAIN                           ");
  EXPECT_EQ(partial.image.Modified, 0);
  EXPECT_EQ(partial.image.PrimarySector, 16u);
  EXPECT_EQ(partial.image.TerminatorSector, 17u);
}

TEST(OpenImage, DescriptorSetChecks) {
  TinyIso no_terminator = PlainVolume();
  std::memset(no_terminator.Sector(17), 0, 2048);
  std::memcpy(no_terminator.Sector(17) + 1, "BEA01", 5); // even with a recognition sequence
  no_terminator.Sector(17)[6] = 1;
  std::memcpy(no_terminator.Sector(18) + 1, "NSR02", 5);
  Opened a;
  EXPECT_EQ(a.Open(no_terminator), ISO_ERR_NO_TERMINATOR);

  TinyIso no_primary(24); // a recognition sequence without an NSR descriptor
  no_primary.Sector(16)[6] = 1;
  std::memcpy(no_primary.Sector(16) + 1, "BEA01", 5);
  Opened b;
  EXPECT_EQ(b.Open(no_primary), ISO_ERR_NO_PRIMARY);

  Opened missing;
  EXPECT_EQ(missing.image.OpenImage((missing.dir / "none.iso").c_str(), 0, nullptr, nullptr), ISO_ERR_NOT_IMAGE);
}

TEST(OpenImage, JolietTreeAndNonJolietSupplementary) {
  TinyIso iso = PlainVolume(26);
  iso.Joliet(17, 21);
  iso.Terminator(18);
  iso.Directory(18 + 3, 21, {TinyIso::Record(std::string("\0l\0o\0n\0g\0-\0n\0a\0m\0e", 18), 19, 5, false)});
  // the primary root moved off the terminator
  iso.Primary(16, 22, "PLAIN");
  iso.Directory(22, 22, {TinyIso::Record("LONGNAME.;1", 19, 5, false)});
  Opened joliet;
  ASSERT_EQ(joliet.Open(iso), 0);
  EXPECT_EQ(joliet.image.JolietPresent, 1);
  EXPECT_EQ(joliet.image.Joliet, 1);
  EXPECT_EQ(joliet.Names(), "/long-name ");
  EXPECT_STREQ(joliet.image.Label, "J               "); // the padding is part of the label

  iso.Sector(17)[90] = 'X'; // no Joliet escape: the primary tree is shown
  Opened plain;
  ASSERT_EQ(plain.Open(iso), 0);
  EXPECT_EQ(plain.image.JolietPresent, 0);
  EXPECT_EQ(plain.Names(), "/LONGNAME "); // no extension: the dot goes with the version
}

TEST(OpenImage, PspApplicationIdentifier) {
  TinyIso iso = PlainVolume();
  std::memcpy(iso.Sector(16) + 574, "PSP GAME", 8);
  Opened psp;
  ASSERT_EQ(psp.Open(iso), 0);
  EXPECT_EQ(psp.image.PspRead, 1);
  EXPECT_EQ(psp.image.Psp, 1);
}

// An Xbox image: the header at 32 and a root directory of entries in the
// order they lie (each entry's right subtree is the next one).
TinyIso XboxImage() {
  TinyIso iso = PlainVolume(48); // ISO 9660 too: the Xbox header wins
  uint8_t *header = iso.Sector(32);
  std::memcpy(header, "MICROSOFT*XBOX*MEDIA", 20);
  std::memcpy(header + 2028, "MICROSOFT*XBOX*MEDIA", 20);
  put_le32(header + 20, 40);
  put_le32(header + 24, 2048);
  struct Entry {
    std::string name;
    uint32_t sector, size;
    uint8_t attributes;
  };
  auto directory = [&](uint32_t sector, const std::vector<Entry> &entries) {
    uint8_t *d = iso.Sector(sector);
    std::memset(d, 0xFF, 2048);
    uint32_t at = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry &e = entries[i];
      uint32_t next = (at + 14 + uint32_t(e.name.size()) + 3) & ~3u;
      put_le16(d + at, 0);
      put_le16(d + at + 2, uint16_t(i + 1 < entries.size() ? next / 4 : 0));
      put_le32(d + at + 4, e.sector);
      put_le32(d + at + 8, e.size);
      d[at + 12] = e.attributes;
      d[at + 13] = uint8_t(e.name.size());
      std::memcpy(d + at + 14, e.name.data(), e.name.size());
      std::memset(d + at + 14 + e.name.size(), 0, next - at - 14 - e.name.size());
      at = next;
    }
  };
  directory(40, {{"default.xbe", 42, 3000, 0x20}, {"media", 41, 2048, 0x10}, {"hidden.bin", 44, 1, 0x02}});
  directory(41, {{"movie.bik", 45, 10, 0x20}});
  return iso;
}

TEST(OpenImage, XboxHeaderWinsOverIso9660) {
  Opened xbox;
  ASSERT_EQ(xbox.Open(XboxImage()), 0) << xbox.image.LastErrorText;
  EXPECT_EQ(xbox.image.XboxRead, 1);
  EXPECT_EQ(xbox.image.Xbox, 1);
  EXPECT_EQ(xbox.image.Iso9660, 0);
  EXPECT_STREQ(xbox.image.Label, "XBOX DVD");
  EXPECT_STREQ(xbox.image.Root->Name.GetData(), "XBOX DVD");
  EXPECT_EQ(xbox.Names(), "/default.xbe /hidden.bin /media/ /media/movie.bik ");
  auto rows = testsupport::ListTree(xbox.image);
  EXPECT_EQ(rows["/default.xbe"].size, 3000u);
}

TEST(OpenImage, BootRecordOnlyAtSector17) {
  TinyIso iso = PlainVolume(30);
  // boot record at 17, terminator at 18 (the root moves to 21)
  iso.Primary(16, 21, "BOOT");
  iso.Descriptor(17, 0);
  std::memcpy(iso.Sector(17) + 7, "EL TORITO SPECIFICATION", 23);
  put_le32(iso.Sector(17) + 71, 25);
  iso.Terminator(18);
  iso.Directory(21, 21, {});
  uint8_t *catalog = iso.Sector(25);
  catalog[0] = 1;
  catalog[32] = 0x88;
  put_le16(catalog + 38, 4); // no emulation, four 512-byte sectors
  put_le32(catalog + 40, 26);
  catalog[64] = 0x91; // one final section with one entry, a 1.44 MB floppy
  put_le16(catalog + 66, 1);
  catalog[96] = 0x88;
  catalog[97] = 2;
  put_le32(catalog + 104, 27);
  Opened boot;
  ASSERT_EQ(boot.Open(iso), 0);
  EXPECT_EQ(boot.image.BootCatalogSector, 25u);
  EXPECT_EQ(boot.image.BootImageSector, 26u);
  EXPECT_EQ(boot.image.BootImageSize, 2048u);
  ASSERT_EQ(boot.image.BootEntrySectors.GetCount(), 1);
  EXPECT_EQ(boot.image.BootEntrySizes[0], 1474560u);
  EXPECT_EQ(boot.image.BootEntryOffsets[0], 104u);

  catalog[33] = 4; // an unknown media type: no boot image, but the image opens
  Opened bad;
  ASSERT_EQ(bad.Open(iso), 0);
  EXPECT_EQ(bad.image.BootImageExtent, nullptr);

  // Moved to 18 (a descriptor of another type at 17), the record is not read.
  std::memcpy(iso.Sector(19), iso.Sector(18), 2048);
  std::memcpy(iso.Sector(18), iso.Sector(17), 2048);
  iso.Descriptor(17, 3);
  catalog[33] = 0;
  Opened elsewhere;
  ASSERT_EQ(elsewhere.Open(iso), 0);
  EXPECT_EQ(elsewhere.image.BootRecordSector, 18u);
  EXPECT_EQ(elsewhere.image.BootCatalogExtent, nullptr);
  EXPECT_EQ(elsewhere.image.ReadBootCatalog(), ISO_ERR_BOOT_RECORD_MISPLACED);
}

// Malformed images: each ends in an error code or a clean open, never worse.
TEST(OpenImage, MalformedImagesEndCleanly) {
  struct Case {
    const char *what;
    std::function<void(TinyIso &)> damage;
    bool opens;
  } cases[] = {
      {"record length past its sector",
       [](TinyIso &iso) {
         iso.Put(18, 2030, TinyIso::Record("X", 19, 5, false)); // a 34-byte record from byte 2030
       },
       true},
      {"directory containing its own ancestor",
       [](TinyIso &iso) { iso.Directory(20, 18, {TinyIso::Record("LOOP", 18, 2048, true)}); }, true},
      {"root outside the image", [](TinyIso &iso) { put_both32(iso.Sector(16) + 156 + 2, 900000); }, false},
      {"huge file size", [](TinyIso &iso) { iso.Directory(20, 18, {TinyIso::Record("HUGE", 23, 0xFFFFFFFF, false)}); },
       true},
      {"huge directory size",
       [](TinyIso &iso) { iso.Directory(18, 18, {TinyIso::Record("DIR", 20, 0xFFFFF800, true)}); }, true},
      {"record length below the fixed part", [](TinyIso &iso) { iso.Sector(18)[68] = 20; }, true},
      // The root record is 34 bytes of its descriptor, whatever its length byte says.
      {"root record length past its 34 bytes", [](TinyIso &iso) { iso.Sector(16)[156] = 255; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TinyIso iso = PlainVolume();
    c.damage(iso);
    Opened o;
    int result = o.Open(iso);
    if (c.opens)
      EXPECT_EQ(result == 0, o.image.IsOpen()) << result;
    else
      EXPECT_NE(result, 0);
    EXPECT_LE(o.image.UsedSectors.load(), OrvekISOControl::kCapacity);
  }
}

// A Rock Ridge volume whose file names continue in continuation areas that
// point at themselves: the names are read once and the open ends.
TEST(OpenImage, SelfPointingContinuationArea) {
  const auto entry = testsupport::SuspEntry;
  Bytes sp = entry("SP", {0xBE, 0xEF, 0}), rr = entry("RR", {0x08});
  Bytes ce(24, 0);
  put_both32(ce.data(), 23);
  put_both32(ce.data() + 8, 0);
  put_both32(ce.data() + 16, 64);
  Bytes ce_entry = entry("CE", ce);
  Bytes nm = entry("NM", {1, 'r', 'r', '-'});
  Bytes sua = nm;
  sua.insert(sua.end(), ce_entry.begin(), ce_entry.end());
  Bytes dot = sp;
  dot.insert(dot.end(), rr.begin(), rr.end());

  TinyIso iso = PlainVolume();
  iso.Directory(18, 18, {TinyIso::Record("FILE.TXT;1", 19, 5, false, sua)}, dot);
  Bytes area = entry("NM", {0, 'n', 'a', 'm', 'e'});
  area.insert(area.end(), ce_entry.begin(), ce_entry.end()); // back to itself
  iso.Put(23, 0, area);
  Opened o;
  ASSERT_EQ(o.Open(iso), 0);
  EXPECT_EQ(o.image.RockRidgeRead, 1);
  EXPECT_EQ(o.Names(), "/rr-name ");
}

} // namespace
