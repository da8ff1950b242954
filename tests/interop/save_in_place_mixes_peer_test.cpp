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
#include "engine/image/open_image.h"
#include "support/failing_writes.h"
#include "support/image_files.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/source_tree.h"

namespace {

using Files = std::map<std::string, std::string>;

// ISO level 2 keeps the names as they are, also without Joliet.
struct Mix {
  testsupport::FileSystemMix systems;
  bool boot;        // a boot file is set before the save in place
  const char *peer; // extracts the saved image ("" for none)
};

const Mix kMixes[] = {
    {{"Iso", 0, 0, 0, 1, 0, 0, 2}, false, "xorriso"},
    {{"IsoJolietRockRidge", 1, 1, 0, 1, 0, 0, 2}, false, "xorriso"},
    {{"IsoJolietRockRidgeBoot", 1, 1, 0, 1, 0, 0, 2}, true, "xorriso"},
    {{"IsoUdf", 0, 0, 1, 1, 0, 0, 2}, false, "xorriso"},
    {{"IsoJolietUdfBoot", 1, 0, 1, 1, 0, 0, 2}, true, "xorriso"},
    {{"UdfOnly", 0, 0, 1, 0, 0, 0, 2}, false, "7z"},
    {{"Xbox", 0, 0, 0, 0, 1, 0, 2}, false, ""},
    {{"Psp", 0, 0, 0, 1, 0, 1, 2}, false, "xorriso"},
};

void PrintTo(const Mix &mix, std::ostream *out) { *out << mix.systems.name; }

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
}

// A write that fails anywhere fails the save, and the image opens again
// with the old tree and data or, once the new volume is complete, the new.
TEST_P(InPlaceMixes, FailedWriteLeavesAnImageThatOpens) {
  ASSERT_FALSE(HasFatalFailure());
  const std::string original = testsupport::ReadWholeFile(iso);
  Files before, after;
  std::vector<uint64_t> offsets;
  {
    OrvekISOControl probe;
    before = Opened(probe);
    after = before;
    probe.Close();
    auto *reader = new testsupport::FailingWrites();
    ASSERT_EQ(OpenImageFromReader(probe, reader, iso.c_str(), nullptr, nullptr), 0);
    Edit(probe, after);
    ASSERT_EQ(probe.SaveInPlace(nullptr, 0), 0) << probe.LastErrorText;
    offsets = reader->Offsets;
  }
  for (size_t fail = 0; fail < offsets.size(); ++fail) {
    SCOPED_TRACE("write " + std::to_string(fail) + " of " + std::to_string(offsets.size()) + " fails");
    testsupport::WriteWholeFile(iso, original);
    {
      OrvekISOControl failing;
      ASSERT_EQ(OpenImageFromReader(failing, new testsupport::FailingWrites(int64_t(fail)), iso.c_str(), nullptr,
                                    nullptr),
                0);
      Files ignored = before;
      Edit(failing, ignored);
      EXPECT_NE(failing.SaveInPlace(nullptr, 0), 0);
    }
    OrvekISOControl again;
    const Files got = Opened(again);
    EXPECT_TRUE(got == before || got == after);
  }
}

INSTANTIATE_TEST_SUITE_P(Mixes, InPlaceMixes, ::testing::ValuesIn(kMixes),
                         [](const ::testing::TestParamInfo<Mix> &info) { return std::string(info.param.systems.name); });

} // namespace
