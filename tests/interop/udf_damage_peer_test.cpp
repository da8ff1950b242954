// Damaged UDF trees: a genisoimage UDF image (as made, a bridge with
// ISO 9660, and stripped to UDF alone) with one descriptor broken by the
// test. Every entry the reader has to leave out is recorded with its path
// and reason, a save is refused rather than dropping it, and 7z, reading
// the UDF tree, finds the same image damaged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/udf_tag.h"
#include "platform/byte_order.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/udf_bridge.h"
#include "support/source_tree.h"
#include "support/vesk_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::RunPeer;
using testsupport::ShellQuote;

constexpr uint16_t kTagPartition = 5, kTagFid = 257, kTagFileEntry = 261;
const std::string kLongName = "a rather long file name.text";

Bytes ReadImage(const std::string &path) {
  const std::string s = testsupport::ReadWholeFile(path);
  return Bytes(s.begin(), s.end());
}

void SaveImage(const std::string &path, const Bytes &bytes) {
  testsupport::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Byte offset of the file identifier descriptor naming `name` (8-bit), or 0.
size_t FindFid(const Bytes &image, const std::string &name) {
  const std::string identifier = "\x08" + name;
  for (size_t at = 16 * 2048; at + 38 + identifier.size() <= image.size(); at += 4) {
    const uint8_t *d = image.data() + at;
    if (get_le16(d) != kTagFid || UdfTagChecksum(d) != d[4] || d[19] != identifier.size())
      continue;
    const size_t text = at + 38 + get_le16(d + 36);
    if (text + identifier.size() <= image.size() &&
        std::memcmp(image.data() + text, identifier.data(), identifier.size()) == 0)
      return at;
  }
  return 0;
}

// Sector of the file entry the identifier of `name` points at, or 0.
uint32_t FileEntrySector(const Bytes &image, const std::string &name) {
  const size_t fid = FindFid(image, name);
  if (fid == 0)
    return 0;
  for (uint32_t s = 16; s < image.size() / 2048; ++s) {
    const uint8_t *d = image.data() + size_t(s) * 2048;
    if (get_le16(d) == kTagPartition && UdfTagChecksum(d) == d[4])
      return get_le32(d + 188) + get_le32(image.data() + fid + 24);
  }
  return 0;
}

// Recomputes the CRC and checksum of the descriptor at `sector` after a patch.
void Retag(Bytes &image, uint32_t sector) {
  uint8_t *d = image.data() + size_t(sector) * 2048;
  put_le16(d + 8, UdfCrc(d + 16, get_le16(d + 10)));
  d[4] = UdfTagChecksum(d);
}

// Breaks one descriptor; false when it was not found.
using Damage = bool (*)(Bytes &);

bool BreakFidTag(Bytes &image, const std::string &name) {
  const size_t fid = FindFid(image, name);
  if (fid == 0)
    return false;
  put_le16(image.data() + fid, 0x1234); // no descriptor: the rest of its folder cannot be parsed
  return true;
}

bool BreakEntryChecksum(Bytes &image, const std::string &name) {
  const uint32_t sector = FileEntrySector(image, name);
  if (sector == 0 || get_le16(image.data() + size_t(sector) * 2048) != kTagFileEntry)
    return false;
  image[size_t(sector) * 2048 + 4] ^= 0xFF;
  return true;
}

// Patches the first (short) allocation descriptor of the file entry of
// `name`: its length field at 0, its block at 4. False when there is none.
bool PatchFirstAd(Bytes &image, const std::string &name, size_t field, uint32_t value) {
  const uint32_t sector = FileEntrySector(image, name);
  if (sector == 0)
    return false;
  uint8_t *entry = image.data() + size_t(sector) * 2048;
  const uint32_t firstAd = 176 + get_le32(entry + 168);
  if ((get_le16(entry + 34) & 7) != 0 || firstAd + 8 > 2048) // short allocation descriptors
    return false;
  put_le32(entry + firstAd + field, value);
  Retag(image, sector);
  return true;
}

// The file's data is said to lie far outside its partition.
bool SendDataOutside(Bytes &image, const std::string &name) { return PatchFirstAd(image, name, 4, 0x7FFFFFF0u); }

// The file's data is said to run for about 1 GiB from where it starts, in
// an image of a few hundred kilobytes (recorded and allocated, 1 GiB less
// 2 KiB).
bool ClaimHugeLength(Bytes &image, const std::string &name) { return PatchFirstAd(image, name, 0, 0x3FFFF800u); }

// The file's information length is said to run three blocks past what its
// allocation descriptors hold.
bool OverstateLength(Bytes &image, const std::string &name) {
  const uint32_t sector = FileEntrySector(image, name);
  if (sector == 0 || get_le16(image.data() + size_t(sector) * 2048) != kTagFileEntry)
    return false;
  uint8_t *entry = image.data() + size_t(sector) * 2048;
  put_le64(entry + 56, get_le64(entry + 56) + 3 * 2048);
  Retag(image, sector);
  return true;
}

struct Case {
  const char *what;
  Damage damage;
  std::string bridgeNote; // the skipped entry the bridge image records
  bool udfOnlyOpens;      // a UDF-only image without a readable root cannot open at all
  std::string udfOnlyNote;
};

const std::vector<Case> kCases = {
    {"root folder's identifiers", [](Bytes &b) { return BreakFidTag(b, "a.txt"); },
     "\\(the UDF file system's root folder): ", false, ""},
    {"sub folder's identifiers", [](Bytes &b) { return BreakFidTag(b, "c.txt"); }, "\\sub: ", true, "\\sub: "},
    {"file entry of a file", [](Bytes &b) { return BreakEntryChecksum(b, "b.txt"); }, "\\sub\\b.txt: ", true,
     "\\sub\\b.txt: "},
    {"file entry of a folder", [](Bytes &b) { return BreakEntryChecksum(b, "sub"); }, "\\sub: ", true, "\\sub: "},
    {"allocation descriptor", [](Bytes &b) { return SendDataOutside(b, kLongName); }, "\\" + kLongName + ": ", true,
     "\\" + kLongName + ": "},
    {"information length past the descriptors", [](Bytes &b) { return OverstateLength(b, kLongName); },
     "\\" + kLongName + ": ", true, "\\" + kLongName + ": "},
};

// 7z's exit status for reading the whole UDF tree of path, data included (0: read cleanly).
int SevenZipUdfStatus(const std::string &path) {
  const int status = std::system(("7z t -tudf " + ShellQuote(path) + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class UdfDamage : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *tool : {"genisoimage", "7z"})
      testsupport::RequirePeer(tool);
    ASSERT_FALSE(HasFatalFailure());
    src.File("a.txt", "aaa");
    src.File("sub/b.txt", "bbb");
    src.File("sub/c.txt", "ccc");
    src.File(kLongName, "long");
    src.Stamp();
    bridge = src.Scratch("bridge.iso");
    only = src.Scratch("only.iso");
    // No Joliet or Rock Ridge: the UDF tree is the one shown.
    RunPeer("genisoimage -quiet -udf -o " + ShellQuote(bridge) + " " + ShellQuote(src.Root()));
    Bytes bytes = ReadImage(bridge);
    ASSERT_TRUE(testsupport::StripToUdfOnly(bytes)) << "genisoimage changed its layout";
    SaveImage(only, bytes);
  }
  testsupport::SourceTree src;
  std::string bridge, only;
};

TEST_F(UdfDamage, UndamagedImagesRecordNothing) {
  for (const std::string &path : {bridge, only}) {
    EXPECT_EQ(SevenZipUdfStatus(path), 0) << path;
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(path.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    EXPECT_EQ(image.SkippedCount, 0u);
    EXPECT_NE(image.Root->FindChild(kLongName.c_str()), nullptr) << path;
  }
}

TEST_F(UdfDamage, EveryLeftOutEntryIsRecordedAndNoSaveDropsIt) {
  for (const Case &c : kCases) {
    for (const bool udfOnly : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (udfOnly ? ", UDF only" : ", bridge"));
      Bytes bytes = ReadImage(udfOnly ? only : bridge);
      ASSERT_TRUE(c.damage(bytes));
      const std::string damaged = src.Scratch("damaged.iso");
      SaveImage(damaged, bytes);
      EXPECT_NE(SevenZipUdfStatus(damaged), 0); // the peer sees the damage too

      OrvekISOControl image;
      const int opened = image.OpenImage(damaged.c_str(), 0, nullptr, nullptr);
      if (udfOnly && !c.udfOnlyOpens) {
        EXPECT_NE(opened, 0);
        continue;
      }
      ASSERT_EQ(opened, 0) << image.LastErrorText;
      const std::string note = udfOnly ? c.udfOnlyNote : c.bridgeNote;
      ASSERT_EQ(image.SkippedCount, 1u);
      EXPECT_EQ(image.SkippedEntries.at(0).rfind(note, 0), 0u) << image.SkippedEntries.at(0);
      // A changed image is laid out anew (an unchanged one is copied whole,
      // which loses nothing), in place or as a new file.
      std::strcpy(image.Label, "CHANGED");
      image.SetModified(1);
      const std::string out = src.Scratch("out.iso");
      EXPECT_EQ(image.SaveInPlace(nullptr, 0), ISO_ERR_CANNOT_SAVE_DAMAGED);
      EXPECT_TRUE(testsupport::ReadWholeFile(damaged) == std::string(bytes.begin(), bytes.end()));
      EXPECT_EQ(image.SaveAs(out.c_str(), nullptr, 0), ISO_ERR_CANNOT_SAVE_DAMAGED);
      EXPECT_NE(image.LastErrorText.find(note), std::string::npos) << image.LastErrorText;
      EXPECT_FALSE(platform::FileExists(out));
    }
  }
}

// A relabel through the console is refused, names the entry and why, and
// leaves the image as it was: never grown to what the descriptor claims.
TEST_F(UdfDamage, HugeAllocationLengthIsRefusedAndNothingGrows) {
  for (const bool udfOnly : {false, true}) {
    SCOPED_TRACE(udfOnly ? "UDF only" : "bridge");
    Bytes bytes = ReadImage(udfOnly ? only : bridge);
    ASSERT_TRUE(ClaimHugeLength(bytes, kLongName));
    SaveImage(src.Scratch("huge.iso"), bytes);
    const testsupport::VeskRun run = testsupport::RunVesk({"huge.iso", "-l", "NEW"}, src.Scratch(""));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("\\" + kLongName + ": The entry's sectors lie past the end of the image."),
              std::string::npos)
        << run.out;
    EXPECT_EQ(platform::FileSize(src.Scratch("huge.iso")), int64_t(bytes.size()));
    EXPECT_TRUE(testsupport::ReadWholeFile(src.Scratch("huge.iso")) == std::string(bytes.begin(), bytes.end()));
  }
}

