// Images made by xorriso are edited and saved in place; isoinfo (through
// Rock Ridge and Joliet), xorriso and 7z must then read every file equal to
// what the tree holds, and our own reader must open the result again. An
// image that was not changed must not be touched at all.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "platform/file.h"
#include "platform/file_times.h"
#include "support/image_files.h"
#include "support/in_place_failures.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/source_tree.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;
using Files = std::map<std::string, std::string>; // "/a/b" -> bytes

// Fixture shared by the tests: SetUp builds the source tree and fills expected with it, each test
// has xorriso make the image with its flags through Make, and the member image is the control that
// tests open, edit and save in place.
class InPlace : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"xorriso", "isoinfo", "7z"})
      testsupport::RequirePeer(peer);
    tree.File("keep.txt", "kept as it was");
    tree.File("gone.bin", testsupport::PseudoRandomBytes(70000, 1));
    tree.File("old name.dat", testsupport::PseudoRandomBytes(5000, 2));
    tree.File("sub/inner.bin", testsupport::PseudoRandomBytes(300001, 3));
    tree.File("sub/deeper/small.txt", "small");
    tree.File("zz/last.bin", testsupport::PseudoRandomBytes(1 << 20, 4));
    tree.Stamp();
    // Keys get a leading slash so expected matches the "/a/b" paths used by Files, Edit and the
    // readers.
    for (const auto &[path, bytes] : tree.Files())
      expected["/" + path] = bytes;
    iso = tree.Scratch("image.iso");
  }

  void Make(const std::string &flags) {
    // Make must come before any Open, since SetUp only names the iso path; xorriso's stderr is
    // discarded, so a failed build shows up as a failed Open.
    RunPeer("xorriso -as mkisofs " + flags + " -o " + ShellQuote(iso) + " " + ShellQuote(tree.Root()) + " 2>/dev/null");
  }

  int Open(OrvekISOControl &into) { return OpenImageInto(into, iso.c_str(), 0, nullptr, nullptr); }

  // Walks the path one name at a time from the root, and returns null once any name is not found.
  // For example, "/sub/deeper/small.txt" looks up "sub" (from 1 to the slash at 4), then "deeper"
  // (5 to 11), then "small.txt", and stops there because no slash follows. Every node before the
  // last is cast to a tree node.
  static OrvekISONodeObject *Find(OrvekISOControl &in, const std::string &path) {
    OrvekISONodeObject *node = in.Root;
    size_t from = 1;
    while (node && from <= path.size()) {
      const size_t slash = path.find('/', from);
      const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
      node = static_cast<OrvekISONodeTree *>(node)->FindChild(name.c_str());
      if (slash == std::string::npos)
        break;
      from = slash + 1;
    }
    return node;
  }

  // Added, deleted and renamed files, as a user would; files follows.
  void Edit(OrvekISOControl &in, Files &files) {
    // The space in the added name checks that both the save and the peers handle such names.
    const std::string added = tree.Scratch("added file.txt");
    testsupport::WriteWholeFile(added, testsupport::PseudoRandomBytes(123457, 9));
    OrvekISONodeObject *node = nullptr;
    ASSERT_EQ(in.Root->AddPath(added.c_str(), &node), 0);
    files["/added file.txt"] = testsupport::ReadWholeFile(added);
    OrvekISONodeObject *gone = Find(in, "/gone.bin");
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(in.Root->RemoveChild(gone), 0);
    files.erase("/gone.bin");
    OrvekISONodeObject *renamed = Find(in, "/old name.dat");
    ASSERT_NE(renamed, nullptr);
    ASSERT_EQ(renamed->Rename("new name.dat"), 0);
    // The bytes are copied before the old key is erased; in the other order, operator[] would copy
    // the entry it had just recreated empty.
    files["/new name.dat"] = files["/old name.dat"];
    files.erase("/old name.dat");
    // Without this flag the save in place leaves the file alone, as UnmodifiedImageIsLeftUntouched
    // checks.
    in.SetModified(1);
  }

  // Every reader sees every file as expected.
  void ExpectPeersRead(bool joliet) {
    // An empty string means xorriso reported no problem with the image.
    EXPECT_EQ(testsupport::XorrisoProblems(iso), "");
    for (const char *tool : {"xorriso", "7z"})
      testsupport::ExpectSameFiles(
          expected, testsupport::ExtractWith(tool, iso, tree.Scratch(std::string("x-") + tool)), true, tool);
    // isoinfo reads each file through Rock Ridge (-R) and, if the image has one, through the
    // Joliet tree (-J); both the listed size and the bytes it extracts must match.
    for (const char *mode : {"-R", "-J"}) {
      if (std::string(mode) == "-J" && !joliet)
        continue;
      const auto listed =
          testsupport::ParseIsoinfoListing(RunPeer("isoinfo -l " + std::string(mode) + " -i " + ShellQuote(iso)));
      for (const auto &[path, bytes] : expected) {
        const auto row = listed.find(path);
        ASSERT_NE(row, listed.end()) << mode << " lacks " << path;
        EXPECT_EQ(row->second.size, bytes.size()) << mode << " " << path;
        EXPECT_TRUE(RunPeer("isoinfo -i " + ShellQuote(iso) + " " + mode + " -x " + ShellQuote(path)) == bytes)
            << mode << " differs in " << path;
      }
    }
    // Last of all, our own reader must open the result again.
    OrvekISOControl again;
    ASSERT_EQ(Open(again), 0) << again.LastErrorText;
  }

  testsupport::SourceTree tree;
  Files expected;
  std::string iso;
  OrvekISOControl image;
};

