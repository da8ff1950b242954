// Xbox images saved from a tree: the descriptors, header and padding are
// where Xbox readers look; every directory, walked as an Xbox walks it (by
// its tree links from the first entry), is whole, in name order, and has no
// entry across a sector end; every file's bytes lie where its entry says;
// and the engine opens the image again with the same tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/open_image.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/tree_listing.h"
#include "support/xbox_tree_walk.h"
#include "platform/sector_geometry.h"

namespace {

void FillTree(testsupport::SourceTree &tree) {
  tree.File("default.xbe", testsupport::PseudoRandomBytes(70000, 1));
  tree.File("empty.txt", "");
  tree.File("media/intro.bik", testsupport::PseudoRandomBytes(4097, 2));
  tree.Folder("empty folder");
  // Well beyond one sector of entries, with names of every length class.
  for (int i = 0; i < 400; ++i)
    tree.File("data/" + std::string(size_t(i % 40 + 1), char('a' + i % 26)) + std::to_string(i), std::to_string(i));
  tree.File("a/b/c/d/deep.txt", "deep");
  tree.Stamp();
}

// The file node at a path ("a/b") of an open image, or null.
OrvekISONodeFile *FindFile(const OrvekISOControl &image, const std::string &path) {
  OrvekISONodeObject *node = image.Root;
  size_t at = 0;
  while (node && node->IsFolder() && at <= path.size()) {
    const size_t slash = std::min(path.find('/', at), path.size());
    node = static_cast<OrvekISONodeTree *>(node)->FindChild(path.substr(at, slash - at).c_str());
    at = slash + 1;
  }
  return node && !node->IsFolder() ? static_cast<OrvekISONodeFile *>(node) : nullptr;
}

TEST(XboxSave, ImageIsReadableByTreeWalkAndByTheEngine) {
  testsupport::SourceTree tree;
  FillTree(tree);
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  image.Xbox = 1;
  image.Udf = 1; // an Xbox image carries nothing else
  const std::string path = tree.Scratch("game.iso");
  ASSERT_EQ(image.SaveAs(path.c_str(), nullptr, 0), 0) << image.LastErrorText;
  EXPECT_EQ(image.Udf, 0);
  EXPECT_EQ(image.Iso9660, 0);

  const std::string bytes = testsupport::ReadWholeFile(path);
  ASSERT_EQ(bytes.size() % (32 * kSectorBytes), 0u);
  const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
  const uint8_t *primary = data + 16 * kSectorBytes;
  EXPECT_EQ(primary[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(primary + 1), 5), "CD001");
  EXPECT_EQ(get_le32(primary + 80), bytes.size() / kSectorBytes);
  EXPECT_EQ(get_be32(primary + 84), bytes.size() / kSectorBytes);
  EXPECT_EQ(data[17 * kSectorBytes], 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data + 33 * kSectorBytes), 7), "QWIX001");

  std::vector<std::string> problems;
  const auto walked = testsupport::WalkXboxImage(path, problems);
  for (const auto &problem : problems)
    ADD_FAILURE() << problem;
  std::map<std::string, testsupport::XboxImageEntry> entries(walked.begin(), walked.end());
  EXPECT_EQ(entries.size(), walked.size()) << "an entry listed twice";
  for (const auto &[relative, content] : tree.Files()) {
    const auto found = entries.find("/" + relative);
    ASSERT_NE(found, entries.end()) << relative;
    ASSERT_EQ(found->second.Size, content.size()) << relative;
    ASSERT_LE(uint64_t(found->second.Sector) * kSectorBytes + content.size(), bytes.size()) << relative;
    EXPECT_TRUE(std::memcmp(data + uint64_t(found->second.Sector) * kSectorBytes, content.data(), content.size()) == 0)
        << relative;
  }
  ASSERT_NE(entries.find("/empty folder"), entries.end());
  EXPECT_TRUE(entries.at("/empty folder").Folder);

  OrvekISOControl reopened;
  ASSERT_EQ(OpenImageInto(reopened, path.c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(reopened.XboxRead, 1);
  const auto listed = testsupport::ListTree(reopened);
  EXPECT_EQ(listed.size(), entries.size());
  for (const auto &[relative, content] : tree.Files()) {
    const auto found = listed.find("/" + relative);
    ASSERT_NE(found, listed.end()) << relative;
    EXPECT_EQ(found->second.size, content.size()) << relative;
    OrvekISONodeFile *file = FindFile(reopened, relative);
    ASSERT_NE(file, nullptr) << relative;
    std::string read(content.size(), '\0');
    ASSERT_EQ(file->ReadData(read.data(), 0, uint32_t(read.size())), 0) << relative;
    EXPECT_TRUE(read == content) << relative;
  }
}

TEST(XboxSave, HiddenFilesCarryTheHiddenAttribute) {
  testsupport::SourceTree tree;
  tree.File("shown.txt", "1");
  tree.File("secret.txt", "2");
  tree.Stamp();
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  image.Root->FindChild("secret.txt")->Attributes |= NODE_ATTR_HIDDEN;
  image.Xbox = 1;
  const std::string path = tree.Scratch("hidden.iso");
  ASSERT_EQ(image.SaveAs(path.c_str(), nullptr, 0), 0);
  std::vector<std::string> problems;
  const auto walked = testsupport::WalkXboxImage(path, problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(walked.size(), 2u);
  // Entries come back in name order.
  EXPECT_EQ(walked[0].first, "/secret.txt");
  EXPECT_EQ(walked[0].second.Attributes, 0x02);
  EXPECT_EQ(walked[1].first, "/shown.txt");
  EXPECT_EQ(walked[1].second.Attributes, 0x00);
}

} // namespace
