// Images saved with UDF, as a bridge beside ISO 9660 and Joliet and as UDF
// alone: udfinfo finds a closed revision 1.50 volume with 2048-byte blocks,
// the label and the counts of files and folders; 7z extracts every file
// equal to its source; the engine's own reader opens the image through UDF
// again. A sparse file of 3 GiB (more than one allocation descriptor) comes
// back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/source_tree.h"
#include "support/tree_listing.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// udfinfo's "key=value" lines.
std::map<std::string, std::string> UdfInfo(const std::string &image) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(RunPeer("udfinfo " + ShellQuote(image)));
  std::string line;
  while (std::getline(lines, line))
    if (const size_t equals = line.find('='); equals != std::string::npos && fields.count(line.substr(0, equals)) == 0)
      fields[line.substr(0, equals)] = line.substr(equals + 1);
  return fields;
}

void FillTree(testsupport::SourceTree &tree) {
  tree.File("empty.txt", "");
  tree.File("one.dat", "x");
  tree.File("s2048.dat", testsupport::PseudoRandomBytes(2048, 2));
  tree.File("big/large.bin", testsupport::PseudoRandomBytes((1 << 20) + 1, 4));
  tree.File(std::string(120, 'n') + ".txt", "a name longer than Joliet holds");
  tree.File("Gr\xC3\xBC\xC3\x9F"
            "e.txt",
            "not ASCII");
  tree.File("d1/d2/d3/deep.txt", "deep");
  // Enough entries that identifiers cross sector ends.
  for (int i = 0; i < 150; ++i)
    tree.File("many/file number " + std::to_string(i) + ".txt", std::to_string(i));
  tree.Folder("empty folder");
  tree.Folder("many/sub");
  tree.Stamp();
}

// Folders of the source tree (the root counted, as UDF counts it).
uint32_t CountFolders(const std::string &root) {
  uint32_t folders = 1;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
    folders += entry.is_directory() ? 1 : 0;
  return folders;
}

struct UdfCase {
  const char *name;
  bool iso9660;
  bool joliet; // the engine then reads the Joliet tree, not UDF
};

class UdfSavePeers : public ::testing::TestWithParam<UdfCase> {};

