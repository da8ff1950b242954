// vesk from end to end: an image made from the command line reads back in
// xorriso, isoinfo, 7z and bsdtar with every file equal, and an image it
// reopens gives its files back and takes further edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "support/emulated_media.h"
#include "support/image_outline.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// Fixture for an image built once per test: SetUp writes a source tree under DIR, runs vesk to
// make new.iso holding it at /tools/DIR with Joliet and Rock Ridge, and pins the exact output;
// each test then reads or edits that image.
class VeskEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    // SetUp returns at the first missing peer, so no files are written and vesk does not run.
    for (const char *peer : {"xorriso", "isoinfo", "7z", "bsdtar"}) {
      testsupport::RequirePeer(peer);
      if (HasFatalFailure())
        return;
    }
    // Names that Level 1 must shorten, mixed case, spaces, sizes around a
    // sector, a file large enough to span many writes, and depth.
    Put("readme.txt", "read me\n");
    Put("Mixed Case Name With Spaces.text", "spaces");
    Put("empty.dat", "");
    // 2048 bytes fill one sector exactly and 2049 spill one byte into a second; large.bin is 1 MiB
    // plus 3 bytes, so its last write is partial.
    Put("s2048.bin", testsupport::PseudoRandomBytes(2048, 1));
    Put("s2049.bin", testsupport::PseudoRandomBytes(2049, 2));
    Put("large.bin", testsupport::PseudoRandomBytes((1 << 20) + 3, 3));
    Put("sub/inner.txt", "inner");
    Put("sub/deeper/deepest/leaf.dat", testsupport::PseudoRandomBytes(5000, 4));
    // Made directly, not through Put, so it has no key in files; the tests check it as a folder.
    std::filesystem::create_directories(dir / "DIR/empty folder");

    // -c makes the folder tools and -f selects it, which is why -a places DIR at /tools/DIR, the
    // root Expected is given.
    const testsupport::VeskRun run = testsupport::RunVesk(
        {"new.iso", "-c", "tools", "-f", "tools", "-a", "DIR", "-l", "TOOLS CD", "-aj", "-ar"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The text is compared after WithoutProgressSteps, so only the 0% step and the closing ok are
    // pinned; the four backspaces take back '  0%'.
    ASSERT_EQ(testsupport::WithoutProgressSteps(run.out),
              std::string(testsupport::kVeskBanner) +
                  "creating folder 'tools': ok\r\nAdding 'DIR': ok\r\nSet Volume Label to 'TOOLS CD'\n"
                  "Creating 'new.iso':   0%\b\b\b\bok    \r\n");
  }

  // Writes below DIR, making parent folders first, and records the bytes in files under the path
  // relative to DIR.
  void Put(const std::string &path, const std::string &bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir / ("DIR/" + path)).parent_path());
    testsupport::WriteWholeFile(dir / ("DIR/" + path), bytes);
    files[path] = bytes;
  }

  // The source files with the place they take below a root.
  std::map<std::string, std::string> Expected(const std::string &root) const {
    std::map<std::string, std::string> placed;
    // For example, "sub/inner.txt" with root "/tools/DIR" becomes "/tools/DIR/sub/inner.txt", the
    // key form ExtractWith returns.
    for (const auto &[path, bytes] : files)
      placed[root + "/" + path] = bytes;
    return placed;
  }

  std::string Image() const { return dir / "new.iso"; }

  // A member, so the fixed epoch is in place for SetUp's vesk run and every later run in the test.
  testsupport::EnvOverride epoch{"SOURCE_DATE_EPOCH", "1600000000"};
  testsupport::ScratchDir dir;
  std::map<std::string, std::string> files; // by path below DIR
};

// Each peer must give back exactly the expected map, so an extra or a missing file fails as surely
// as changed bytes.
TEST_F(VeskEndToEnd, PeersExtractEveryFileEqual) {
  const std::map<std::string, std::string> expected = Expected("/tools/DIR");
  for (const char *tool : {"xorriso", "7z", "bsdtar"})
    EXPECT_EQ(testsupport::ExtractWith(tool, Image(), dir / (std::string("by-") + tool)), expected) << tool;
  EXPECT_EQ(testsupport::XorrisoProblems(Image()), "");
}

TEST_F(VeskEndToEnd, IsoinfoSeesLabelJolietRockRidgeAndTheTree) {
  const std::string info = RunPeer("isoinfo -d -i " + ShellQuote(Image()));
  EXPECT_NE(info.find("Volume id: TOOLS CD\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Joliet"), std::string::npos) << info;
  EXPECT_NE(info.find("Rock Ridge"), std::string::npos) << info;
  const std::string ours = testsupport::OutlineImage(Image(), false);
  EXPECT_NE(ours.find("/tools/DIR/empty folder/"), std::string::npos) << ours;
  // isoinfo's Rock Ridge and Joliet listings, parsed into the same outline rows, must each equal
  // vesk's own outline of the tree.
  for (const char *names : {"-R", "-J"})
    EXPECT_EQ(testsupport::OutlineRows(testsupport::ParseIsoinfoListing(
                  RunPeer(std::string("isoinfo -l ") + names + " -i " + ShellQuote(Image())))),
              ours)
        << names;
}

