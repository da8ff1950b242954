// Saving in place for every mix of file systems: an image saved by us is
// opened, edited and saved in place; it must open again with the edited
// tree and data, and the peers that read its file systems must agree.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/open_image.h"
#include "platform/file.h"
#include "support/image_files.h"
#include "support/in_place_failures.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/source_tree.h"
#include "platform/sector_geometry.h"

namespace {

using Files = std::map<std::string, std::string>;

// ISO level 2 keeps the names as they are, also without Joliet.
struct Mix {
  testsupport::FileSystemMix systems;
  bool boot;        // a boot file is set before the save in place
  const char *peer; // extracts the saved ISO 9660 volume ("" for none); 7z reads every UDF one
};

const Mix kMixes[] = {
    {{"Iso", 0, 0, 0, 1, 0, 0, 2}, false, "xorriso"},
    {{"IsoJolietRockRidge", 1, 1, 0, 1, 0, 0, 2}, false, "xorriso"},
    {{"IsoJolietRockRidgeBoot", 1, 1, 0, 1, 0, 0, 2}, true, "xorriso"},
    {{"IsoUdf", 0, 0, 1, 1, 0, 0, 2}, false, "xorriso"},
    {{"IsoJolietUdfBoot", 1, 0, 1, 1, 0, 0, 2}, true, "xorriso"},
    {{"UdfOnly", 0, 0, 1, 0, 0, 0, 2}, false, ""},
    {{"Xbox", 0, 0, 0, 0, 1, 0, 2}, false, ""},
    {{"Psp", 0, 0, 0, 1, 0, 1, 2}, false, "xorriso"},
};

void PrintTo(const Mix &mix, std::ostream *out) { *out << mix.systems.name; }

// 7z takes the UDF volume of an image that has one: it must find no fault
// in its headers, measure the whole file as the volume, and extract every
// file as the tree holds it.
void ExpectSevenZipReadsUdf(const std::string &iso, const Files &expected, const std::string &folder) {
  const std::string listing = testsupport::RunPeer("7z l -slt " + testsupport::ShellQuote(iso));
  EXPECT_NE(listing.find("\nType = Udf\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Headers Error"), std::string::npos) << listing;
  const std::string size = "\nPhysical Size = " + std::to_string(platform::FileSize(iso)) + "\n";
  EXPECT_NE(listing.find(size), std::string::npos) << listing;
  testsupport::ExpectSameFiles(expected, testsupport::ExtractWith("7z", iso, folder), true, "7z (UDF)");
}

// The main and reserve descriptor sequences that the anchor at 256 names
// end in front of it.
void ExpectSequencesInFrontOfFirstAnchor(const std::string &iso, const char *when) {
  constexpr uint32_t kAnchor = 256;
  const std::string bytes = testsupport::ReadWholeFile(iso);
  ASSERT_GE(bytes.size(), size_t(kAnchor + 1) * kSectorBytes) << when;
  const auto *anchor = reinterpret_cast<const uint8_t *>(bytes.data()) + size_t(kAnchor) * kSectorBytes;
  ASSERT_EQ(get_le16(anchor), 2) << when;
  for (const uint32_t extent : {16u, 24u}) {
    const uint32_t start = get_le32(anchor + extent + 4), sectors = get_le32(anchor + extent) / kSectorBytes;
    EXPECT_LE(uint64_t(start) + sectors, kAnchor) << when << ": sequence at " << start;
  }
}

class InPlaceMixes : public ::testing::TestWithParam<Mix> {
protected:
  void SetUp() override {
    tree.File("KEEP.TXT", "kept");
    tree.File("GONE.BIN", testsupport::PseudoRandomBytes(50000, 1));
    tree.File("SUB/INNER.BIN", testsupport::PseudoRandomBytes(200001, 2));
    tree.File("RENAMED.DAT", testsupport::PseudoRandomBytes(3000, 3));
    tree.Stamp();
    testsupport::WriteWholeFile(boot, testsupport::PseudoRandomBytes(4 * 2048, 9));
    const Mix &m = GetParam();
    OrvekISOControl made;
    ASSERT_EQ(testsupport::BuildImageOfTree(made, tree.Root()), 0);
    testsupport::ApplyMix(made, m.systems);
    ASSERT_EQ(made.SaveAs(iso.c_str(), nullptr, 0), 0) << made.LastErrorText;
  }

  // Added, deleted and renamed files (and a boot file), as a user would;
  // files follows.
  void Edit(OrvekISOControl &image, Files &files) {
    const std::string added = tree.Scratch("ADDED.TXT");
    testsupport::WriteWholeFile(added, testsupport::PseudoRandomBytes(77777, 4));
    ASSERT_EQ(image.Root->AddPath(added.c_str(), nullptr), 0);
    files["/ADDED.TXT"] = testsupport::ReadWholeFile(added);
    ASSERT_EQ(image.Root->RemoveChild(image.Root->FindChild("GONE.BIN")), 0);
    files.erase("/GONE.BIN");
    ASSERT_EQ(image.Root->FindChild("RENAMED.DAT")->Rename("NEW.DAT"), 0);
    files["/NEW.DAT"] = files["/RENAMED.DAT"];
    files.erase("/RENAMED.DAT");
    if (GetParam().boot) {
      // 16 virtual sectors of 512 bytes: the whole 8192-byte image is loaded.
      ASSERT_EQ(image.SetBootImage(boot.c_str(), 0, 0, 16), 0);
    }
    image.SetModified(1);
  }

