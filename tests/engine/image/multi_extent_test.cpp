// A file that an image stores in several extents (records of one name, all
// but the last flagged multi-extent) is one entry of the tree: its size is
// the extents' together, its bytes theirs in record order, whichever tree
// (primary or Joliet) names it. A chain that is cut short, lies past the
// image or overlaps itself is damage that the loader notes, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/node_text_search.h"
#include "support/multi_extent_iso.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MakeMultiExtentIso;
using testsupport::MultiExtentIsoOptions;

std::string ReadWhole(OrvekISONodeFile *file) {
  std::string bytes(size_t(file->Size), '\0');
  EXPECT_EQ(file->ReadData(bytes.data(), 0, uint32_t(bytes.size())), 0);
  return bytes;
}

TEST(MultiExtentFile, IsOneEntryOfTheWholeSizeInEitherTree) {
  for (const bool joliet : {true, false}) {
    SCOPED_TRACE(joliet);
    testsupport::ScratchDir dir;
    MultiExtentIsoOptions options;
    options.joliet = joliet;
    // The second extent lies in front of the first: the records' order counts.
    options.firstExtent = 25;
    options.secondExtent = 22;
    MakeMultiExtentIso(options).Save(dir / "m.iso");
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage((dir / "m.iso").c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    EXPECT_EQ(image.SkippedCount, 0u);
    ASSERT_EQ(image.Root->Children.GetCount(), 2);
    auto *file = static_cast<OrvekISONodeFile *>(image.Root->FindChild(joliet ? "b.bin" : "B.BIN"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size, 10240u);
    EXPECT_EQ(image.Root->ChildBytes, 10244u);
    EXPECT_TRUE(ReadWhole(file) == testsupport::MultiExtentFileBytes());
    // A range across the extents' seam.
    std::string seam(100, '\0');
    ASSERT_EQ(file->ReadData(seam.data(), 6100, 100), 0);
    EXPECT_EQ(seam, testsupport::MultiExtentFileBytes().substr(6100, 100));
    EXPECT_NE(file->ReadData(seam.data(), 10200, 100), 0); // past the end
    // The search reads it whole too: a text from the second extent, and
    // one across the seam.
    const std::string bytes = testsupport::MultiExtentFileBytes();
    EXPECT_TRUE(FindTextInFile(file, bytes.substr(9000, 40)));
    EXPECT_TRUE(FindTextInFile(file, bytes.substr(6130, 30)));
    EXPECT_FALSE(FindTextInFile(file, "text"));
  }
}

// Each damaged chain costs its file, named, and nothing else.
TEST(MultiExtentFile, DamagedChainsAreNotedAndTheRestLoads) {
  struct Case {
    const char *what;
    MultiExtentIsoOptions options;
  };
  std::vector<Case> cases(6);
  cases[0].what = "last record missing at the directory's end";
  cases[0].options.secondEnds = false;
  cases[1].what = "chain followed by another name";
  cases[1].options.secondName = "C.BIN;1";
  cases[2].what = "extent past the image";
  cases[2].options.secondExtent = 31;
  cases[3].what = "extent far past the image";
  cases[3].options.secondExtent = 0xFFFFFFF0u;
  cases[4].what = "extents overlapping";
  cases[4].options.secondExtent = 24;
  cases[5].what = "first extent not ending on a sector end";
  cases[5].options.firstBytes = 6000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir dir;
    MultiExtentIsoOptions options = c.options;
    options.joliet = false;
    MakeMultiExtentIso(options).Save(dir / "m.iso");
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage((dir / "m.iso").c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    EXPECT_GE(image.SkippedCount, 1u);
    ASSERT_FALSE(image.SkippedEntries.empty());
    EXPECT_NE(image.SkippedEntries[0].find("B.BIN"), std::string::npos) << image.SkippedEntries[0];
    ASSERT_NE(image.Root->FindChild("A.TXT"), nullptr);
    OrvekISONodeObject *b = image.Root->FindChild("B.BIN");
    EXPECT_EQ(b, nullptr);
  }
}

} // namespace
