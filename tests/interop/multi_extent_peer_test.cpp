// A file stored in several extents (records of one name, all but the last
// flagged multi-extent, as ISO 9660 level 3 stores files of 4 GiB or more)
// is one file for vesk as for the peers: extracted whole, kept as the same
// records through a save in place that xorriso, isoinfo, 7z and bsdtar then
// read whole, and written into a new image as the new image's ISO level
// allows. The images are crafted small (a 10,240-byte file in two extents)
// or sparse (a file past 4 GiB whose data is never written), and one
// such image goes onto a disc through vesk's burn.
// thread lane: vesk reads the image ahead of the burn on a thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/udf_tag.h"
#include "platform/byte_order.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/huge_file_images.h"
#include "support/multi_extent_iso.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// The flags bytes of the records named `identifier` in the root directory
// that the volume descriptor at `descriptor` names (16 the primary, 17 the
// Joliet one), in their order.
// The flags bytes of the records named `identifier` among the records in
// image[start, end), in their order.
std::vector<uint8_t> DirectoryRecordFlags(const std::string &image, size_t start, size_t end,
                                          const std::string &identifier) {
  std::vector<uint8_t> flags;
  end = std::min(image.size(), end);
  for (size_t at = start; at + 34 <= end;) {
    const uint8_t length = uint8_t(image[at]);
    if (length == 0) {
      at = (at / 2048 + 1) * 2048;
      continue;
    }
    if (uint8_t(image[at + 32]) == identifier.size() && image.compare(at + 33, identifier.size(), identifier) == 0)
      flags.push_back(uint8_t(image[at + 25]));
    at += length;
  }
  return flags;
}

std::vector<uint8_t> RecordFlags(const std::string &image, const std::string &identifier, uint32_t descriptor = 16) {
  if (image.size() < size_t(descriptor + 1) * 2048)
    return {};
  const auto *root = reinterpret_cast<const uint8_t *>(image.data()) + size_t(descriptor) * 2048 + 156;
  const size_t start = size_t(get_le32(root + 2)) * 2048;
  return DirectoryRecordFlags(image, start, start + get_le32(root + 10), identifier);
}

// The same for an image file too large to read whole: the primary
// descriptor and the root directory are read from it.
std::vector<uint8_t> RootRecordFlags(const std::string &path, const std::string &identifier) {
  platform::File file;
  uint8_t descriptor[2048] = {};
  if (!file.Open(path, platform::OpenMode::Read) || file.ReadAt(16 * 2048, descriptor, 2048) != 2048)
    return {};
  const uint8_t *root = descriptor + 156;
  std::string directory(std::min<uint32_t>(get_le32(root + 10), 1u << 20), '\0');
  if (file.ReadAt(int64_t(get_le32(root + 2)) * 2048, directory.data(), directory.size()) != directory.size())
    return {};
  return DirectoryRecordFlags(directory, 0, directory.size(), identifier);
}

class MultiExtentPeers : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"xorriso", "isoinfo", "7z", "bsdtar"})
      testsupport::RequirePeer(peer);
    testsupport::MakeMultiExtentIso().Save(iso);
  }

  // Every peer reads b.bin whole from image.
  void PeersReadWhole(const std::string &image) {
    const std::string expected = testsupport::MultiExtentFileBytes();
    const std::string q = ShellQuote(image);
    EXPECT_TRUE(RunPeer("bsdtar -xOf " + q + " b.bin 2>/dev/null") == expected) << "bsdtar";
    EXPECT_TRUE(RunPeer("7z e -so " + q + " b.bin 2>/dev/null") == expected) << "7z";
    EXPECT_TRUE(RunPeer("isoinfo -J -i " + q + " -x /b.bin 2>/dev/null") == expected) << "isoinfo";
    const std::string out = dir / "xorriso-out.bin";
    RunPeer("xorriso -indev " + q + " -osirrox on -extract /b.bin " + ShellQuote(out) + " 2>/dev/null");
    EXPECT_TRUE(testsupport::ReadWholeFile(out) == expected) << "xorriso";
    platform::RemoveFile(out);
    EXPECT_NE(RunPeer("7z l " + q + " 2>/dev/null").find(" 10240 "), std::string::npos);
  }

  testsupport::ScratchDir dir;
  std::string iso = dir / "m.iso";
};