TEST_F(VeskEndToEnd, ReopenedImageExtractsWithAndWithoutPattern) {
  std::filesystem::create_directories(dir / "all");
  std::filesystem::create_directories(dir / "some");
  // The selected folder is written with a backslash. The first -x has no pattern and fills all;
  // the second takes s20*.bin into some, which matches the two top-level files and nothing in sub.
  const testsupport::VeskRun run =
      testsupport::RunVesk({"new.iso", "-f", "tools\\DIR", "-x", "all", "-x", "some", "s20*.bin"}, dir.path());
  EXPECT_EQ(run.status, 0);
  // The entries come in the order of the image's directory.
  EXPECT_EQ(run.out, std::string(testsupport::kVeskBanner) + "extracting 'empty folder': ok\r\n"
                                                             "extracting 'empty.dat': ok\r\n"
                                                             "extracting 'large.bin': ok\r\n"
                                                             "extracting 'Mixed Case Name With Spaces.text': ok\r\n"
                                                             "extracting 'readme.txt': ok\r\n"
                                                             "extracting 's2048.bin': ok\r\n"
                                                             "extracting 's2049.bin': ok\r\n"
                                                             "extracting 'sub': ok\r\n"
                                                             "extracting 's2048.bin': ok\r\n"
                                                             "extracting 's2049.bin': ok\r\n");
  std::map<std::string, std::string> all;
  // Only regular files are collected, keyed relative to all so they compare with files; the empty
  // folder holds no file and is checked apart.
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir / "all"))
    if (entry.is_regular_file())
      all[std::filesystem::relative(entry.path(), dir / "all").string()] = testsupport::ReadWholeFile(entry.path());
  EXPECT_EQ(all, files);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "all/empty folder"));
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "some/s2049.bin"), files["s2049.bin"]);
  EXPECT_FALSE(std::filesystem::exists(dir / "some/readme.txt"));
}

TEST_F(VeskEndToEnd, ReopenedImageTakesDeletingAndHidingInPlace) {
  const testsupport::VeskRun run =
      testsupport::RunVesk({"new.iso", "-f", "tools/DIR", "-d", "*.bin", "-h+", "sub", "-c", "made"}, dir.path());
  EXPECT_EQ(testsupport::WithoutProgressSteps(run.out),
            std::string(testsupport::kVeskBanner) +
                "Deleting file 'large.bin'\nDeleting file 's2048.bin'\nDeleting file 's2049.bin'\n"
                "Hiding 'sub'\ncreating folder 'made': ok\r\nSaving 'new.iso':   0%\b\b\b\bok    \r\n");
  EXPECT_EQ(run.status, 0);
  const std::string tree = testsupport::OutlineImage(Image());
  EXPECT_EQ(tree.find(".bin"), std::string::npos) << tree;
  // The outline marks the hidden sub with '*' yet still lists its child deeper.
  EXPECT_NE(tree.find("/tools/DIR/sub*/ /tools/DIR/sub/deeper/"), std::string::npos) << tree;
  EXPECT_NE(tree.find("/tools/DIR/made/"), std::string::npos) << tree;
  // Only the deleted files leave kept: the files under the hidden sub still come back from
  // xorriso.
  std::map<std::string, std::string> kept = Expected("/tools/DIR");
  for (const char *gone : {"/tools/DIR/large.bin", "/tools/DIR/s2048.bin", "/tools/DIR/s2049.bin"})
    kept.erase(gone);
  EXPECT_EQ(testsupport::ExtractWith("xorriso", Image(), dir / "after"), kept);
}

// -ab picks the El Torito emulation by the boot file's exact size and loads
// a no-emulation image in 512-byte units; xorriso reads the entry back.
TEST(VeskBootImage, EmulationAndLoadSizeFollowTheFileSize) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    size_t size;
    const char *emulation;
    int loadSize;
  } cases[] = {{512, "none", 1}, {1000, "none", 2}, {1474560, "fd1.4", 1}};
  for (const Case &c : cases) {
    testsupport::ScratchDir dir;
    // Seeding with the size gives each case different bytes.
    const std::string boot = testsupport::PseudoRandomBytes(c.size, uint32_t(c.size));
    testsupport::WriteWholeFile(dir / "boot.img", boot);
    const testsupport::VeskRun run = testsupport::RunVesk({"new.iso", "-ab", "boot.img"}, dir.path());
    EXPECT_EQ(testsupport::WithoutProgressSteps(run.out),
              std::string(testsupport::kVeskBanner) +
                  "Set bootable file 'boot.img': ok\nCreating 'new.iso':   0%\b\b\b\bok    \r\n");
    EXPECT_EQ(run.status, 0);
    const std::string report = RunPeer("xorriso -indev " + ShellQuote(dir / "new.iso") + " -report_el_torito plain");
    // The groups capture the emulation, the load size and the boot image's start block.
    const std::regex entry(R"(El Torito boot img :\s+1\s+BIOS\s+y\s+(\S+)\s+0x0000\s+0x[0-9a-f]{2}\s+(\d+)\s+(\d+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, entry)) << report;
    EXPECT_EQ(m[1].str(), c.emulation) << c.size;
    EXPECT_EQ(std::stoi(m[2].str()), c.loadSize) << c.size;
    const std::string image = testsupport::ReadWholeFile(dir / "new.iso");
    // The start block times 2048 is the byte offset, where the boot file must lie whole.
    EXPECT_TRUE(image.compare(std::stoull(m[3].str()) * 2048, boot.size(), boot) == 0) << c.size;
  }
}

} // namespace
