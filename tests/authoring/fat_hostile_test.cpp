// Hostile FAT images end in an error code: loops, cross links, tables that
// overrun, folders that lead back to an ancestor, and names that would
// leave the extraction target.
#include <gtest/gtest.h>

#include <fstream>

#include "authoring/fat_test_helpers.h"
#include "platform/byte_order.h"

namespace {

using testsupport::ScratchDir;
using testsupport::ShellQuote;

// A blank 1.44 MB image from mkfs.fat, patched in place: root at 9728,
// data (cluster 2) at 16896, FAT copies at 512 and 5120.
class HostileImage {
public:
  // Makes a fresh 1440 KB image with mkfs.fat, so every case starts from the same blank layout
  // that the fixed offsets in this class assume.
  explicit HostileImage(const std::string &path) : path_(path) {
    testsupport::RequirePeer("mkfs.fat");
    testsupport::RunPeer("mkfs.fat -C " + ShellQuote(path) + " 1440 >/dev/null");
  }
  // Opening with in|out changes only the n bytes at offset and keeps the rest of the file. Each
  // call opens and closes its own stream, so one patch is finished before the next patch starts or
  // Open reads the image.
  void Patch(uint64_t offset, const uint8_t *bytes, size_t n) {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(offset));
    file.write(reinterpret_cast<const char *>(bytes), std::streamsize(n));
  }
  // A short entry in slot `slot` of the directory at `base`.
  void Entry(uint64_t base, int slot, const char name[12], uint8_t attributes, uint16_t cluster, uint32_t size) {
    // Byte 11 takes the attributes (0x20 for the files, 0x10 for the folders here), 26 the first
    // cluster and 28 the size. The times and the high cluster word stay zero. Slot k sits at base
    // + k * 32, so slot 1 of the root is at 9760.
    uint8_t e[32] = {};
    std::memcpy(e, name, 11);
    e[11] = attributes;
    put_le16(e + 24, 0x5A21); // some date in 2025
    put_le16(e + 26, cluster);
    put_le32(e + 28, size);
    Patch(base + uint64_t(slot) * 32, e, 32);
  }
  // One long-name entry (the whole name, up to 13 units) for a short name.
  void LongName(uint64_t base, int slot, const std::u16string &name, const char shortName[12]) {
    // Byte 0 is 0x41: sequence 1 with the 0x40 last-entry bit, so this one entry is the whole long
    // name. Byte 13 holds the checksum of the 11-byte short name, which ties the entry to the
    // short entry the caller puts in the next slot.
    uint8_t e[32] = {};
    e[0] = 0x41;
    e[11] = 0x0F;
    e[13] = ShortNameChecksum(reinterpret_cast<const uint8_t *>(shortName));
    // The 13 UTF-16 units sit at 5 offsets from byte 1, 6 from byte 14 and 2 from byte 28. After
    // the name comes one 0 unit, then 0xFFFF. For u".." that is '.', '.', 0 and then ten 0xFFFF
    // units. A 13-unit name gets no terminator.
    static const int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (size_t k = 0; k < 13; ++k)
      put_le16(e + kOffsets[k], k < name.size() ? uint16_t(name[k]) : k == name.size() ? 0 : 0xFFFF);
    Patch(base + uint64_t(slot) * 32, e, 32);
  }
  // Sets FAT12 entry n in both copies.
  void Fat(uint32_t n, uint16_t value) {
    // 512 and 5120 are the two 9-sector copies. Writing both keeps them equal, so only the
    // second_fat_copy_damaged case has copies that differ.
    for (uint64_t fat : {512u, 512u + 9 * 512u}) {
      std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
      uint8_t pair[2];
      // A FAT12 entry takes 12 bits starting at byte n * 3 / 2. For even n it is the low 12 bits
      // of that little-endian word, and for odd n the high 12 bits. For n = 2 that is byte 3, and
      // the top nibble, which belongs to entry 3, is kept. For n = 3 the word starts at byte 4:
      // the low nibble is kept and value << 4 is stored.
      file.seekg(std::streamoff(fat + n * 3 / 2));
      file.read(reinterpret_cast<char *>(pair), 2);
      uint16_t word = get_le16(pair);
      word = (n & 1) ? uint16_t((word & 0x000F) | (value << 4)) : uint16_t((word & 0xF000) | (value & 0xFFF));
      put_le16(pair, word);
      file.seekp(std::streamoff(fat + n * 3 / 2));
      file.write(reinterpret_cast<const char *>(pair), 2);
    }
  }
  // 9728 = 19 * 512: one reserved sector plus two FATs of 9 sectors. 224 root entries of 32 bytes
  // add 7168 more, which puts the data area at 16896.
  static constexpr uint64_t kRoot = 9728;
  // Cluster numbers start at 2, and each cluster is one 512-byte sector here, so Cluster(3) is
  // 17408.
  static uint64_t Cluster(uint32_t n) { return 16896 + uint64_t(n - 2) * 512; }

private:
  std::string path_;
};