TEST_F(MultiExtentPeers, TheCraftedImageIsReadWholeByThePeers) { PeersReadWhole(iso); }

TEST_F(MultiExtentPeers, VeskExtractsTheFileWhole) {
  platform::MakeDirectory(dir / "out");
  const testsupport::VeskRun run = testsupport::RunVesk({"m.iso", "-x", dir / "out"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(testsupport::ReadWholeFile(dir / "out/b.bin") == testsupport::MultiExtentFileBytes());
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/a.txt"), "text");
}

// A save in place keeps the file's data where it lies and writes its two
// records again in both trees, the first flagged, the second not.
TEST_F(MultiExtentPeers, SaveInPlaceKeepsTheRecordsThatPeersReadWhole) {
  testsupport::WriteWholeFile(dir / "added.txt", "added");
  const std::vector<std::vector<std::string>> saves = {{"-l", "RELABELLED"}, {"-a", dir / "added.txt"}, {"-ar"}};
  for (const std::vector<std::string> &save : saves) {
    SCOPED_TRACE(save[0]);
    testsupport::MakeMultiExtentIso().Save(iso);
    std::vector<std::string> args = {"m.iso"};
    args.insert(args.end(), save.begin(), save.end());
    const testsupport::VeskRun run = testsupport::RunVesk(args, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string bytes = testsupport::ReadWholeFile(iso);
    EXPECT_EQ(RecordFlags(bytes, "B.BIN"), (std::vector<uint8_t>{0x80, 0x00}));
    const std::string joliet("\0b\0.\0b\0i\0n", 10);
    EXPECT_EQ(RecordFlags(bytes, joliet, 17), (std::vector<uint8_t>{0x80, 0x00}));
    PeersReadWhole(iso);
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0);
    OrvekISONodeObject *file = image.Root->FindChild("b.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size, 10240u);
    EXPECT_EQ(file->Sections.List().size(), 2u);
  }
}

// Written into a new image the file's data is one run: one record names it
// at every level.
TEST_F(MultiExtentPeers, CopyIntoANewImageAtEachLevel) {
  for (const int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0);
    image.IsoLevel = level;
    image.SetModified(1); // an unchanged image would be copied as it is
    const std::string copy = dir / ("copy" + std::to_string(level) + ".iso");
    ASSERT_EQ(image.SaveAs(copy.c_str(), nullptr, 0), 0) << image.LastErrorText;
    EXPECT_EQ(RecordFlags(testsupport::ReadWholeFile(copy), "B.BIN"), (std::vector<uint8_t>{0x00}));
    PeersReadWhole(copy);
  }
}

// The record of `identifier` in the image split into two records of the
// same name: the first names its first 6,144 bytes (flagged multi-extent),
// the second the 4,096 behind them. False when no record or no room.
bool SplitRecord(std::string &image, const std::string &identifier) {
  for (size_t at = image.find(identifier); at != std::string::npos; at = image.find(identifier, at + 1)) {
    if (at < 33 || uint8_t(image[at - 1]) != identifier.size())
      continue;
    const size_t record = at - 33;
    const size_t length = uint8_t(image[record]);
    const size_t sectorEnd = (record / 2048 + 1) * 2048;
    if (image.compare(sectorEnd - length, length, std::string(length, '\0')) != 0)
      return false; // no room left in the sector
    std::string copy = image.substr(record, length);
    auto *second = reinterpret_cast<uint8_t *>(copy.data());
    put_both32(second + 2, get_le32(second + 2) + 3);
    put_both32(second + 10, 4096);
    image.insert(record + length, copy);
    image.erase(sectorEnd, length); // the sector's zero tail gives the room
    auto *first = reinterpret_cast<uint8_t *>(&image[record]);
    put_both32(first + 10, 6144);
    first[25] |= 0x80;
    return true;
  }
  return false;
}

// The UDF file entry of a genisoimage image whose only allocation
// descriptor names 10,240 bytes split into two: 6,144 and 4,096 behind.
bool SplitUdfEntry(std::string &image) {
  for (size_t at = 16 * 2048; at + 2048 <= image.size(); at += 2048) {
    auto *entry = reinterpret_cast<uint8_t *>(&image[at]);
    if (get_le16(entry) != 261 || UdfTagChecksum(entry) != entry[4] || get_le64(entry + 56) != 10240)
      continue;
    const uint32_t ads = 176 + get_le32(entry + 168);
    if ((get_le16(entry + 34) & 7) != 0 || get_le32(entry + 172) != 8 || ads + 16 > 2048)
      return false;
    const uint32_t block = get_le32(entry + ads + 4);
    put_le32(entry + ads, 6144);
    put_le32(entry + ads + 8, 4096);
    put_le32(entry + ads + 12, block + 3);
    put_le32(entry + 172, 16);
    put_le16(entry + 10, uint16_t(get_le16(entry + 10) + 8));
    put_le16(entry + 8, UdfCrc(entry + 16, get_le16(entry + 10)));
    entry[4] = UdfTagChecksum(entry);
    return true;
  }
  return false;
}

// One image with a UDF tree and an ISO 9660 tree (and, with -J, a Joliet
// tree) whose b.bin is stored in two extents in each: the node read from
// either tree is the same file, before and after a save in place.
TEST(MultiExtentUdf, TheUdfAndTheIsoTreesGiveTheSameFile) {
  for (const char *peer : {"genisoimage", "7z"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  testsupport::SourceTree src;
  src.File("a.txt", "text");
  src.File("b.bin", testsupport::MultiExtentFileBytes());
  src.Stamp();
  // Without Joliet the UDF tree is the one shown; with it the Joliet tree.
  for (const bool joliet : {false, true}) {
    SCOPED_TRACE(joliet ? "Joliet tree" : "UDF tree");
    const std::string iso = src.Scratch(joliet ? "j.iso" : "u.iso");
    RunPeer(std::string("genisoimage -quiet -udf ") + (joliet ? "-J " : "") + "-o " + ShellQuote(iso) + " " +
            ShellQuote(src.Root()));
    std::string bytes = testsupport::ReadWholeFile(iso);
    ASSERT_TRUE(SplitRecord(bytes, "B.BIN;1"));
    if (joliet) {
      ASSERT_TRUE(SplitRecord(bytes, std::string("\0b\0.\0b\0i\0n", 10)));
    }
    ASSERT_TRUE(SplitUdfEntry(bytes));
    testsupport::WriteWholeFile(iso, bytes);
    for (const bool saved : {false, true}) {
      SCOPED_TRACE(saved ? "saved in place" : "as made");
      if (saved) {
        const testsupport::VeskRun run = testsupport::RunVesk({iso, "-l", "RELABELLED"}, src.Scratch(""));
        ASSERT_EQ(run.status, 0) << run.out;
      }
      OrvekISOControl image;
      ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
      EXPECT_EQ(image.SkippedCount, 0u);
      EXPECT_EQ(image.Root->Children.GetCount(), 2);
      auto *file = static_cast<OrvekISONodeFile *>(image.Root->FindChild("b.bin"));
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->UdfAllocation.Empty(), joliet);
      EXPECT_EQ(file->Sections.Empty(), !joliet);
      EXPECT_EQ(file->Size, 10240u);
      std::string read(10240, '\0');
      ASSERT_EQ(file->ReadData(read.data(), 0, 10240), 0);
      EXPECT_TRUE(read == testsupport::MultiExtentFileBytes());
      EXPECT_TRUE(RunPeer("7z e -so " + ShellQuote(iso) + " b.bin 2>/dev/null") == testsupport::MultiExtentFileBytes());
    }
  }
}

// A sparse image whose file passes 4 GiB: two extents, 4,294,965,248 bytes
// and 1 MiB. Only directories and a few marks in the data are ever written.
class HugeMultiExtent : public ::testing::Test {
protected:
  static constexpr uint64_t kSize = testsupport::kHugeFileBytes;

  void SetUp() override {
    for (const char *peer : {"xorriso", "isoinfo"})
      testsupport::RequirePeer(peer);
    ASSERT_TRUE(testsupport::MakeHugeMultiExtentIso(iso));
  }

  testsupport::ScratchDir dir;
  std::string iso = dir / "huge.iso";
};

TEST_F(HugeMultiExtent, IsOneFileOfItsWholeSizeAndSavesInPlaceAsTheSameRecords) {
  {
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0);
    OrvekISONodeObject *file = image.Root->FindChild("HUGE.BIN");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size, kSize);
    EXPECT_EQ(image.Root->Children.GetCount(), 1);
  }
  const testsupport::VeskRun run = testsupport::RunVesk({"huge.iso", "-l", "RELABELLED"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  std::string head(64 * 2048, '\0');
  const int fd = open(iso.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pread(fd, head.data(), head.size(), 0), ssize_t(head.size()));
  close(fd);
  EXPECT_EQ(RecordFlags(head, "HUGE.BIN"), (std::vector<uint8_t>{0x80, 0x00}));
  const std::string listed = RunPeer("xorriso -indev " + ShellQuote(iso) + " -lsl / 2>/dev/null");
  EXPECT_NE(listed.find(std::to_string(kSize)), std::string::npos) << listed;
}

// A new image at the first two levels cannot name a file of 4 GiB or more:
// the copy is refused, naming the file, and nothing is left behind.
TEST_F(HugeMultiExtent, CopyBelowIso9660_1999IsRefusedByName) {
  for (const int level : {0, 1}) {
    SCOPED_TRACE(level);
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0);
    image.IsoLevel = level;
    image.SetModified(1); // an unchanged image would be copied as it is
    const std::string copy = dir / "copy.iso";
    EXPECT_EQ(image.SaveAs(copy.c_str(), nullptr, 0), ISO_ERR_FILE_TOO_LARGE);
    EXPECT_NE(image.LastErrorText.find("\\HUGE.BIN"), std::string::npos) << image.LastErrorText;
    EXPECT_FALSE(platform::FileExists(copy));
  }
}

// Saved as a new image at ISO 9660:1999 the file is written whole, in one
// run that two records name, and stays as sparse as it came: every peer
// reads it back with its marks where they were.
TEST_F(HugeMultiExtent, SaveAsIso9660_1999WritesTheWholeFile) {
  for (const char *peer : {"7z", "bsdtar"})
    testsupport::RequirePeer(peer);
  OrvekISOControl image;
  ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0);
  image.IsoLevel = 2;
  image.SetModified(1);
  const std::string copy = dir / "copy.iso";
  ASSERT_EQ(image.SaveAs(copy.c_str(), nullptr, 0), 0) << image.LastErrorText;
  EXPECT_GT(platform::FileSize(copy), int64_t(kSize));
  EXPECT_LT(testsupport::DiskBlocks(copy), 100000u) << "the copy is not sparse";
  EXPECT_EQ(RootRecordFlags(copy, "HUGE.BIN"), (std::vector<uint8_t>{0x80, 0x00}));
  EXPECT_EQ(testsupport::PeersMisreadHugeFile(copy, dir.path()), "");
}

// vesk saves the image as ISO 9660:1999 and burns it onto a DVD-R: the
// disc holds the image, sparse as it was, and the peers read the file
// whole from it.
TEST_F(HugeMultiExtent, VeskBurnsItOntoADvdWhole) {
  for (const char *peer : {"7z", "bsdtar"})
    testsupport::RequirePeer(peer);
  const std::string medium = dir / "medium";
  testsupport::EnvOverride sleep{"ORVEK_SLEEP_SCALE", "0"};
  testsupport::EnvOverride drives{"ORVEK_DRIVES", (dir / "drives").c_str()};
  RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " new " + ShellQuote(medium) + " --profile dvd-r >/dev/null");
  testsupport::WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU WRITER\" medium=\"" + medium + "\"\n");
  const testsupport::VeskRun burn = testsupport::RunVesk({"huge.iso", "-l3", "-b", "1"}, dir.path());
  ASSERT_EQ(burn.status, 0) << burn.out << burn.err;
  const std::string disc = medium + "/sectors.bin";
  EXPECT_LT(testsupport::DiskBlocks(disc), 100000u) << "the disc is not sparse";
  const std::string size = std::to_string(platform::FileSize(iso));
  EXPECT_EQ(RunPeer("cmp -n " + size + " " + ShellQuote(disc) + " " + ShellQuote(iso) + " 2>&1 && echo same"),
            "same\n");
  EXPECT_EQ(RootRecordFlags(disc, "HUGE.BIN"), (std::vector<uint8_t>{0x80, 0x00}));
  EXPECT_EQ(testsupport::PeersMisreadHugeFile(disc, dir.path()), "");
}

