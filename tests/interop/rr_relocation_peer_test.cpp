// Trees deeper than ISO 9660's eight levels, written by peers that relocate
// the deep folders (a "CL" record where a folder was, the folder itself with
// "RE" in a relocation folder): opened through Rock Ridge, the tree is the
// source tree as xorriso shows it, files extract byte for byte, and a save
// of the opened image holds the deep tree in place for the peers.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "support/image_outline.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/tree_listing.h"

namespace {

using testsupport::ListedNode;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// Twelve folders deep, with files at the top, above, at and below the
// level where relocation starts, and an empty folder at the bottom.
void FillDeepTree(testsupport::SourceTree &src) {
  src.File("top.txt", "top");
  std::string path;
  for (int level = 1; level <= 12; ++level) {
    path += (level > 1 ? "/d" : "d") + std::to_string(level);
    if (level == 1 || level >= 7)
      src.File(path + "/f" + std::to_string(level) + ".dat",
               testsupport::PseudoRandomBytes(size_t(level) * 1000 + 1, uint32_t(level)));
  }
  src.File("d1/d2/d3/d4/d5/d6/d7/d8/side/s.txt", "side");
  src.Folder(path + "/empty");
  src.Stamp();
}

// What `xorriso -find / -exec lsdl` shows: folders, and files with their sizes.
std::map<std::string, ListedNode> XorrisoRows(const std::string &iso) {
  std::istringstream lines(RunPeer("xorriso -indev " + ShellQuote(iso) + " -find / -exec lsdl 2>/dev/null"));
  std::map<std::string, ListedNode> rows;
  for (std::string line; std::getline(lines, line);) {
    const size_t quote = line.find('\'');
    if (quote == std::string::npos || line.size() < quote + 2)
      continue;
    const std::string path = line.substr(quote + 1, line.size() - quote - 2);
    if (path == "/")
      continue;
    std::istringstream fields(line);
    std::string mode, links, user, group;
    ListedNode row;
    fields >> mode >> links >> user >> group >> row.size;
    row.folder = mode[0] == 'd';
    if (row.folder)
      row.size = 0;
    rows[path] = row;
  }
  return rows;
}

struct RelocatingPeer {
  const char *name;
  const char *make; // IMG and SRC stand for the image and the source folder
  // The relocation folder stays in xorriso's view (empty) unless the
  // writer marked it as moved itself.
  bool relocationFolderShown;
};

const RelocatingPeer kPeers[] = {
    {"genisoimage", "genisoimage -quiet -R -o IMG SRC", true},
    {"xorriso", "xorriso -as mkisofs -R -rr_reloc_dir rr_moved -o IMG SRC 2>/dev/null", false},
};

class RelocatedPeerImage : public ::testing::TestWithParam<RelocatingPeer> {};

TEST_P(RelocatedPeerImage, OpensAsTheSourceTreeAndSavesItInPlace) {
  const RelocatingPeer &c = GetParam();
  for (const char *tool : {"genisoimage", "xorriso", "isoinfo"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree src;
  FillDeepTree(src);
  const std::string made = src.Scratch("peer.iso");
  std::string command = c.make;
  command.replace(command.find("IMG"), 3, ShellQuote(made));
  command.replace(command.find("SRC"), 3, ShellQuote(src.Root()));
  RunPeer(command);
  ASSERT_FALSE(HasFailure());
  // The peer did relocate: the plain ISO 9660 tree has the relocation folder.
  const auto plain = testsupport::ParseIsoinfoListing(RunPeer("isoinfo -l -i " + ShellQuote(made)));
  ASSERT_EQ(plain.count("/RR_MOVED"), 1u);

  OrvekISOControl image;
  ASSERT_EQ(image.OpenImage(made.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  ASSERT_EQ(image.RockRidgeRead, 1);
  const std::string ours = testsupport::OutlineImage(made, false);
  EXPECT_EQ(ours, testsupport::OutlineRows(XorrisoRows(made)));
  EXPECT_EQ(ours.find("/rr_moved/") != std::string::npos, c.relocationFolderShown) << ours;
  std::map<std::string, uint64_t> files, sourceFiles;
  for (const auto &[path, row] : testsupport::ListTree(image))
    if (!row.folder)
      files[path] = row.size;
  std::map<std::string, std::string> source;
  for (const auto &[path, bytes] : src.Files()) {
    source["/" + path] = bytes;
    sourceFiles["/" + path] = bytes.size();
  }
  EXPECT_EQ(files, sourceFiles);
  for (const auto &[path, row] : testsupport::ListTree(image)) {
    if (path == "/rr_moved")
      continue; // made by the peer, dated now
    EXPECT_EQ(row.date, testsupport::kSourceStamp) << path;
  }

  testsupport::ScratchDir out;
  ASSERT_EQ(image.Root->ExtractToDisk(out.path().c_str(), 1, nullptr, 0), 0);
  for (const auto &[path, bytes] : source)
    EXPECT_TRUE(testsupport::ReadWholeFile(out.path() + path) == bytes) << path;

  // Saved, the deep folders stand in place with no relocation entries left.
  // A changed image is laid out anew (an unchanged one would be copied).
  image.SetModified(1);
  const std::string saved = src.Scratch("saved.iso");
  ASSERT_EQ(image.SaveAs(saved.c_str(), nullptr, 0), 0) << image.LastErrorText;
  EXPECT_EQ(testsupport::XorrisoProblems(saved), "");
  EXPECT_EQ(testsupport::OutlineRows(XorrisoRows(saved)), ours);
  const auto listed = testsupport::ParseIsoinfoListing(RunPeer("isoinfo -R -l -i " + ShellQuote(saved)));
  for (const auto &[path, size] : sourceFiles) {
    auto found = listed.find(path);
    ASSERT_NE(found, listed.end()) << "isoinfo -R lacks " << path;
    EXPECT_EQ(found->second.size, size) << path;
  }
  testsupport::ExpectSameFiles(source, testsupport::ExtractWith("xorriso", saved, src.Scratch("x")), true, "xorriso");
}

INSTANTIATE_TEST_SUITE_P(Peers, RelocatedPeerImage, ::testing::ValuesIn(kPeers),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