// name becomes the suffix of the test name, make patches the blank image, and expected is the code
// Open must return.
struct Case {
  const char *name;
  void (*make)(HostileImage &);
  int expected;
};

const Case kCases[] = {
    {"looping_file_chain",
     [](HostileImage &h) {
       // A size of 2048 asks for four clusters, but the chain 2→3→2 never reaches an end mark.
       h.Entry(HostileImage::kRoot, 0, "LOOP    BIN", 0x20, 2, 2048);
       h.Fat(2, 3);
       h.Fat(3, 2);
     },
     DI_ERR_CHAIN_END},
    {"cross_linked_files",
     [](HostileImage &h) {
       // ONE's chain 2→3→end runs through cluster 3, where TWO also starts, so the two files share
       // that cluster.
       h.Entry(HostileImage::kRoot, 0, "ONE     BIN", 0x20, 2, 1024);
       h.Entry(HostileImage::kRoot, 1, "TWO     BIN", 0x20, 3, 512);
       h.Fat(2, 3);
       h.Fat(3, 0xFFF);
     },
     DI_ERR_CHAIN_END},
    {"chain_into_free_cluster",
     [](HostileImage &h) {
       h.Entry(HostileImage::kRoot, 0, "HOLE    BIN", 0x20, 2, 1024);
       // Cluster 7 is still 0 (free) in the blank image, so the chain steps into a free cluster.
       h.Fat(2, 7);
     },
     DI_ERR_CHAIN_ZERO},
    {"folder_pointing_at_its_parent",
     [](HostileImage &h) {
       // SUB lives in cluster 2. Its directory holds ".", then ".." at cluster 0 (the root), then
       // BACK, which points at cluster 2 again, so the folder holds itself.
       h.Entry(HostileImage::kRoot, 0, "SUB        ", 0x10, 2, 0);
       h.Fat(2, 0xFFF);
       h.Entry(HostileImage::Cluster(2), 0, ".          ", 0x10, 2, 0);
       h.Entry(HostileImage::Cluster(2), 1, "..         ", 0x10, 0, 0);
       h.Entry(HostileImage::Cluster(2), 2, "BACK       ", 0x10, 2, 0);
     },
     DI_ERR_CHAIN_END},
    {"folder_pointing_at_the_root", [](HostileImage &h) { h.Entry(HostileImage::kRoot, 0, "ROOTAGN    ", 0x10, 0, 0); },
     DI_ERR_BAD_FOLDER},
    {"folder_chain_loop",
     [](HostileImage &h) {
       h.Entry(HostileImage::kRoot, 0, "SUB        ", 0x10, 2, 0);
       // The folder's only FAT entry points at itself, so its chain is 2→2.
       h.Fat(2, 2);
     },
     DI_ERR_CHAIN_END},
    {"fat_table_overruns_the_file",
     [](HostileImage &h) {
       const uint8_t huge[2] = {0xFF, 0xFF};
       // 0xFFFF sectors per FAT puts the two tables far past the end of the 1474560-byte file.
       h.Patch(22, huge, 2); // sectors per FAT
     },
     DI_ERR_NOT_FAT},
    {"overhead_beyond_the_volume",
     [](HostileImage &h) {
       const uint8_t reserved[2] = {0x00, 0x0C}; // 3072 reserved sectors of 2880
       h.Patch(14, reserved, 2);
     },
     DI_ERR_NOT_FAT},
    {"second_fat_copy_damaged",
     [](HostileImage &h) {
       const uint8_t bad[3] = {0xF0, 0xFF, 0xFE};
       // Changes the first bytes of the second FAT copy at 5120 and leaves the first copy as
       // mkfs.fat wrote it.
       h.Patch(512 + 9 * 512, bad, 3);
     },
     DI_ERR_NOT_FAT},
    {"boot_jump_unknown",
     [](HostileImage &h) {
       const uint8_t jump = 0xEA;
       // Byte 0 holds the boot jump. It is replaced with 0xEA, which the case expects Open to
       // reject as not FAT.
       h.Patch(0, &jump, 1);
     },
     DI_ERR_NOT_FAT},
};