// A genisoimage image whose UDF tree alone names the whole file (its
// ISO 9660 record carries a size cut to 32 bits), saved in place as
// ISO 9660:1999: the data stays where it lies, the ISO 9660 tree names it
// in two extents, and the image does not grow. Saved as a new image it is
// whole as well.
TEST(HugeUdfFile, SaveInPlaceAtIso9660_1999KeepsTheDataAndNamesItInExtents) {
  for (const char *peer : {"genisoimage", "xorriso", "7z", "bsdtar"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  testsupport::ScratchDir dir;
  const std::string iso = dir / "u.iso", copy = dir / "copy.iso";
  ASSERT_TRUE(testsupport::MakeHugeUdfIso(dir / "src", iso));
  platform::RemoveFile(dir / "src/huge.bin");
  const int64_t before = platform::FileSize(iso);
  uint32_t dataSector = 0;
  {
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    OrvekISONodeObject *file = image.Root->FindChild("huge.bin");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Size, testsupport::kHugeFileBytes) << "the UDF tree is not the one read";
    dataSector = file->StartSector;
  }
  const testsupport::VeskRun run = testsupport::RunVesk({"u.iso", "-l3", "-l", "NEWL"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_LE(platform::FileSize(iso), before + 1024 * 1024) << "the data was moved";
  EXPECT_LT(testsupport::DiskBlocks(iso), 100000u);
  EXPECT_EQ(RootRecordFlags(iso, "HUGE.BIN"), (std::vector<uint8_t>{0x80, 0x00}));
  {
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(iso.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    OrvekISONodeObject *file = image.Root->FindChild("huge.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size, testsupport::kHugeFileBytes);
    EXPECT_EQ(file->StartSector, dataSector);
    // Saved as a new image, with its UDF tree, the file is whole there too.
    image.IsoLevel = 2;
    image.SetModified(1);
    ASSERT_EQ(image.SaveAs(copy.c_str(), nullptr, 0), 0) << image.LastErrorText;
  }
  EXPECT_EQ(testsupport::PeersMisreadHugeFile(iso, dir.path()), "");
  EXPECT_LT(testsupport::DiskBlocks(copy), 100000u) << "the copy is not sparse";
  EXPECT_EQ(RootRecordFlags(copy, "HUGE.BIN"), (std::vector<uint8_t>{0x80, 0x00}));
  EXPECT_EQ(testsupport::PeersMisreadHugeFile(copy, dir.path()), "");
}

} // namespace
