// Images with UDF saved in place, once and twice: made by us (UDF alone, as
// a bridge, with Joliet), given UDF only by a save in place of an ISO 9660
// image, or made by genisoimage. After every save no stale volume
// structure is left for a reader to find: 7z tests and lists the image
// without a complaint, udfinfo finds nothing wrong, and 7z and vesk -x
// extract every file as it should be. A partition that lay apart from the
// volume's own structures stays where it was, so pycdlib (which reads only
// such a partition, and only beside ISO 9660) reads every file through UDF;
// one that a save in place laid out from sector 16 stays there, where it
// may overlap the volume's structures (udfinfo's only allowed warning).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "support/image_files.h"
#include "support/in_place_failures.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/source_tree.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using testsupport::RunPeer;
using testsupport::ShellQuote;

enum class Origin {
  Ours,        // saved as a new image by us
  UdfInPlace,  // an ISO 9660 image of ours given UDF by a save in place
  Genisoimage, // genisoimage -udf
};

struct ResaveCase {
  const char *name;
  Origin origin;
  testsupport::FileSystemMix mix; // ours: the image's file systems
  const char *partition;          // where the saved volume's partition starts
  bool pycdlib;                   // ISO 9660 beside a partition apart
};

const ResaveCase kCases[] = {
    {"OursUdfOnly", Origin::Ours, {"", 0, 0, 1, 0, 0, 0, 2}, "257", false},
    {"OursBridge", Origin::Ours, {"", 0, 0, 1, 1, 0, 0, 2}, "257", true},
    {"OursJolietBridge", Origin::Ours, {"", 1, 0, 1, 1, 0, 0, 2}, "257", true},
    {"UdfGivenInPlace", Origin::UdfInPlace, {"", 1, 1, 0, 1, 0, 0, 2}, "16", false},
    {"Genisoimage", Origin::Genisoimage, {}, "257", true},
};

void PrintTo(const ResaveCase &c, std::ostream *out) { *out << c.name; }

// udfinfo's lines that warn or report an error, and the first sector of
// the partition ("start=N, blocks=M, type=PSPACE").
struct UdfinfoReport {
  std::string complaints, partition;
};

UdfinfoReport Udfinfo(const std::string &iso) {
  std::istringstream lines(RunPeer("udfinfo " + ShellQuote(iso) + " 2>&1"));
  std::string line;
  UdfinfoReport report;
  while (std::getline(lines, line)) {
    if (line.find("arning") != std::string::npos || line.find("rror") != std::string::npos)
      report.complaints += line + "\n";
    if (line.find("type=PSPACE") != std::string::npos && line.rfind("start=", 0) == 0)
      report.partition = line.substr(6, line.find(',') - 6);
  }
  return report;
}

class UdfResave : public ::testing::TestWithParam<ResaveCase> {
protected:
  void SetUp() override {
    for (const char *peer : {"udfinfo", "7z", "genisoimage"})
      testsupport::RequirePeer(peer);
    tree.File("keep.txt", "kept");
    tree.File("gone.bin", testsupport::PseudoRandomBytes(50000, 1));
    tree.File("sub/inner.bin", testsupport::PseudoRandomBytes(200001, 2));
    for (int i = 0; i < 60; ++i)
      tree.File("many/file " + std::to_string(i) + ".txt", std::to_string(i));
    tree.Stamp();
    for (const auto &[path, bytes] : tree.Files())
      files["/" + path] = bytes;
    const ResaveCase &c = GetParam();
    if (c.origin == Origin::Genisoimage) {
      RunPeer("genisoimage -quiet -input-charset utf-8 -udf -o " + ShellQuote(iso) + " " + ShellQuote(tree.Root()));
      return;
    }
    OrvekISOControl made;
    ASSERT_EQ(testsupport::BuildImageOfTree(made, tree.Root()), 0);
    testsupport::ApplyMix(made, c.mix);
    ASSERT_EQ(made.SaveAs(iso.c_str(), nullptr, 0), 0) << made.LastErrorText;
  }