  Files Opened(OrvekISOControl &image) {
    EXPECT_EQ(OpenImageInto(image, iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    return testsupport::ReadImageFiles(image);
  }

  testsupport::SourceTree tree;
  std::string iso = tree.Scratch("image.iso");
  std::string boot = tree.Scratch("boot.img");
};

TEST_P(InPlaceMixes, EditedImageReadsRight) {
  const Mix &m = GetParam();
  if (*m.peer)
    testsupport::RequirePeer(m.peer);
  if (m.systems.udf)
    testsupport::RequirePeer("7z");
  ASSERT_FALSE(HasFatalFailure());
  Files expected;
  {
    OrvekISOControl image;
    expected = Opened(image);
    ASSERT_EQ(expected.size(), 4u);
    Edit(image, expected);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  }
  OrvekISOControl again;
  const Files got = Opened(again);
  EXPECT_TRUE(got == expected);
  for (const auto &[path, bytes] : expected)
    EXPECT_TRUE(got.count(path) && got.at(path) == bytes) << path;
  if (m.boot) {
    ASSERT_TRUE(again.HasBootImage());
    const std::string exported = tree.Scratch("exported.bif");
    ASSERT_EQ(again.ExportBootImage(exported.c_str(), 0), 0);
    EXPECT_TRUE(testsupport::ReadWholeFile(exported) == testsupport::ReadWholeFile(boot));
  }
  if (*m.peer)
    testsupport::ExpectSameFiles(expected, testsupport::ExtractWith(m.peer, iso, tree.Scratch("out")), true, m.peer);
  if (m.systems.udf)
    ExpectSevenZipReadsUdf(iso, expected, tree.Scratch("out-udf"));
}

// A write that fails anywhere fails the save, and the image opens again
// with the old tree and data or, once the new volume is complete, the new.
TEST_P(InPlaceMixes, FailedWriteLeavesAnImageThatOpens) {
  ASSERT_FALSE(HasFatalFailure());
  const std::string original = testsupport::ReadWholeFile(iso);
  Files before;
  {
    OrvekISOControl probe;
    before = Opened(probe);
  }
  Files after = before;
  const std::vector<uint64_t> writes =
      testsupport::WritesOfInPlaceSave(iso, [&](OrvekISOControl &image) { Edit(image, after); });
  ASSERT_FALSE(writes.empty());
  testsupport::ForEachFailingWrite(
      iso, original, writes.size(),
      [&](OrvekISOControl &image) {
        Files ignored;
        Edit(image, ignored);
      },
      [&](size_t) {
        OrvekISOControl again;
        const Files got = Opened(again);
        EXPECT_TRUE(got == before || got == after);
      });
}

// Files sized so that, both when the image is saved as a new file and when
// it is saved in place, a free run in front of the anchor at 256 holds the
// descriptor block while a shorter one behind it would hold it too: best
// fit alone would take the one behind.
TEST(InPlaceUdf, DescriptorsStayInFrontOfTheFirstAnchor) {
  testsupport::SourceTree tree;
  tree.File("A.BIN", testsupport::PseudoRandomBytes(140 * 2048, 1));
  tree.File("B.BIN", testsupport::PseudoRandomBytes(206 * 2048, 2));
  tree.File("C.TXT", "c");
  tree.Stamp();
  const std::string iso = tree.Scratch("image.iso");
  {
    OrvekISOControl made;
    ASSERT_EQ(testsupport::BuildImageOfTree(made, tree.Root()), 0);
    testsupport::ApplyMix(made, {"IsoUdf", 0, 0, 1, 1, 0, 0, 2});
    ASSERT_EQ(made.SaveAs(iso.c_str(), nullptr, 0), 0) << made.LastErrorText;
  }
  ExpectSequencesInFrontOfFirstAnchor(iso, "saved as a new file");
  Files expected;
  for (const auto &[path, bytes] : tree.Files())
    expected["/" + path] = bytes;
  {
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    ASSERT_EQ(image.Root->FindChild("C.TXT")->Rename("D.TXT"), 0);
    image.SetModified(1);
    ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  }
  expected["/D.TXT"] = expected["/C.TXT"];
  expected.erase("/C.TXT");
  ExpectSequencesInFrontOfFirstAnchor(iso, "saved in place");
  OrvekISOControl again;
  ASSERT_EQ(OpenImageInto(again, iso.c_str(), 0, nullptr, nullptr), 0) << again.LastErrorText;
  EXPECT_TRUE(testsupport::ReadImageFiles(again) == expected);
}

INSTANTIATE_TEST_SUITE_P(Mixes, InPlaceMixes, ::testing::ValuesIn(kMixes),
                         [](const ::testing::TestParamInfo<Mix> &info) {
                           return std::string(info.param.systems.name);
                         });

} // namespace