TEST_P(UdfSavePeers, PeersAndOwnReaderReadTheVolume) {
  for (const char *peer : {"udfinfo", "7z"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  testsupport::SourceTree tree;
  FillTree(tree);
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  std::snprintf(image.Label, sizeof image.Label, "%s", "UDF_LABEL");
  image.Udf = 1;
  image.Iso9660 = GetParam().iso9660;
  image.Joliet = GetParam().joliet;
  const std::string iso = tree.Scratch("out.iso");
  ASSERT_EQ(image.SaveAs(iso.c_str(), nullptr, 0), 0) << image.LastErrorText;

  const auto info = UdfInfo(iso);
  EXPECT_EQ(info.at("udfrev"), "1.50");
  EXPECT_EQ(info.at("blocksize"), "2048");
  EXPECT_EQ(info.at("integrity"), "closed");
  EXPECT_EQ(info.at("label"), "UDF_LABEL");
  EXPECT_EQ(info.at("numfiles"), std::to_string(tree.Files().size()));
  EXPECT_EQ(info.at("numdirs"), std::to_string(CountFolders(tree.Root())));

  std::map<std::string, std::string> source;
  for (const auto &[path, bytes] : tree.Files())
    source["/" + path] = bytes;
  const auto got = testsupport::ExtractWith("7z", iso, tree.Scratch("x-7z"));
  EXPECT_EQ(got.size(), source.size());
  for (const auto &[path, bytes] : source) {
    const auto found = got.find(path);
    ASSERT_NE(found, got.end()) << "7z lacks " << path;
    EXPECT_TRUE(found->second == bytes) << "7z differs in " << path;
  }

  if (GetParam().joliet)
    return;
  // The names prove the tree came from UDF: ISO 9660 would give 8.3 names.
  OrvekISOControl reopened;
  ASSERT_EQ(OpenImageInto(reopened, iso.c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(reopened.UdfRead, 1);
  const auto listed = testsupport::ListTree(reopened);
  for (const auto &[path, bytes] : source) {
    const auto found = listed.find(path);
    ASSERT_NE(found, listed.end()) << path;
    EXPECT_EQ(found->second.size, bytes.size()) << path;
  }
  EXPECT_NE(listed.find("/empty folder"), listed.end());
}

INSTANTIATE_TEST_SUITE_P(Layouts, UdfSavePeers,
                         ::testing::Values(UdfCase{"BridgeJoliet", true, true}, UdfCase{"Bridge", true, false},
                                           UdfCase{"UdfOnly", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A UDF bridge made by genisoimage is opened (its tree read through UDF),
// changed and saved: the files read from UDF extents come out whole.
TEST(UdfSavePeers, OpenedUdfImageSavesAgain) {
  for (const char *peer : {"genisoimage", "udfinfo", "7z"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  testsupport::SourceTree tree;
  FillTree(tree);
  const std::string original = tree.Scratch("original.iso");
  RunPeer("genisoimage -quiet -input-charset utf-8 -udf -V ORIGINAL -o " + ShellQuote(original) + " " +
          ShellQuote(tree.Root()) + " 2>&1");

  OrvekISOControl image;
  ASSERT_EQ(OpenImageInto(image, original.c_str(), 0, nullptr, nullptr), 0);
  ASSERT_EQ(image.Udf, 1);
  ASSERT_NE(image.Root->FindChild("many"), nullptr); // long names: the tree came from UDF
  const std::string added = tree.Scratch("added.txt");
  testsupport::WriteWholeFile(added, "added");
  ASSERT_EQ(image.Root->AddPath(added.c_str(), nullptr), 0);
  const std::string saved = tree.Scratch("saved.iso");
  ASSERT_EQ(image.SaveAs(saved.c_str(), nullptr, 0), 0) << image.LastErrorText;

  const auto info = UdfInfo(saved);
  EXPECT_EQ(info.at("integrity"), "closed");
  EXPECT_EQ(info.at("numfiles"), std::to_string(tree.Files().size() + 1));
  auto source = tree.Files();
  source["added.txt"] = "added";
  const auto got = testsupport::ExtractWith("7z", saved, tree.Scratch("x-7z"));
  EXPECT_EQ(got.size(), source.size());
  for (const auto &[path, bytes] : source) {
    const auto found = got.find("/" + path);
    ASSERT_NE(found, got.end()) << "7z lacks " << path;
    EXPECT_TRUE(found->second == bytes) << "7z differs in " << path;
  }
}

// Writes bytes at offset of a (sparse) file.
void WriteAt(const std::string &path, uint64_t offset, const std::string &bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(std::streamoff(offset));
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(UdfSavePeers, ThreeGibibyteSparseFileSurvives) {
  for (const char *peer : {"udfinfo", "7z", "cmp"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  testsupport::SourceTree tree;
  tree.File("small.txt", "small");
  tree.Stamp();
  const std::string big = tree.Root() + "/big.bin";
  const uint64_t size = 3ull << 30;
  { std::ofstream(big, std::ios::binary).close(); }
  std::filesystem::resize_file(big, size);
  // Marks where the extents meet, so a misplaced descriptor shows.
  const uint64_t marks[] = {0, (1ull << 30) - 2048 - 3, (1ull << 30), (2ull << 30) - 4093, size - 16};
  for (const uint64_t mark : marks)
    WriteAt(big, mark, "MARK" + std::to_string(mark));

  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  image.Udf = 1;
  image.Iso9660 = 0;
  const std::string iso = tree.Scratch("big.iso");
  ASSERT_EQ(image.SaveAs(iso.c_str(), nullptr, 0), 0) << image.LastErrorText;
  EXPECT_EQ(UdfInfo(iso).at("numfiles"), "2");

  OrvekISOControl reopened;
  ASSERT_EQ(OpenImageInto(reopened, iso.c_str(), 0, nullptr, nullptr), 0);
  auto *node = static_cast<OrvekISONodeFile *>(reopened.Root->FindChild("big.bin"));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Size, size);
  for (const uint64_t mark : marks) {
    const std::string want = "MARK" + std::to_string(mark);
    std::string got(want.size(), '\0');
    ASSERT_EQ(node->ReadData(got.data(), mark, uint32_t(got.size())), 0);
    EXPECT_EQ(got, want) << mark;
  }

  // Streamed into cmp, so the test needs disk room for one image, not two copies.
  const std::string same =
      RunPeer("7z x -so " + ShellQuote(iso) + " big.bin 2>/dev/null | cmp - " + ShellQuote(big) + " && echo same");
  EXPECT_NE(same.find("same"), std::string::npos) << same;
}

} // namespace
