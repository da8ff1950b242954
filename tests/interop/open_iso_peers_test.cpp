// Images made by xorriso and genisoimage open with the tree the peers list
// (names, sizes, dates in UTC), and every file extracts byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/tree_listing.h"

namespace {

using testsupport::ListedNode;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// Names that only Rock Ridge keeps whole: over 200 bytes (NM entries that
// continue in CE areas) and a tree deeper than ISO 9660's eight levels.
void FillSource(testsupport::SourceTree &src, bool longNames) {
  src.File("top.bin", "abc");
  src.File("empty.dat", "");
  src.File("sector.dat", testsupport::PseudoRandomBytes(2048, 1));
  src.File("big/multi.dat", testsupport::PseudoRandomBytes(100000, 2));
  src.File("big/odd.dat", testsupport::PseudoRandomBytes(5001, 3));
  std::string deep = "d1/d2/d3/d4/d5/d6/d7/d8/d9/d10";
  src.File(deep + "/bottom.txt", "deep");
  src.Folder("emptydir");
  if (longNames) {
    src.File(std::string(210, 'L') + ".txt", "long");
    src.File("big/" + std::string(240, 'm'), "longer still");
  }
  src.Stamp();
}

struct PeerImage {
  const char *what;
  const char *make;    // command; IMG and SRC are replaced
  const char *listing; // isoinfo options for the names we should show
  bool long_names;     // the tree keeps names of 200+ bytes
  int rock_ridge, joliet;
};

std::string Expand(std::string text, const std::string &image, const std::string &source) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"IMG", image}, {"SRC", source}})
    for (size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), ShellQuote(value));
  return text;
}

// Dates of the peer listing carry no time; compare the day and check the time separately.
std::map<std::string, ListedNode> DayOnly(std::map<std::string, ListedNode> rows) {
  for (auto &[path, row] : rows)
    row.date.resize(10);
  return rows;
}

void ExpectSameFiles(const std::string &extracted, const testsupport::SourceTree &src) {
  for (const auto &[path, content] : src.Files()) {
    std::string got = testsupport::ReadWholeFile(extracted + "/" + path);
    EXPECT_EQ(got.size(), content.size()) << path;
    EXPECT_TRUE(got == content) << path;
  }
}

class OpenPeerImage : public ::testing::TestWithParam<PeerImage> {};

