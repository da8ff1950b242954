// One image object written several times in a row: what a run remembers on
// the nodes (where it put a file's data) must not pass for what the next run
// did, even when the next run's context lives at the same address. A UDF-only
// image is the case that shows it: no ISO 9660 pass places the data first.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "support/image_files.h"
#include "support/saved_image.h"
#include "support/source_tree.h"

namespace {

class RunPlacements : public ::testing::Test {
protected:
  void SetUp() override {
    tree.File("first.bin", testsupport::PseudoRandomBytes(50000, 1));
    tree.Stamp();
    ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
    testsupport::ApplyMix(image, testsupport::FileSystemMix{"UdfOnly", 0, 0, 1, 0, 0, 0, 0});
  }
  // Adds a file in front of the others, so the next layout differs.
  void AddFile(const std::string &name, uint32_t seed) {
    const std::string path = tree.Scratch(name);
    testsupport::WriteWholeFile(path, testsupport::PseudoRandomBytes(30000, seed));
    ASSERT_EQ(image.Root->AddPath(path.c_str(), nullptr), 0);
    expected["/" + name] = testsupport::ReadWholeFile(path);
  }
  // The files of an image file as our reader reads them back.
  std::map<std::string, std::string> FilesOf(const std::string &path) {
    OrvekISOControl opened;
    EXPECT_EQ(OpenImageInto(opened, path.c_str(), 0, nullptr, nullptr), 0) << opened.LastErrorText;
    return testsupport::ReadImageFiles(opened);
  }
  static int Save(OrvekISOControl &image, const std::string &path) { return image.SaveAs(path.c_str(), nullptr, 0); }

  testsupport::SourceTree tree;
  OrvekISOControl image;
  std::map<std::string, std::string> expected{{"/first.bin", testsupport::PseudoRandomBytes(50000, 1)}};
};

TEST_F(RunPlacements, SecondSaveAsWritesItsOwnPlaces) {
  ASSERT_EQ(Save(image, tree.Scratch("one.iso")), 0) << image.LastErrorText;
  AddFile("added.bin", 2);
  ASSERT_EQ(Save(image, tree.Scratch("two.iso")), 0) << image.LastErrorText;
  EXPECT_TRUE(FilesOf(tree.Scratch("two.iso")) == expected);
}

TEST_F(RunPlacements, SecondDiscLayoutWritesItsOwnPlaces) {
  for (int round = 0; round < 2; ++round) {
    if (round == 1)
      AddFile("added.bin", 3);
    OrvekCDMemMgr disc(2048, tree.Scratch("").c_str(), 0, OrvekCDMemMgr::kDiscEndSector);
    ASSERT_EQ(image.WriteDiscLayout(&disc, nullptr, 0), 0) << image.LastErrorText;
    std::string bytes(disc.Length, '\0');
    disc.Seek(0, 0);
    ASSERT_EQ(disc.Read(bytes.data(), bytes.size()), bytes.size());
    const std::string path = tree.Scratch("disc" + std::to_string(round) + ".iso");
    testsupport::WriteWholeFile(path, bytes);
    EXPECT_TRUE(FilesOf(path) == expected) << "round " << round;
  }
}

} // namespace