class Hostile : public ::testing::TestWithParam<Case> {};

// Besides the code, a failed Open must leave no root tree and no image file behind, so the control
// ends up closed.
TEST_P(Hostile, OpenEndsInAnErrorCode) {
  ScratchDir scratch;
  HostileImage image(scratch / "hostile.img");
  GetParam().make(image);
  OrvekFATControl fat;
  // The path is built again from scratch because HostileImage keeps path_ private.
  EXPECT_EQ(fat.Open((scratch / "hostile.img").c_str()), GetParam().expected);
  EXPECT_EQ(fat.IsOpen(), 0);
  EXPECT_EQ(fat.Root, nullptr);
  EXPECT_EQ(fat.ImageFile, nullptr);
}

// The name lambda gives each case a name such as
// Images/Hostile.OpenEndsInAnErrorCode/looping_file_chain. The names in kCases are distinct and
// use only letters and underscores, as the test names need.
INSTANTIATE_TEST_SUITE_P(Images, Hostile, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostileNames, ExtractionRefusesNamesThatLeaveTheTarget) {
  struct Name {
    std::u16string longName;
    const char *shortName;
  };
  // "..", parent steps with a forward slash and with a backslash, a name with a slash inside, and
  // "." each try to name a path outside the target or the target itself.
  const Name kNames[] = {{u"..", "DOTDOT  TXT"},
                         {u"../escape", "ESCAPE     "},
                         {u"..\\escape", "ESCAPE2    "},
                         {u"a/b", "AB         "},
                         {u".", "DOT        "}};
  for (const Name &name : kNames) {
    // Each name gets its own scratch folder, so a file written by one name cannot affect the
    // listing for the next.
    ScratchDir scratch;
    HostileImage image(scratch / "names.img");
    image.LongName(HostileImage::kRoot, 0, name.longName, name.shortName);
    // The long name sits in slot 0 and its short entry in slot 1, with five bytes of data in
    // cluster 2. The image itself is valid, which is why Open must return 0.
    image.Entry(HostileImage::kRoot, 1, name.shortName, 0x20, 2, 5);
    image.Fat(2, 0xFFF);
    image.Patch(HostileImage::Cluster(2), reinterpret_cast<const uint8_t *>("evil!"), 5);
    OrvekFATControl fat;
    ASSERT_EQ(fat.Open((scratch / "names.img").c_str()), 0);
    const std::string target = scratch / "inside/target";
    std::filesystem::create_directories(target);
    // Extract must report failure (1) for the refused name.
    EXPECT_EQ(fat.Root->Extract(target.c_str(), 1, nullptr, 0), 1);
    // Nothing anywhere in the scratch folder but the image and the empty target.
    std::set<std::string> found;
    // The listing is relative to scratch, so a file written next to the target, above it or inside
    // it shows up as an extra path.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(scratch.path()))
      found.insert(std::filesystem::relative(entry.path(), scratch.path()).string());
    EXPECT_EQ(found, (std::set<std::string>{"names.img", "inside", "inside/target"}));
  }
}