TEST_P(OpenPeerImage, TreeMatchesPeerListingAndFilesExtract) {
  const PeerImage &c = GetParam();
  for (const char *tool : {"xorriso", "genisoimage", "isoinfo"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree src;
  FillSource(src, c.long_names);
  std::string image_path = src.Scratch("image.iso");
  RunPeer(Expand(c.make, image_path, src.Root()));
  ASSERT_FALSE(HasFailure());

  OrvekISOControl image;
  ASSERT_EQ(image.OpenImage(image_path.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  EXPECT_EQ(image.RockRidgeRead, c.rock_ridge);
  EXPECT_EQ(image.JolietPresent, c.joliet);
  EXPECT_EQ(image.Modified, 0);

  std::map<std::string, ListedNode> ours = testsupport::ListTree(image);
  std::map<std::string, ListedNode> peer = testsupport::ParseIsoinfoListing(
      RunPeer(std::string("isoinfo ") + c.listing + " -l -i " + ShellQuote(image_path)));
  EXPECT_EQ(DayOnly(ours), peer);
  // Every entry of the source was stamped; ISO 9660 keeps whole seconds.
  for (const auto &[path, row] : ours)
    EXPECT_EQ(row.date, testsupport::kSourceStamp) << path;

  if (c.long_names) {
    // The long names are whole, so the extracted tree equals the source.
    testsupport::ScratchDir out;
    ASSERT_EQ(image.Root->ExtractToDisk(out.path().c_str(), 1, nullptr, 0), 0);
    ExpectSameFiles(out.path(), src); // the root extracts into the target itself
  }
}

// The boot catalog xorriso writes (a no-emulation default entry and a
// floppy section entry) reads as xorriso reports it.
TEST(OpenPeerBootImage, CatalogMatchesXorrisoReport) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree src;
  src.File("boot.img", testsupport::PseudoRandomBytes(4096, 9));
  src.File("floppy.img", std::string(1474560, '\0'));
  std::string path = src.Scratch("boot.iso");
  RunPeer("xorriso -as mkisofs -R -b boot.img -no-emul-boot -boot-load-size 4 -c boot.cat -eltorito-alt-boot "
          "-b floppy.img -o " +
          ShellQuote(path) + " " + ShellQuote(src.Root()));
  std::string report = RunPeer("xorriso -indev " + ShellQuote(path) + " -report_el_torito plain 2>/dev/null");
  unsigned catalog = 0, first = 0, second = 0;
  for (size_t at = 0; (at = report.find("El Torito", at)) != std::string::npos; ++at) {
    unsigned n, lba;
    char emulation[16];
    std::sscanf(report.c_str() + at, "El Torito catalog : %u", &catalog);
    if (std::sscanf(report.c_str() + at, "El Torito boot img : %u BIOS y %15s %*s %*s %*s %u", &n, emulation, &lba) ==
        3)
      (n == 1 ? first : second) = lba;
  }
  ASSERT_NE(catalog * first * second, 0u) << report;

  OrvekISOControl image;
  ASSERT_EQ(image.OpenImage(path.c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(image.BootRecordSector, 17u);
  EXPECT_EQ(image.BootCatalogSector, catalog);
  EXPECT_EQ(image.BootImageSector, first);
  EXPECT_EQ(image.BootImageSize, 2048u); // four 512-byte sectors
  ASSERT_EQ(image.BootEntrySectors.GetCount(), 1);
  EXPECT_EQ(image.BootEntrySectors[0], second);
  EXPECT_EQ(image.BootEntrySizes[0], 1474560u);
}

TEST(OpenPeerPspImage, ApplicationIdentifierMarksIt) {
  testsupport::RequirePeer("genisoimage");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree src;
  src.File("PSP_GAME/PARAM.SFO", "param");
  std::string path = src.Scratch("psp.iso");
  RunPeer("genisoimage -quiet -A 'PSP GAME' -o " + ShellQuote(path) + " " + ShellQuote(src.Root()));
  OrvekISOControl image;
  ASSERT_EQ(image.OpenImage(path.c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(image.PspRead, 1);
  EXPECT_EQ(image.Psp, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, OpenPeerImage,
    ::testing::Values(
        PeerImage{"xorriso_rr_joliet", "xorriso -as mkisofs -R -J -V VOL -o IMG SRC", "-R", true, 1, 1},
        // xorriso's mkisofs emulation always writes Rock Ridge; its own commands can leave it out.
        PeerImage{"xorriso_joliet", "xorriso -rockridge off -joliet on -volid VOL -outdev IMG -map SRC /", "-J", false,
                  0, 1},
        PeerImage{"xorriso_plain", "xorriso -rockridge off -volid VOL -outdev IMG -map SRC /", "", false, 0, 0},
        // -D: deep folders stay in place (relocated folders are not followed).
        PeerImage{"genisoimage_rr_joliet", "genisoimage -quiet -D -R -J -V VOL -o IMG SRC", "-R", true, 1, 1},
        PeerImage{"genisoimage_level1", "genisoimage -quiet -iso-level 1 -V VOL -o IMG SRC", "", false, 0, 0},
        PeerImage{"genisoimage_level2", "genisoimage -quiet -iso-level 2 -V VOL -o IMG SRC", "", false, 0, 0},
        PeerImage{"genisoimage_level4", "genisoimage -quiet -iso-level 4 -V VOL -o IMG SRC", "", false, 0, 0}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
