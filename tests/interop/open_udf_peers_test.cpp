// UDF volumes made by genisoimage (bridge images, and the same stripped to
// UDF alone) and by mkudffs (every media type: physical, virtual with an
// allocation table, sparable), and hostile variants of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/open_image.h"
#include "engine/image/udf_tag.h"
#include "engine/image/udf_volume.h"
#include "support/memory_sectors.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/udf_bridge.h"
#include "support/source_tree.h"
#include "support/tree_listing.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::RunPeer;
using testsupport::ShellQuote;

Bytes ReadImage(const std::string &path) {
  std::string s = testsupport::ReadWholeFile(path);
  return Bytes(s.begin(), s.end());
}

void SaveImage(const std::string &path, const Bytes &bytes) {
  testsupport::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Recomputes the CRC and checksum of the descriptor at `sector` after a patch.
void Retag(Bytes &image, uint32_t sector) {
  // The tag CRC covers the bytes after the 16-byte tag, for the length stored at offset 10, and it
  // is written at offset 8. The checksum at byte 4 sums the tag bytes, so it must be computed
  // after the CRC is stored. Without this step a patched descriptor would fail its tag checks.
  uint8_t *d = image.data() + size_t(sector) * 2048;
  put_le16(d + 8, UdfCrc(d + 16, get_le16(d + 10)));
  d[4] = UdfTagChecksum(d);
}

// The first sector at or after `from` whose descriptor tag has identifier `tag`.
uint32_t FindTag(const Bytes &image, uint16_t tag, uint32_t from = 16) {
  // A sector counts only if its identifier matches, its checksum is valid and its tag location at
  // offset 12 is not 0xFFFFFFFF. 0 means not found, which can never be a real result because the
  // scan starts at sector 16 or later.
  for (uint32_t s = from; s < image.size() / 2048; ++s) {
    const uint8_t *d = image.data() + size_t(s) * 2048;
    if (get_le16(d) == tag && UdfTagChecksum(d) == d[4] && get_le32(d + 12) != 0xFFFFFFFFu)
      return s;
  }
  return 0;
}

void FillSource(testsupport::SourceTree &src) {
  src.File("top.bin", "abc");
  src.File("empty.dat", "");
  src.File("big/multi.dat", testsupport::PseudoRandomBytes(100000, 2));
  src.File("a/b/c/d/e/f/g/h/i/deep.txt", "deep");
  // A 180-byte name and a nine-level path are used here. Both must come through the UDF tree and
  // the extraction intact.
  src.File(std::string(180, 'L') + ".txt", "long");
  src.Folder("emptydir");
  src.Stamp();
}

void ExpectSameFiles(const std::string &extracted, const testsupport::SourceTree &src) {
  for (const auto &[path, content] : src.Files())
    EXPECT_TRUE(testsupport::ReadWholeFile(extracted + "/" + path) == content) << path;
}

TEST(OpenUdfPeerImage, BridgeImagesShowTheTreeOfTheirPrecedence) {
  for (const char *tool : {"genisoimage", "isoinfo", "7z"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree src;
  FillSource(src);
  struct Case {
    const char *options, *listing;
    int rock_ridge, joliet;
  } cases[] = {{"-R -J", "-R", 1, 1}, {"-J", "-J", 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    std::string path = src.Scratch("bridge.iso");
    RunPeer(std::string("genisoimage -quiet -D -udf ") + c.options + " -o " + ShellQuote(path) + " " +
            ShellQuote(src.Root()));
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(path.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    EXPECT_EQ(image.RockRidgeRead, c.rock_ridge);
    EXPECT_EQ(image.JolietPresent, c.joliet);
    // The tree comes from ISO 9660, but a save is to write UDF again.
    EXPECT_EQ(image.UdfRead, 1);
    EXPECT_EQ(image.Udf, 1);
    EXPECT_EQ(image.Iso9660, 1);
    auto ours = testsupport::ListTree(image);
    // Only the first ten characters of each date are compared against the isoinfo listing.
    for (auto &[p, row] : ours)
      row.date.resize(10);
    EXPECT_EQ(ours, testsupport::ParseIsoinfoListing(
                        RunPeer(std::string("isoinfo ") + c.listing + " -l -i " + ShellQuote(path))));
  }
}

TEST(OpenUdfPeerImage, UdfTreeMatchesSevenZipAndExtracts) {
  for (const char *tool : {"genisoimage", "7z"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree src;
  FillSource(src);
  std::string bridge = src.Scratch("bridge.iso"), only = src.Scratch("udfonly.iso");
  RunPeer("genisoimage -quiet -D -udf -V UVOL -o " + ShellQuote(bridge) + " " + ShellQuote(src.Root()));
  // The same volume without ISO 9660: the recognition sequence moved to
  // sector 16 and the ISO descriptors gone.
  Bytes bytes = ReadImage(bridge);
  // StripToUdfOnly rewrites bytes in place. It returns false when the image does not have the
  // layout it expects.
  ASSERT_TRUE(testsupport::StripToUdfOnly(bytes)) << "genisoimage changed its layout";
  SaveImage(only, bytes);

  for (const std::string &path : {bridge, only}) {
    SCOPED_TRACE(path);
    bool udf_only = path == only;
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(path.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    EXPECT_EQ(image.Iso9660, udf_only ? 0 : 1);
    EXPECT_EQ(image.UdfRead, 1);
    EXPECT_STREQ(image.Label, "UVOL");
    // Both images are compared against the 7z listing of the UDF-only image, so the bridge image
    // must also yield the tree from its UDF side.
    auto peer = testsupport::ParseSevenZipListing(RunPeer("7z l -slt " + ShellQuote(only)));
    EXPECT_EQ(testsupport::ListTree(image), peer);
    testsupport::ScratchDir out;
    ASSERT_EQ(image.Root->ExtractToDisk(out.path().c_str(), 1, nullptr, 0), 0);
    ExpectSameFiles(out.path(), src);
  }
}

struct MediaCase {
  const char *media, *revision;
  UdfPartitionKind kind; // of the last partition map
  const char *root;      // what the root holds: mkudffs files a sparable 1.50 medium's spare area
};

class MkudffsImage : public ::testing::TestWithParam<MediaCase> {
protected:
  // An empty file system of 20 MiB; a write-once medium ends at its last
  // written sector, as a disc read back would.
  std::string Make(const MediaCase &c, const std::string &extra = "") {
    testsupport::RequirePeer("mkudffs");
    // Each call to Make writes the same file in this fixture's scratch directory, replacing any
    // earlier image.
    std::string path = scratch_ / "udf.iso";
    // truncate gives mkudffs a 20 MiB file to format; the extra options such as the block size go
    // before the media type.
    RunPeer("truncate -s 20M " + ShellQuote(path) + " && mkudffs " + extra + " --media-type=" + c.media +
            " --udfrev=" + c.revision + " " + ShellQuote(path) + " >/dev/null");
    // Trailing all-zero sectors are dropped for cdr images, but at least one sector is always
    // kept. For example, a file whose last 3 sectors are zero shrinks by 6144 bytes.
    if (std::string(c.media) == "cdr") {
      Bytes bytes = ReadImage(path);
      size_t end = bytes.size();
      while (end > 2048 && std::all_of(bytes.begin() + end - 2048, bytes.begin() + end, [](uint8_t b) { return !b; }))
        end -= 2048;
      bytes.resize(end);
      SaveImage(path, bytes);
    }
    return path;
  }
  testsupport::ScratchDir scratch_;
};

TEST_P(MkudffsImage, OpensWithItsPartitionKind) {
  const MediaCase &c = GetParam();
  // Physical, virtual and sparable media are each formatted with 2048-byte blocks.
  std::string path = Make(c, "-b 2048");
  ASSERT_FALSE(HasFailure());
  OrvekISOControl image;
  ASSERT_EQ(image.OpenImage(path.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  EXPECT_EQ(image.Iso9660, 0);
  EXPECT_EQ(image.Udf, 1);
  EXPECT_STREQ(image.Label, "LinuxUDF");
  std::string names;
  // Child names are joined with commas, so an empty root gives "" and the cdrw 1.50 case gives
  // "Non-Allocatable Space".
  for (const OrvekISONodeObject *child : image.Root->Children)
    names += std::string(names.empty() ? "" : ",") + child->Name.GetData();
  EXPECT_EQ(names, c.root);
  ASSERT_FALSE(image.UdfState.Partitions.empty());
  const _sPart_Info &last = image.UdfState.Partitions.back();
  EXPECT_EQ(last.Kind, c.kind);
  if (c.kind == UDF_PARTITION_VIRTUAL) {
    // For a virtual partition, the partition length must equal the number of entries read from the
    // virtual allocation table.
    EXPECT_EQ(last.Length, last.VirtualTable.size());
  }
  if (c.kind == UDF_PARTITION_SPARABLE) {
    EXPECT_FALSE(last.Sparing.Entries.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Media, MkudffsImage,
                         ::testing::Values(MediaCase{"hd", "1.50", UDF_PARTITION_PHYSICAL, ""},
                                           MediaCase{"hd", "2.01", UDF_PARTITION_PHYSICAL, ""},
                                           MediaCase{"cdr", "1.50", UDF_PARTITION_VIRTUAL, ""},
                                           MediaCase{"cdr", "2.01", UDF_PARTITION_VIRTUAL, ""},
                                           MediaCase{"cdrw", "1.50", UDF_PARTITION_SPARABLE, "Non-Allocatable Space"},
                                           MediaCase{"dvdrw", "2.01", UDF_PARTITION_SPARABLE, ""}),
                         [](const auto &info) {
                           // The name joins media and revision with the dot removed, so "cdrw" and
                           // "1.50" become "cdrw_150".
                           std::string name = std::string(info.param.media) + "_" + info.param.revision;
                           name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
                           return name;
                         });

// Hostile variants, each read straight through the volume reader as well as opened.
class HostileUdf : public MkudffsImage {};

TEST_F(HostileUdf, BlockSizeOtherThan2048IsRefused) {
  // mkudffs formats with 512-byte blocks here, and OpenImage must fail and leave the image closed.
  std::string path = Make({"hd", "2.01", UDF_PARTITION_PHYSICAL, ""}, "-b 512");
  OrvekISOControl image;
  EXPECT_NE(image.OpenImage(path.c_str(), 0, nullptr, nullptr), 0);
  EXPECT_FALSE(image.IsOpen());
}

TEST_F(HostileUdf, VirtualAllocationTableTooShortOrTooLong) {
  for (const char *revision : {"1.50", "2.01"}) {
    const Bytes made = ReadImage(Make({"cdr", revision, UDF_PARTITION_VIRTUAL, ""}, "-b 2048"));
    // 2.x tables have a 152-byte header, 1.50 ones a 36-byte trailer.
    for (uint64_t length : {uint64_t(std::string(revision) == "1.50" ? 20 : 100), uint64_t(1) << 40}) {
      SCOPED_TRACE(std::string(revision) + " " + std::to_string(length));
      Bytes bytes = made;
      // The cdr image was trimmed to its last written sector, which is where the table's file
      // entry is expected.
      uint32_t vat = uint32_t(bytes.size() / 2048 - 1); // the last written sector
      uint8_t *fe = bytes.data() + size_t(vat) * 2048;
      ASSERT_TRUE(get_le16(fe) == kTagFileEntry || get_le16(fe) == kTagExtendedFileEntry);
      // Offset 56 is the information length in both the File Entry and the Extended File Entry.
      put_le64(fe + 56, length);
      // The length lies inside the CRC'd area, so without a retag the tag check would fail first
      // and the table-size check would never be reached.
      Retag(bytes, vat);
      UdfVolume volume;
      UdfVolumeInfo info;
      EXPECT_EQ(volume.ReadVolume(testsupport::MemorySectors(bytes), bytes.size() / 2048, info), ISO_ERR_UDF_VAT);
    }
  }
}

TEST_F(HostileUdf, HugeBitmapAndLoopingSequenceStayBounded) {
  Bytes bytes = ReadImage(Make({"hd", "1.50", UDF_PARTITION_PHYSICAL, ""}, "-b 2048"));
  // The partition descriptor claims a bitmap of a gigabyte: not one.
  uint32_t pd = FindTag(bytes, 5);
  ASSERT_NE(pd, 0u);
  put_le32(bytes.data() + size_t(pd) * 2048 + 64, 0x3FFFFFFF);
  Retag(bytes, pd);
  // The terminating descriptor becomes a pointer back to the sequence's start.
  uint32_t start = FindTag(bytes, 1), end = FindTag(bytes, 8, start);
  ASSERT_NE(end, 0u);
  uint8_t *d = bytes.data() + size_t(end) * 2048;
  // The terminator becomes a volume descriptor pointer (tag 3, version 2) whose next extent starts
  // at start and spans up to and including end. For start 32 and end 37 the extent is 6 × 2048 =
  // 12288 bytes. The CRC length of 496 covers the rest of the 512 bytes after the tag.
  std::memset(d, 0, 512);
  put_le16(d, 3);
  put_le16(d + 2, 2);
  put_le32(d + 12, end);
  put_le32(d + 20, (end - start + 1) * 2048);
  put_le32(d + 24, start);
  put_le16(d + 10, 496);
  Retag(bytes, end);
  UdfVolume volume;
  UdfVolumeInfo info;
  // ReadVolume must still succeed, which shows the pointer loop ends. The bitmap must also be left
  // unloaded, with position -1 and no bytes, rather than allocated.
  EXPECT_EQ(volume.ReadVolume(testsupport::MemorySectors(bytes), bytes.size() / 2048, info), 0);
  EXPECT_EQ(volume.Partitions[0].BitmapPosition, -1);
  EXPECT_TRUE(volume.Partitions[0].Bitmap.empty());
}

} // namespace
