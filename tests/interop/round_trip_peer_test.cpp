// An image made by xorriso is opened, edited and saved again: the peers
// then find the edited tree, the unchanged files copied byte for byte out
// of the old image and the new ones from disk, with Rock Ridge and Joliet.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/source_tree.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// An image of four files is opened, one file is removed and one is added, then it is saved.
// Isoinfo listings and extractions by three tools must match the edited tree.
TEST(RoundTrip, EditedXorrisoImageReadsBackEverywhere) {
  for (const char *peer : {"xorriso", "7z", "bsdtar", "isoinfo"})
    testsupport::RequirePeer(peer);
  // The test stops if a missing peer produced a fatal failure.
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  testsupport::SourceTree tree;
  tree.File("keep/notes.txt", "kept as it was");
  tree.File("keep/data.bin", testsupport::PseudoRandomBytes(100001, 7));
  tree.File("drop.txt", "removed by the edit");
  tree.File("A long name that only Rock Ridge and Joliet keep.txt", "long");
  // Stamp fixes the file dates. The date check below expects 2021-03-04 for a kept file.
  tree.Stamp();
  const std::string original = tree.Scratch("original.iso");
  RunPeer("xorriso -as mkisofs -R -J -o " + ShellQuote(original) + " " + ShellQuote(tree.Root()) + " 2>/dev/null");

  OrvekISOControl image;
  ASSERT_EQ(OpenImageInto(image, original.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  OrvekISONodeObject *drop = image.Root->FindChild("drop.txt");
  ASSERT_NE(drop, nullptr);
  ASSERT_EQ(image.Root->RemoveChild(drop), 0);
  const std::string added = tree.Scratch("added.dat");
  testsupport::WriteWholeFile(added, testsupport::PseudoRandomBytes(5000, 8));
  // The new file goes in at the root under its own name, as /added.dat.
  ASSERT_EQ(image.Root->AddPath(added.c_str(), nullptr), 0);
  // Both extensions are switched on before saving, so the long name survives through Rock Ridge
  // and Joliet.
  image.RockRidge = 1;
  image.Joliet = 1;

  const std::string saved = tree.Scratch("edited.iso");
  ASSERT_EQ(image.SaveAs(saved.c_str(), nullptr, 0), 0) << image.LastErrorText;

  // The expected tree is the sources minus drop.txt plus added.dat, keyed by absolute path.
  std::map<std::string, std::string> expected;
  for (const auto &[path, bytes] : tree.Files())
    if (path != "drop.txt")
      expected["/" + path] = bytes;
  expected["/added.dat"] = testsupport::ReadWholeFile(added);

  RunPeer("isoinfo -d -i " + ShellQuote(saved));
  EXPECT_EQ(testsupport::XorrisoProblems(saved), "");
  // The -R listing uses Rock Ridge names, so the long file name must appear whole with its size.
  const auto listed = testsupport::ParseIsoinfoListing(RunPeer("isoinfo -R -l -i " + ShellQuote(saved)));
  for (const auto &[path, bytes] : expected) {
    auto found = listed.find(path);
    ASSERT_NE(found, listed.end()) << path;
    EXPECT_EQ(found->second.size, bytes.size()) << path;
  }
  EXPECT_EQ(listed.at("/keep/notes.txt").date, "2021-03-04");
  for (const std::string tool : {"xorriso", "bsdtar", "7z"})
    testsupport::ExpectSameFiles(expected, testsupport::ExtractWith(tool, saved, tree.Scratch("x-" + tool)), true,
                                 tool);
}

} // namespace