TEST_F(InPlace, EditedJolietRockRidgeImageReadsRight) {
  Make("-J -R");
  ASSERT_EQ(Open(image), 0) << image.LastErrorText;
  Edit(image, expected);
  ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  ExpectPeersRead(true);
}

TEST_F(InPlace, JolietAddedToAPrimaryOnlyImage) {
  Make("-R");
  ASSERT_EQ(Open(image), 0) << image.LastErrorText;
  // The image is opened with no Joliet tree; setting the flag and marking the image modified makes
  // the save in place add one, which isoinfo -d must then report.
  image.Joliet = 1;
  image.SetModified(1);
  ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  EXPECT_NE(RunPeer("isoinfo -d -i " + ShellQuote(iso)).find("Joliet with UCS level 3"), std::string::npos);
  ExpectPeersRead(true);
}

TEST_F(InPlace, UnmodifiedImageIsLeftUntouched) {
  Make("-J -R");
  const std::string before = testsupport::ReadWholeFile(iso);
  platform::FileTimes was;
  ASSERT_TRUE(platform::GetFileTimes(iso, was));
  ASSERT_EQ(Open(image), 0) << image.LastErrorText;
  // The image is opened but never marked modified, so the save must leave both the bytes and the
  // modification time unchanged.
  ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0);
  platform::FileTimes now;
  ASSERT_TRUE(platform::GetFileTimes(iso, now));
  EXPECT_TRUE(testsupport::ReadWholeFile(iso) == before);
  EXPECT_EQ(now.modify.seconds, was.modify.seconds);
  EXPECT_EQ(now.modify.nanoseconds, was.modify.nanoseconds);
}

// A write that fails anywhere fails the save; up to the write of the new
// volume descriptors the image still opens with its old tree and data.
TEST_F(InPlace, FailedWriteAtAnyPointLeavesAnImageThatOpens) {
  Make("-J -R");
  const std::string original = testsupport::ReadWholeFile(iso);
  const Files before = expected;
  Files after = expected;
  const std::vector<uint64_t> offsets =
      testsupport::WritesOfInPlaceSave(iso, [&](OrvekISOControl &in) { Edit(in, after); });
  size_t descriptors = 0;
  // Finds the first write at 16 * 2048 bytes, which is sector 16, where the volume descriptors
  // start.
  while (descriptors < offsets.size() && offsets[descriptors] != 16 * 2048)
    ++descriptors;
  ASSERT_LT(descriptors, offsets.size()) << "no write of the descriptor set";
  // More than three writes must come before the descriptor write, so failures during the earlier
  // writes are walked too.
  ASSERT_GT(descriptors, 3u);

  testsupport::ForEachFailingWrite(
      iso, original, offsets.size(),
      [&](OrvekISOControl &in) {
        // Edit reads "/old name.dat" from the map, so it starts from a copy of the real tree even
        // though the result is thrown away.
        Files ignored = before;
        Edit(in, ignored);
      },
      [&](size_t fail) {
        OrvekISOControl again;
        ASSERT_EQ(Open(again), 0) << again.LastErrorText;
        const Files got = testsupport::ReadImageFiles(again);
        // A failure at a position up to the descriptor write's index in offsets must leave the old
        // tree; a later one must leave the new tree.
        const Files &want = fail <= descriptors ? before : after;
        EXPECT_EQ(testsupport::XorrisoProblems(iso), "");
        // Both directions are checked, so a missing file, a changed file and an extra file are
        // each reported by name.
        for (const auto &[name, bytes] : want)
          if (got.count(name) == 0 || got.at(name) != bytes)
            ADD_FAILURE() << name << (got.count(name) ? " differs" : " is missing");
        for (const auto &[name, bytes] : got)
          if (want.count(name) == 0)
            ADD_FAILURE() << name << " is extra";
      });
}

} // namespace