// The console names the left-out entry under its UDF name and fails; a
// save it is asked for is refused and leaves the image as it was.
TEST_F(UdfDamage, ExtractionNamesTheBrokenEntry) {
  const struct {
    const char *what;
    Damage damage;
  } damages[] = {{"file entry", [](Bytes &b) { return BreakEntryChecksum(b, "b.txt"); }},
                 {"information length", [](Bytes &b) { return OverstateLength(b, "b.txt"); }}};
  int run = 0;
  for (const auto &d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bytes = ReadImage(bridge);
    ASSERT_TRUE(d.damage(bytes));
    SaveImage(src.Scratch("damaged.iso"), bytes);
    const std::string target = src.Scratch("x" + std::to_string(++run));
    platform::MakeDirectory(target);
    const testsupport::VeskRun extracted = testsupport::RunVesk({"damaged.iso", "-x", target}, src.Scratch(""));
    EXPECT_EQ(extracted.status, 1) << extracted.out;
    EXPECT_NE(extracted.out.find("\\sub\\b.txt: "), std::string::npos) << extracted.out;
    EXPECT_FALSE(platform::FileExists(target + "/sub/b.txt"));
    EXPECT_EQ(testsupport::ReadWholeFile(target + "/sub/c.txt"), "ccc");
    EXPECT_EQ(testsupport::ReadWholeFile(target + "/" + kLongName), "long");

    const testsupport::VeskRun saved = testsupport::RunVesk({"damaged.iso", "-c", "NEW"}, src.Scratch(""));
    EXPECT_EQ(saved.status, 1) << saved.out;
    EXPECT_NE(saved.out.find("\\sub\\b.txt: "), std::string::npos) << saved.out;
    EXPECT_TRUE(testsupport::ReadWholeFile(src.Scratch("damaged.iso")) == std::string(bytes.begin(), bytes.end()));
  }
}

} // namespace