TEST(HostileNames, ExtractionDoesNotFollowALinkAtTheDestination) {
  ScratchDir scratch;
  HostileImage image(scratch / "link.img");
  image.Entry(HostileImage::kRoot, 0, "FILE    TXT", 0x20, 2, 5);
  image.Fat(2, 0xFFF);
  image.Patch(HostileImage::Cluster(2), reinterpret_cast<const uint8_t *>("bytes"), 5);
  const std::string outside = scratch / "outside.txt";
  testsupport::WriteWholeFile(outside, "untouched");
  const std::string target = scratch / "target";
  std::filesystem::create_directories(target);
  // FILE.TXT in the target is a symlink to a file outside it. Extraction must succeed, leave the
  // outside file as it was, and put a regular file with the image's bytes where the link was.
  std::filesystem::create_symlink(outside, target + "/FILE.TXT");
  OrvekFATControl fat;
  ASSERT_EQ(fat.Open((scratch / "link.img").c_str()), 0);
  EXPECT_EQ(fat.Root->Extract(target.c_str(), 1, nullptr, 0), 0);
  EXPECT_EQ(testsupport::ReadWholeFile(outside), "untouched");
  EXPECT_EQ(testsupport::ReadWholeFile(target + "/FILE.TXT"), "bytes");
  EXPECT_FALSE(std::filesystem::is_symlink(target + "/FILE.TXT"));
}

} // namespace

// Five files, the third of which is damaged (its entry gives its data no
// cluster): extracting the root goes on past it, and names it alone.
TEST(HostileEntries, ExtractionGoesOnPastADamagedFile) {
  ScratchDir scratch;
  HostileImage image(scratch / "five.img");
  const char *names[] = {"ONE     TXT", "TWO     TXT", "THREE   TXT", "FOUR    TXT", "FIVE    TXT"};
  for (int i = 0; i < 5; ++i) {
    // The third file (i == 2) gets cluster 0 even though its size is 5. The others get clusters 2,
    // 3, 5 and 6, each with an end mark and the bytes "file1" to "file5".
    const uint16_t cluster = i == 2 ? 0 : uint16_t(2 + i);
    image.Entry(HostileImage::kRoot, i, names[i], 0x20, cluster, 5);
    if (cluster != 0) {
      image.Fat(cluster, 0xFFF);
      const std::string bytes = "file" + std::to_string(i + 1);
      image.Patch(HostileImage::Cluster(cluster), reinterpret_cast<const uint8_t *>(bytes.data()), 5);
    }
  }
  OrvekFATControl fat;
  ASSERT_EQ(fat.Open((scratch / "five.img").c_str()), 0);
  const std::string target = scratch / "target";
  std::filesystem::create_directories(target);
  // The result is 1 because of the damaged file, yet the four sound files are still written.
  EXPECT_EQ(fat.Root->Extract(target.c_str(), 1, nullptr, 0), 1);
  EXPECT_NE(fat.LastErrorText.find("THREE.TXT' is damaged"), std::string::npos) << fat.LastErrorText;
  // The error text must be a single line.
  EXPECT_EQ(fat.LastErrorText.find('\n'), std::string::npos) << fat.LastErrorText;
  std::set<std::string> found;
  for (const auto &entry : std::filesystem::directory_iterator(target))
    found.insert(entry.path().filename().string());
  EXPECT_EQ(found, (std::set<std::string>{"ONE.TXT", "TWO.TXT", "FOUR.TXT", "FIVE.TXT"}));
  // FIVE.TXT comes after the damaged entry, and its bytes show that its own cluster was read.
  EXPECT_EQ(testsupport::ReadWholeFile(target + "/FIVE.TXT"), "file5");
}
