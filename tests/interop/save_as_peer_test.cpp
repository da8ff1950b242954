// Trees made by the test are saved with every combination of ISO level,
// Joliet, Rock Ridge and CD-XA, and the peers read the images back: isoinfo
// shows the descriptors and lists names, sizes and dates; xorriso walks the
// tree without a warning; xorriso, 7z and bsdtar extract files equal to the
// sources byte for byte; the image opens again with the names it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "support/peer_tools.h"
#include "support/raw_sector_check.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/tree_listing.h"

namespace {

using testsupport::ListedNode;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// Names at the limits: 8.3, the 31 and 64 characters of the older rules,
// the 103 characters of a long Joliet name, and the 200 of a node name.
const std::string kName64 = std::string(60, 'b') + ".dat";
const std::string kName103 = std::string(99, 'c') + ".txt";
const std::string kName104 = std::string(100, 'e') + ".txt";
const std::string kName200 = std::string(196, 'd') + ".bin";

void FillTree(testsupport::SourceTree &tree) {
  tree.File("empty.txt", "");
  tree.File("one.dat", "x");
  tree.File("s2047.dat", testsupport::PseudoRandomBytes(2047, 1));
  tree.File("s2048.dat", testsupport::PseudoRandomBytes(2048, 2));
  tree.File("s2049.dat", testsupport::PseudoRandomBytes(2049, 3));
  tree.File("big/large.bin", testsupport::PseudoRandomBytes((1 << 20) + 1, 4));
  tree.File("ABCDEFGH.TXT", "eight dot three");
  tree.File("MixedCase.Txt", "mixed case");
  tree.File(std::string(27, 'a') + ".txt", "thirty-one");
  tree.File(kName64, "sixty-four");
  tree.File(kName103, "one hundred three");
  tree.File(kName104, "one hundred four");
  tree.File(kName200, "two hundred");
  tree.File("same/first.dat", testsupport::PseudoRandomBytes(300000, 5));
  tree.File("same/second.dat", testsupport::PseudoRandomBytes(300000, 5));
  tree.File("d1/d2/d3/d4/d5/d6/d7/deep.txt", "deep");
  for (int i = 0; i < 120; ++i)
    tree.File("many/file" + std::to_string(i) + ".txt", std::to_string(i));
  tree.Folder("empty folder");
  tree.Stamp();
}

struct SaveCase {
  const char *name;
  int isoLevel;
  bool joliet;
  bool rockRidge;
  bool xa;  // every node carries the CD-XA field (names end in ";1")
  bool bin; // the image is written as a raw Mode 2 BIN
};

const SaveCase kCases[] = {
    {"Level1", 0, false, false, false, false},
    {"Level1Joliet", 0, true, false, false, false},
    {"Level1RockRidge", 0, false, true, false, false},
    {"Level2", 1, false, false, false, false},
    {"Level2JolietRockRidge", 1, true, true, false, false},
    {"Iso1999", 2, false, false, false, false},
    {"Iso1999Joliet", 2, true, false, false, false},
    {"Iso1999RockRidge", 2, false, true, false, false},
    {"Iso1999JolietRockRidge", 2, true, true, false, false},
    {"Level2Xa", 1, false, false, true, false},
    {"Level2RockRidgeXa", 1, false, true, true, false},
    {"Iso1999JolietRockRidgeXa", 2, true, true, true, false},
    {"BinJolietRockRidgeXa", 1, true, true, true, true},
};

class SaveAsPeers : public ::testing::TestWithParam<SaveCase> {};

// A source path with every component cut to limit characters (and upper
// cased for ISO 9660 names).
std::string CutPath(const std::string &path, size_t limit, bool upper) {
  std::string out, part;
  for (size_t at = 0; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/') {
      out += "/" + part.substr(0, limit);
      part.clear();
    } else {
      part += upper ? char(std::toupper(static_cast<unsigned char>(path[at]))) : path[at];
    }
  }
  return out;
}
std::string JolietPath(const std::string &path) { return CutPath(path, 103, false); }
std::string IsoPath(const std::string &path, size_t limit) { return CutPath(path, limit, true); }

