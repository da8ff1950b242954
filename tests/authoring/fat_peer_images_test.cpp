// Images made by mkfs.fat and mtools open with the tree mdir shows and
// extract byte for byte as mcopy extracts them; a label entry in a root
// that mkfs.fat made is found by its attribute.
#include <gtest/gtest.h>

#include <cstring>

#include "authoring/fat_test_helpers.h"

namespace {

using testsupport::ScratchDir;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

// One row per peer-formatted image that the parameterised test below runs against.
struct PeerImage {
  const char *name;
  // fatBits is the FAT width that Open must detect for this image; the test checks it against
  // FatBits.
  const char *make; // shell command that makes an empty image at $IMG
  uint32_t fatBits;
};

// Four images come from mkfs.fat and one from mformat, so both peers' formatters are covered,
// across FAT12 and FAT16 sizes.
const PeerImage kImages[] = {
    {"floppy144", "mkfs.fat -C \"$IMG\" 1440", 12},
    {"floppy720", "mkfs.fat -C \"$IMG\" 720", 12},
    {"mformat288", "MTOOLS_SKIP_CHECK=1 mformat -C -f 2880 -i \"$IMG\" ::", 12},
    {"fat16_16mb", "mkfs.fat -C -F 16 \"$IMG\" 16384", 16},
    {"fat16_32mb", "mkfs.fat -C -F 16 \"$IMG\" 32000", 16},
};

// A source tree with the names that stress long-name handling.
void MakeSourceTree(const std::string &root) {
  const std::string thirteen = "abcdefghijklm"; // exactly one long-name entry, no terminator
  std::filesystem::create_directories(root + "/Deep/er/and/deeper/still");
  std::filesystem::create_directories(root + "/Case Folder");
  WriteWholeFile(root + "/README.TXT", "plain 8.3\n");
  // This name shares its 8.3 basis with README.TXT in the same folder, so its short name needs a
  // numeric tail.
  WriteWholeFile(root + "/readme file.txt", std::string(3000, 'r'));
  WriteWholeFile(root + "/" + thirteen, "thirteen units\n");
  // The 70000-byte body spans many clusters, and the long name needs several long-name entries.
  WriteWholeFile(root + "/A Very Long File Name With Many Parts.document", std::string(70000, 'L'));
  // The two names in this folder differ in case and in the trailing .bak, so case and extension
  // handling must keep them apart.
  WriteWholeFile(root + "/Case Folder/MixedCase.Txt", "mixed\n");
  WriteWholeFile(root + "/Case Folder/mixedcase.txt.bak", "lower\n");
  // 1025 bytes is one byte past a multiple of 512, so the last sector of the file is almost empty.
  WriteWholeFile(root + "/Deep/er/and/deeper/still/bottom.bin", std::string(1025, '\x7f'));
  // A zero-length file has no data to extract but must still appear on both sides of the
  // comparison.
  WriteWholeFile(root + "/empty", "");
}

class PeerMadeImage : public ::testing::TestWithParam<PeerImage> {};

TEST_P(PeerMadeImage, OpensWithTheSameTreeAndExtractsTheSameBytes) {
  ScratchDir scratch;
  const PeerImage &p = GetParam();
  const std::string image = scratch / "peer.img";
  const std::string source = scratch / "source";
  MakeSourceTree(source);
  testsupport::RequirePeer("mkfs.fat");
  testsupport::RequirePeer("mformat");
  // IMG is set in the same shell line so that the $IMG in p.make expands to the quoted image path.
  testsupport::RunPeer("IMG=" + ShellQuote(image) + "; " + p.make + " >/dev/null");
  // The mtools option -s copies recursively and -Q stops at the first error, so a failed copy does
  // not leave a half-filled image unnoticed.
  fattest::Mtools("mcopy", image, "-s -Q " + ShellQuote(source) + "/* ::/");
  // A deleted entry in the middle of the root.
  WriteWholeFile(scratch / "gone.txt", "deleted\n");
  fattest::Mtools("mcopy", image, ShellQuote(scratch / "gone.txt") + " ::/");
  fattest::Mtools("mdel", image, "::/gone.txt");
  // The label is written last, after the deleted entry already sits among the root's entries.
  fattest::Mtools("mlabel", image, "::PEERLABEL");

  OrvekFATControl fat;
  ASSERT_EQ(fat.Open(image.c_str()), 0);
  EXPECT_EQ(fat.FatBits, p.fatBits);
  EXPECT_STREQ(fat.VolumeLabel.GetData(), "PEERLABEL");
  // Both sides are sets of paths with a trailing '/' on folders, so order does not matter but
  // every name and its case do.
  EXPECT_EQ(fattest::OurPaths(fat), fattest::PeerPaths(image));

  const std::string ours = scratch / "ours";
  const std::string theirs = scratch / "theirs";
  std::filesystem::create_directories(ours);
  std::filesystem::create_directories(theirs);
  EXPECT_EQ(fat.Root->Extract(ours.c_str(), 0, nullptr, 0), 0);
  // The -n option lets mcopy write without asking, so the peer's extraction runs unattended next
  // to ours.
  fattest::Mtools("mcopy", image, "-s -n ::/* " + ShellQuote(theirs));
  EXPECT_TRUE(fattest::FolderContents(ours) == fattest::FolderContents(theirs));
  // The second comparison ties both extractions back to the source bytes, not only to each other.
  EXPECT_TRUE(fattest::FolderContents(ours) == fattest::FolderContents(source));
}

// The name field becomes the test name, so a failure reports which image broke.
INSTANTIATE_TEST_SUITE_P(Peers, PeerMadeImage, ::testing::ValuesIn(kImages),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PeerMadeImage, FullRootDirectory) {
  ScratchDir scratch;
  const std::string image = scratch / "full.img";
  testsupport::RequirePeer("mkfs.fat");
  // The -r 16 option limits the root to 16 entries, and the loop below fills every one of them.
  testsupport::RunPeer("mkfs.fat -C -r 16 " + ShellQuote(image) + " 360 >/dev/null");
  std::string names;
  // Each F<k>.TXT name is plain uppercase 8.3, so each file takes exactly one root slot.
  for (int k = 0; k < 16; ++k) {
    const std::string file = scratch / ("F" + std::to_string(k) + ".TXT");
    WriteWholeFile(file, std::to_string(k));
    names += ShellQuote(file) + " ";
  }
  fattest::Mtools("mcopy", image, names + "::/");
  OrvekFATControl fat;
  ASSERT_EQ(fat.Open(image.c_str()), 0);
  EXPECT_EQ(fat.Root->Children.GetCount(), 16);
  EXPECT_EQ(fattest::OurPaths(fat), fattest::PeerPaths(image));
  // No slot left: a new folder cannot be attached, and nothing is left behind.
  const int32_t freeBefore = fat.FatTable->FreeCount;
  OrvekDIObject *folder = nullptr;
  // A nullptr name asks for the default "New Folder", which needs root slots that are no longer
  // free, so the add must fail.
  EXPECT_EQ(fat.Root->FolderOperation(1, nullptr, &folder), DI_ERR_ADD_FAILED);
  EXPECT_EQ(folder, nullptr);
  // FreeCount must be unchanged, so a failed add must not keep a cluster for the folder it never
  // attached.
  EXPECT_EQ(fat.FatTable->FreeCount, freeBefore);
}

TEST(FatBootSector, LabelEntryKinds) {
  // 0x28 carries the volume-label attribute bit and must be found; 0x0F is the long-name attribute
  // combination, so that entry must not be taken as a label.
  for (const auto &[attribute, found] : {std::pair{uint8_t(0x28), true}, std::pair{uint8_t(0x0F), false}}) {
    ScratchDir scratch;
    const std::string path = scratch / "label.img";
    testsupport::RequirePeer("mkfs.fat");
    testsupport::RunPeer("mkfs.fat -C " + ShellQuote(path) + " 1440 >/dev/null");
    std::string image = testsupport::ReadWholeFile(path);
    // The eleven bytes are the space-padded label field, written at the spot that the LabelSlot
    // check below expects to be slot 0 of the root.
    std::memcpy(image.data() + 9728, "MYLABEL    ", 11);
    image[9728 + 11] = char(attribute);
    testsupport::WriteWholeFile(path, image);
    OrvekFATControl fat;
    ASSERT_EQ(fat.Open(path.c_str()), 0);
    EXPECT_STREQ(fat.VolumeLabel.GetData(), found ? "MYLABEL" : "");
    // When no label entry is found, LabelSlot holds uint32_t(-1).
    EXPECT_EQ(fat.LabelSlot, found ? 0u : uint32_t(-1));
  }
}

} // namespace
