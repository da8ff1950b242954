// The save callback's placement protocol on a disc layout: a client that
// answers SAVE_RESERVE_FIXED reserves its places in the virtual disc, gets
// SAVE_PLACE_FILE for each file and SAVE_LAYOUT_END at the end; the file it
// placed is read from its place. And the disc must keep serving file data
// whose source changed or went after the layout only as a read error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "platform/file.h"
#include "support/saved_image.h"
#include "support/source_tree.h"

namespace {

struct Client {
  OrvekCDMemMgr *disc = nullptr;
  _CD_SECTOR_EXTENT *reserved = nullptr;
  std::vector<int> codes;
  std::string placedName;
};

int Answer(void *, uintptr_t user, int code, uintptr_t a, uintptr_t b) {
  auto *client = reinterpret_cast<Client *>(user);
  client->codes.push_back(code);
  if (code == SAVE_RESERVE_FIXED) {
    EXPECT_EQ(client->disc->AllocateAt(&client->reserved, 1000, 10, true), 0);
    return SAVE_HANDLED;
  }
  if (code == SAVE_PLACE_FILE) {
    auto *node = reinterpret_cast<OrvekISONodeObject *>(a);
    auto *question = reinterpret_cast<_FILE_PLACEMENT *>(b);
    if (std::string(node->Name.GetData()) != "placed.bin")
      return 1;
    client->placedName = node->Name.GetData();
    question->Extent = client->reserved;
    question->StartSector = client->reserved->Start;
    return SAVE_HANDLED;
  }
  return 0;
}

TEST(DiscLayoutClient, PlacesItsFileAndHearsTheEnd) {
  testsupport::SourceTree tree;
  const std::string placed = testsupport::PseudoRandomBytes(5 * 2048 + 7, 1);
  tree.File("placed.bin", placed);
  tree.File("other.bin", testsupport::PseudoRandomBytes(9000, 2));
  tree.Stamp();
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  OrvekCDMemMgr disc(2048, tree.Scratch("").c_str(), 0, OrvekCDMemMgr::kDiscEndSector);
  Client client;
  client.disc = &disc;
  ASSERT_EQ(image.WriteDiscLayout(&disc, Answer, reinterpret_cast<uintptr_t>(&client)), 0) << image.LastErrorText;
  EXPECT_EQ(client.placedName, "placed.bin");
  ASSERT_FALSE(client.codes.empty());
  EXPECT_EQ(client.codes.front(), SAVE_RESERVE_FIXED);
  EXPECT_EQ(client.codes.back(), SAVE_LAYOUT_END);
  EXPECT_EQ(std::count(client.codes.begin(), client.codes.end(), SAVE_OUTPUT_DONE), 0);

  std::string bytes(placed.size(), '\0');
  disc.Seek(int64_t(1000) * 2048, 0);
  ASSERT_EQ(disc.Read(bytes.data(), bytes.size()), bytes.size());
  EXPECT_TRUE(bytes == placed);
}

TEST(DiscLayoutClient, FileThatShrankAfterTheLayoutEndsTheBurnsRead) {
  testsupport::SourceTree tree;
  tree.File("data.bin", testsupport::PseudoRandomBytes(40000, 3));
  tree.Stamp();
  OrvekISOControl image;
  ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
  OrvekCDMemMgr disc(2048, tree.Scratch("").c_str(), 0, OrvekCDMemMgr::kDiscEndSector);
  ASSERT_EQ(image.WriteDiscLayout(&disc, nullptr, 0), 0) << image.LastErrorText;
  testsupport::WriteWholeFile(tree.Root() + "/data.bin", "short now");
  std::string all(disc.Length, '\0');
  disc.Seek(0, 0);
  EXPECT_LT(disc.Read(all.data(), all.size()), all.size());
}

} // namespace