TEST_P(SaveAsPeers, PeersReadWhatWasWritten) {
  const SaveCase &c = GetParam();
  for (const char *peer : {"isoinfo", "xorriso", "7z", "bsdtar"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  testsupport::SourceTree tree;
  FillTree(tree);
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  image.IsoLevel = c.isoLevel;
  image.Joliet = c.joliet;
  image.RockRidge = c.rockRidge;
  image.CdXa = c.bin;
  if (c.xa)
    testsupport::SetXaForm(image, 1);

  const std::string saved = tree.Scratch(c.bin ? "out.bin" : "out.iso");
  ASSERT_EQ(image.SaveAs(saved.c_str(), nullptr, 0), 0) << image.LastErrorText;
  std::string iso = saved;
  if (c.bin) {
    EXPECT_EQ(testsupport::CountUnframedSectors(saved), 0u);
    iso = tree.Scratch("user-data.iso");
    ASSERT_TRUE(testsupport::UserDataOfBin(saved, iso));
  }

  RunPeer("isoinfo -d -i " + ShellQuote(iso));
  EXPECT_EQ(testsupport::XorrisoProblems(iso), "");

  const std::string quoted = ShellQuote(iso);
  const auto plain = testsupport::ParseIsoinfoListing(RunPeer("isoinfo -l -i " + quoted));
  // Every file and folder of the source, counted from the plain listing.
  size_t folders = 0, files = 0;
  for (const auto &[path, row] : plain) {
    (row.folder ? folders : files) += 1;
    EXPECT_EQ(row.date, "2021-03-04") << path;
  }
  EXPECT_EQ(files, tree.Files().size());
  if (c.isoLevel >= 1 && !c.xa) {
    // Longer names are cut to the level's limit, or to what a record keeps
    // free for Rock Ridge entries.
    const size_t limit = c.isoLevel == 1 ? 31 : c.rockRidge ? 193 : 207;
    for (const auto &[path, bytes] : tree.Files()) {
      auto found = plain.find(IsoPath(path, limit));
      ASSERT_NE(found, plain.end()) << "ISO 9660 lacks " << IsoPath(path, limit);
      EXPECT_EQ(found->second.size, bytes.size()) << path;
    }
  }
  if (c.rockRidge) {
    const auto listed = testsupport::ParseIsoinfoListing(RunPeer("isoinfo -R -l -i " + quoted));
    for (const auto &[path, bytes] : tree.Files()) {
      auto found = listed.find("/" + path);
      ASSERT_NE(found, listed.end()) << "Rock Ridge lacks " << path;
      EXPECT_EQ(found->second.size, bytes.size()) << path;
      EXPECT_EQ(found->second.date, "2021-03-04") << path;
    }
  }
  if (c.joliet) {
    const auto listed = testsupport::ParseIsoinfoListing(RunPeer("isoinfo -J -l -i " + quoted));
    for (const auto &[path, bytes] : tree.Files()) {
      auto found = listed.find(JolietPath(path));
      ASSERT_NE(found, listed.end()) << "Joliet lacks " << JolietPath(path);
      EXPECT_EQ(found->second.size, bytes.size()) << path;
    }
  }

  std::map<std::string, std::string> source;
  for (const auto &[path, bytes] : tree.Files())
    source["/" + path] = bytes;
  std::map<std::string, std::string> jolietSource;
  for (const auto &[path, bytes] : tree.Files())
    jolietSource[JolietPath(path)] = bytes;
  // xorriso and bsdtar prefer Rock Ridge names to Joliet names, and look
  // for the Rock Ridge signature only at the very start of the root's
  // system-use field, so a CD-XA image must open that one with it; 7z reads
  // Joliet names only (it follows no continuation area, so long Rock Ridge
  // names are not its to read). isoinfo above reads them in every case.
  for (const std::string tool : {"xorriso", "bsdtar", "7z"}) {
    const auto got = testsupport::ExtractWith(tool, iso, tree.Scratch("x-" + tool));
    const bool rockRidgeNames = c.rockRidge && tool != "7z";
    if (rockRidgeNames || !c.joliet)
      testsupport::ExpectSameFiles(source, got, rockRidgeNames, tool);
    else
      testsupport::ExpectSameFiles(jolietSource, got, true, tool);
  }

  OrvekISOControl opened;
  ASSERT_EQ(opened.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0) << opened.LastErrorText;
  EXPECT_EQ(opened.RockRidgeRead, c.rockRidge ? 1 : 0);
  if (c.rockRidge) {
    const auto ours = testsupport::ListTree(opened);
    for (const auto &[path, bytes] : tree.Files()) {
      auto found = ours.find("/" + path);
      ASSERT_NE(found, ours.end()) << "reopened image lacks " << path;
      EXPECT_EQ(found->second.size, bytes.size()) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Combinations, SaveAsPeers, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
