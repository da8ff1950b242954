// The tree of an opened image lives in memory its image owns (the entries,
// their names and record copies): editing it, copying names out of it,
// saving it and closing it must behave as for nodes on the heap. The
// sanitizer build checks that nothing reads that memory once it is gone.
// thread lane: removed folders are deleted on tracked background threads.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "support/peer_tools.h"
#include "support/source_tree.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

constexpr const char *kLongName = "a name longer than thirty-one characters, kept by Rock Ridge.txt";

void CollectNodes(OrvekISONodeTree *folder, std::vector<OrvekISONodeObject *> &out) {
  for (OrvekISONodeObject *child : folder->Children) {
    out.push_back(child);
    if (child->IsFolder())
      CollectNodes(static_cast<OrvekISONodeTree *>(child), out);
  }
}

// The allocator's runs as "start+length used" words, in address order.
std::string Runs(OrvekISOMemMgr &allocator) {
  std::string runs;
  allocator.ForEachExtent([&](const _SECTOR_EXTENT &e) {
    runs += std::to_string(e.Start) + "+" + std::to_string(e.Length) + (e.InUse ? "u " : "f ");
  });
  return runs;
}

class OpenedTree : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    testsupport::RequirePeer("isoinfo");
    ASSERT_FALSE(HasFatalFailure());
    tree.File("folder/one.txt", "one");
    tree.File("folder/inner/two.txt", "two two");
    tree.File(kLongName, "long");
    tree.File("private.txt", "secret");
    tree.Folder("empty");
    ASSERT_EQ(chmod((tree.Root() + "/private.txt").c_str(), 0600), 0);
    tree.Stamp();
    iso = tree.Scratch("in.iso");
    RunPeer("xorriso -as mkisofs -R -J -quiet -o " + ShellQuote(iso) + " " + ShellQuote(tree.Root()) + " 2>&1");
    ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  }

  OrvekISONodeObject *Child(const char *name) { return image.Root->FindChild(name); }

  testsupport::SourceTree tree;
  std::string iso;
  OrvekISOControl image;
};

TEST_F(OpenedTree, LoadedEntriesComeFromTheImageAndAddedOnesFromTheHeap) {
  std::vector<OrvekISONodeObject *> nodes;
  CollectNodes(image.Root, nodes);
  ASSERT_EQ(nodes.size(), 7u);
  for (OrvekISONodeObject *node : nodes)
    EXPECT_NE(node->ArenaBytes, 0) << node->Name.GetData();
  EXPECT_EQ(image.Root->ArenaBytes, 0);
  OrvekISONodeObject *added = nullptr;
  ASSERT_EQ(image.Root->AddPath((tree.Root() + "/folder/one.txt").c_str(), &added), 0);
  EXPECT_EQ(added->ArenaBytes, 0);
}

// A loaded folder's children array holds room for its entries and no more:
// an opened image of many small folders held a whole growth step (128
// pointers) in each.
TEST_F(OpenedTree, LoadedFoldersHoldRoomForTheirEntriesOnly) {
  std::vector<OrvekISONodeObject *> nodes;
  CollectNodes(image.Root, nodes);
  nodes.push_back(image.Root);
  int folders = 0;
  for (OrvekISONodeObject *node : nodes) {
    if (!node->IsFolder())
      continue;
    ++folders;
    const auto *folder = static_cast<OrvekISONodeTree *>(node);
    EXPECT_EQ(folder->Children.GetCapacity(), folder->Children.GetCount()) << node->Name.GetData();
  }
  EXPECT_EQ(folders, 4);
}

// Names and record copies taken out of the tree stay whole after the image
// closes; the allocator is left as a new one; edits, a copy and a save work
// on the loaded entries, and the save keeps what their records said.
TEST_F(OpenedTree, EditSaveAndCloseKeepEverythingApart) {
  OrvekISONodeObject *longFile = Child(kLongName);
  ASSERT_NE(longFile, nullptr);
  const _bufferPtr<char> keptName = longFile->Name;
  const _bufferPtr<unsigned char> keptRecord = longFile->SystemUse;
  ASSERT_GE(keptRecord.GetSize(), 5);
  EXPECT_EQ(keptRecord[0], 0) << "the area alone is kept";

  ASSERT_EQ(longFile->Rename("renamed.txt"), 0);
  ASSERT_EQ(image.Root->RemoveChild(Child("folder")), 0); // a loaded folder, deleted in the background
  OrvekISONodeObject *copied = nullptr;
  ASSERT_EQ(static_cast<OrvekISONodeTree *>(Child("empty"))->CopyNode(Child("private.txt"), &copied), 0);
  ASSERT_NE(copied, nullptr);

  const std::string out = tree.Scratch("out.iso");
  ASSERT_EQ(image.SaveAs(out.c_str(), nullptr, 0), 0) << image.LastErrorText;
  const std::string listing = RunPeer("isoinfo -R -l -i " + ShellQuote(out));
  const auto rows = testsupport::ParseIsoinfoListing(listing);
  std::vector<std::string> paths;
  for (const auto &[path, row] : rows)
    paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/empty", "/empty/private.txt", "/private.txt", "/renamed.txt"}));
  // The permissions came from the loaded records' PX entries.
  EXPECT_NE(listing.find("-rw-------"), std::string::npos) << listing;

  OrvekISOControl fresh;
  ASSERT_EQ(image.Close(), 0);
  EXPECT_EQ(image.UsedSectors.load(), fresh.UsedSectors.load());
  EXPECT_EQ(Runs(image.Allocator), Runs(fresh.Allocator));
  EXPECT_STREQ(keptName.GetData(), kLongName);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(keptRecord.GetData()) + 1, 2), "PX");
  // Open again: the same tree as before, from memory the close gave back.
  ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  ASSERT_NE(Child(kLongName), nullptr);
  EXPECT_NE(Child("folder"), nullptr);
}

// Sector buffers are not zero-filled before they are read into; one whose
// read came up short is, so none carries stale heap bytes on.
TEST_F(OpenedTree, AShortSectorReadLeavesNoStaleBytes) {
  const uint32_t sectors = uint32_t(image.ImageSectorCount());
  _bufferPtr<char> buffer(0);
  EXPECT_EQ(image.ReadSectorsToBuffer(sectors - 1, 2, buffer), ISO_ERR_READ);
  ASSERT_EQ(buffer.GetSize(), 4096);
  EXPECT_EQ(std::string(buffer.GetData(), 4096), std::string(4096, '\0'));
  ASSERT_EQ(image.ReadSectorsToBuffer(16, 1, buffer), 0);
  EXPECT_EQ(std::string(buffer.GetData() + 1, 5), "CD001");
}

} // namespace