  // Opens the image, adds a file (and takes one away on the first save),
  // gives it UDF when the case asks, and saves it in place.
  void EditAndSaveInPlace(int round) {
    OrvekISOControl image;
    ASSERT_EQ(OpenImageInto(image, iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    const std::string name = "added " + std::to_string(round) + ".bin";
    const std::string added = tree.Scratch(name);
    testsupport::WriteWholeFile(added, testsupport::PseudoRandomBytes(30000 + round, 10 + round));
    ASSERT_EQ(image.Root->AddPath(added.c_str(), nullptr), 0);
    files["/" + name] = testsupport::ReadWholeFile(added);
    if (round == 1) {
      ASSERT_EQ(image.Root->RemoveChild(image.Root->FindChild("gone.bin")), 0);
      files.erase("/gone.bin");
      if (GetParam().origin == Origin::UdfInPlace)
        image.Udf = 1;
    }
    image.SetModified(1);
    ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  }

  void ExpectReadersAgree(const std::string &when) {
    SCOPED_TRACE(when);
    const std::string tested = RunPeer("7z t " + ShellQuote(iso) + " 2>&1");
    EXPECT_NE(tested.find("Everything is Ok"), std::string::npos) << tested;
    const std::string listed = RunPeer("7z l -slt " + ShellQuote(iso) + " 2>&1");
    EXPECT_NE(listed.find("\nType = Udf\n"), std::string::npos) << listed;
    for (const char *complaint : {"Error", "Warning"})
      EXPECT_EQ(listed.find(complaint), std::string::npos) << listed;
    const UdfinfoReport udfinfo = Udfinfo(iso);
    // genisoimage's own volume is not ours to judge (pycdlib refuses it:
    // "Reserved data not 0!"); once saved by us it is.
    if (GetParam().origin != Origin::Genisoimage || when != "made") {
      EXPECT_EQ(udfinfo.partition, GetParam().partition);
      if (GetParam().pycdlib) {
        const std::string folder = tree.Scratch("x-pycdlib-" + when);
        testsupport::ExpectSameFiles(files, testsupport::ExtractWith("pycdlib", iso, folder), true, "pycdlib");
      }
    }
    // Only a partition from sector 16 may overlap the volume's own structures.
    const std::string overlap = "udfinfo: Warning: Partition Space overlaps with other blocks\n";
    if (udfinfo.partition != "16" || udfinfo.complaints != overlap) {
      EXPECT_EQ(udfinfo.complaints, "");
    }
    testsupport::ExpectSameFiles(files, testsupport::ExtractWith("7z", iso, tree.Scratch("x-7z-" + when)), true, "7z");

    const std::string out = tree.Scratch("x-vesk-" + when);
    fs::create_directories(out);
    const testsupport::VeskRun run = testsupport::RunVesk({iso, "-x", out}, tree.Root() + "/..");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    Files got;
    for (const auto &entry : fs::recursive_directory_iterator(out))
      if (entry.is_regular_file())
        got["/" + fs::relative(entry.path(), out).string()] = testsupport::ReadWholeFile(entry.path().string());
    testsupport::ExpectSameFiles(files, got, true, "vesk -x");
  }

  testsupport::SourceTree tree;
  std::string iso = tree.Scratch("image.iso");
  Files files;
};

TEST_P(UdfResave, NoStaleVolumeIsLeftBehind) {
  ASSERT_FALSE(HasFatalFailure());
  if (GetParam().origin != Origin::UdfInPlace)
    ExpectReadersAgree("made");
  for (int round = 1; round <= 2; ++round) {
    EditAndSaveInPlace(round);
    ASSERT_FALSE(HasFatalFailure());
    ExpectReadersAgree("saved in place " + std::to_string(round));
  }
}

// A save in place that stops at any write (a kill, a full disk) leaves the
// old volume or the new one for a reader that goes by the anchor, the
// descriptors and the file set at the partition's start: the file set,
// which the new descriptors share with the old ones, is written last. The
// anchors behind the end and the one at 256 cannot change in one write:
// stopped between the two, the image has anchors that disagree, which
// pycdlib refuses.
TEST(UdfResaveStopped, EveryStopLeavesTheOldVolumeOrTheNew) {
  testsupport::RequirePeer("udfinfo");
  testsupport::SourceTree tree;
  tree.File("keep.txt", "kept");
  tree.File("gone.bin", testsupport::PseudoRandomBytes(20000, 1));
  tree.File("sub/inner.bin", testsupport::PseudoRandomBytes(9000, 2));
  tree.Stamp();
  const std::string iso = tree.Scratch("image.iso");
  {
    OrvekISOControl made;
    ASSERT_EQ(testsupport::BuildImageOfTree(made, tree.Root()), 0);
    testsupport::ApplyMix(made, {"", 0, 0, 1, 1, 0, 0, 2});
    ASSERT_EQ(made.SaveAs(iso.c_str(), nullptr, 0), 0) << made.LastErrorText;
  }
  const std::string original = testsupport::ReadWholeFile(iso);
  Files before, after;
  for (const auto &[path, bytes] : tree.Files())
    before["/" + path] = bytes;
  after = before;
  const std::string added = tree.Scratch("added.bin");
  testsupport::WriteWholeFile(added, testsupport::PseudoRandomBytes(7000, 3));
  after["/added.bin"] = testsupport::ReadWholeFile(added);
  after.erase("/gone.bin");
  const testsupport::InPlaceEdit edit = [&](OrvekISOControl &image) {
    ASSERT_EQ(image.Root->AddPath(added.c_str(), nullptr), 0);
    ASSERT_EQ(image.Root->RemoveChild(image.Root->FindChild("gone.bin")), 0);
    image.SetModified(1);
  };
  const std::vector<uint64_t> writes = testsupport::WritesOfInPlaceSave(iso, edit);
  ASSERT_FALSE(writes.empty());
  int disagreeing = 0;
  testsupport::ForEachFailingWrite(iso, original, writes.size(), edit, [&](size_t fail) {
    std::string complaint;
    const Files got = testsupport::ExtractWith("pycdlib", iso, tree.Scratch("x-" + std::to_string(fail)), &complaint);
    if (complaint.find("Anchor points do not match") != std::string::npos)
      ++disagreeing;
    else
      EXPECT_TRUE(complaint.empty() && (got == before || got == after)) << complaint << got.size() << " files";
  });
  EXPECT_LE(disagreeing, 1);
}

INSTANTIATE_TEST_SUITE_P(Origins, UdfResave, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
