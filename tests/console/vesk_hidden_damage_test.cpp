// Damage that a tree shown in place of the damaged one used to hide: a Rock
// Ridge image whose primary root cannot be read (so its Joliet tree, or its
// primary tree without Rock Ridge, was shown), and chains of a file stored in
// several extents that lie about where they end. vesk names the damage,
// extracts what it can and ends with an error, and a save is refused rather
// than writing the image without what it could not read. Entries that are
// no damage but share one name (versions of one file) are extracted each to
// a place of its own. Images are made by xorriso and genisoimage (the
// multi-extent ones crafted small, as no peer stores a file in several
// extents below 4 GiB) and patched here.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/byte_order.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/multi_extent_iso.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

const std::string kLongName = std::string(87, 'n') + ".txt"; // 91 characters

// Where the "." record of the root that the descriptor at `descriptor`
// names starts (16: the primary one).
size_t RootDotRecord(const std::string &bytes, uint32_t descriptor = 16) {
  const auto *root = reinterpret_cast<const uint8_t *>(bytes.data()) + size_t(descriptor) * 2048 + 156;
  return size_t(get_le32(root + 2)) * 2048;
}

// The record of the root that names `identifier`, its `nth` one; npos when
// there is none.
size_t RootRecord(const std::string &bytes, const std::string &identifier, int nth = 0, uint32_t descriptor = 16) {
  const size_t start = RootDotRecord(bytes, descriptor);
  for (size_t at = start; at < start + 2048 && bytes[at] != 0; at += uint8_t(bytes[at]))
    if (uint8_t(bytes[at + 32]) == identifier.size() && bytes.compare(at + 33, identifier.size(), identifier) == 0 &&
        nth-- == 0)
      return at;
  return std::string::npos;
}

// Patches an image's bytes; false when the image is not laid out as the
// case needs.
using Patch = std::function<bool(std::string &)>;

bool CutRootDot(std::string &bytes) {
  bytes[RootDotRecord(bytes)] = 0;
  return true;
}

// One check byte of the "SP" entry that opens the root's system use.
bool BreakSpCheck(std::string &bytes) {
  const size_t dot = RootDotRecord(bytes);
  const size_t sp = bytes.find(std::string("SP\x07\x01\xBE\xEF", 6), dot);
  if (sp != dot + 34)
    return false;
  bytes[sp + 5] = char(0xEE);
  return true;
}

// The multi-extent flag of the first record of the file's chain taken off.
bool UnflagChain(std::string &bytes, const std::string &identifier, uint32_t descriptor) {
  const size_t first = RootRecord(bytes, identifier, 0, descriptor);
  if (first == std::string::npos || !(bytes[first + 25] & 0x80))
    return false;
  bytes[first + 25] = char(bytes[first + 25] & ~0x80);
  return true;
}

// The chain's last record made a folder's.
bool FolderEndsChain(std::string &bytes) {
  const size_t last = RootRecord(bytes, "B.BIN;1", 1);
  if (last == std::string::npos)
    return false;
  bytes[last + 25] = 0x02;
  return true;
}

// The identifier of the record named `from` renamed `to` (of one length).
Patch Rename(const std::string &from, const std::string &to) {
  return [from, to](std::string &bytes) {
    const size_t record = RootRecord(bytes, from);
    if (record == std::string::npos || from.size() != to.size())
      return false;
    bytes.replace(record + 33, to.size(), to);
    return true;
  };
}

struct Case {
  const char *what;
  const char *image; // of the fixture
  Patch patch;
  // The damage named, with the path of its entry; empty when the image is
  // no damage and extracts cleanly.
  std::string note;
  // Files the extraction gives, with their bytes.
  std::map<std::string, std::string> files;
};

const std::string kRootNote = "\\(the ISO 9660 file system's root folder): Found an invalid directory in the ISO file!";

const Case kCases[] = {
    {"Rock Ridge and Joliet, the primary root's \".\" of no length", "rrj.iso", CutRootDot, kRootNote, {}},
    {"Rock Ridge and Joliet, the root's \"SP\" failing its check", "rrj.iso", BreakSpCheck, kRootNote, {}},
    {"Rock Ridge alone, the root's \"SP\" failing its check", "rr.iso", BreakSpCheck, kRootNote, {}},
    {"Joliet alone, the primary root's \".\" of no length", "j.iso", CutRootDot, kRootNote, {}},
    {"Joliet alone as made", "j.iso", [](std::string &) { return true; }, "", {{"a.txt", "hello"}}},
    {"Rock Ridge and Joliet as made",
     "rrj.iso",
     [](std::string &) { return true; },
     "",
     {{"a.txt", "hello"}, {kLongName, "long"}}},
    {"the Joliet tree without the multi-extent flag",
     "multi.iso",
     [](std::string &b) { return UnflagChain(b, std::string("\0b\0.\0b\0i\0n", 10), 17); },
     "\\b.bin: Found an invalid file entry in the ISO file!",
     {{"a.txt", "text"}}},
    {"the primary tree without the multi-extent flag",
     "multi-primary.iso",
     [](std::string &b) { return UnflagChain(b, "B.BIN;1", 16); },
     "\\B.BIN;1: Found an invalid file entry in the ISO file!",
     {{"A.TXT", "text"}}},
    {"a chain whose last record is a folder's",
     "multi-primary.iso",
     FolderEndsChain,
     "\\B.BIN;1: Found an invalid file entry in the ISO file!",
     {{"A.TXT", "text"}}},
    {"one identifier twice",
     "plain.iso",
     Rename("C.BIN;1", "B.BIN;1"),
     "\\B.BIN;1: Found an invalid file entry in the ISO file!",
     {{"B.BIN", "first"}}},
    {"two versions of one file",
     "plain.iso",
     Rename("C.BIN;1", "B.BIN;2"),
     "",
     {{"B.BIN", "first"}, {"B~1.BIN", "second"}}},
};

class VeskHiddenDamage : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"xorriso", "genisoimage"})
      testsupport::RequirePeer(peer);
    const std::string source = dir / "source";
    platform::MakeDirectory(source);
    testsupport::WriteWholeFile(source + "/a.txt", "hello");
    testsupport::WriteWholeFile(source + "/" + kLongName, "long");
    RunPeer("ln -s a.txt " + ShellQuote(source + "/link"));
    const std::string q = ShellQuote(source);
    RunPeer("xorriso -as mkisofs -R -J -o " + ShellQuote(dir / "rrj.iso") + " " + q + " 2>/dev/null");
    RunPeer("xorriso -as mkisofs -R -o " + ShellQuote(dir / "rr.iso") + " " + q + " 2>/dev/null");
    // genisoimage leaves the link out, and says so.
    RunPeer("genisoimage -quiet -J -o " + ShellQuote(dir / "j.iso") + " " + q + " 2>/dev/null");
    platform::MakeDirectory(dir / "versions");
    testsupport::WriteWholeFile(dir / "versions/b.bin", "first");
    testsupport::WriteWholeFile(dir / "versions/c.bin", "second");
    RunPeer("genisoimage -quiet -o " + ShellQuote(dir / "plain.iso") + " " + ShellQuote(dir / "versions"));
    testsupport::MakeMultiExtentIso().Save(dir / "multi.iso");
    testsupport::MultiExtentIsoOptions primaryOnly;
    primaryOnly.joliet = false;
    testsupport::MakeMultiExtentIso(primaryOnly).Save(dir / "multi-primary.iso");
  }

  testsupport::ScratchDir dir;
};

TEST_F(VeskHiddenDamage, IsNamedFailsTheExtractionAndRefusesTheSave) {
  int run = 0;
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    std::string bytes = testsupport::ReadWholeFile(dir / c.image);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(c.patch(bytes)) << "the peer changed its layout";
    testsupport::WriteWholeFile(dir / "case.iso", bytes);

    const std::string out = dir / ("out" + std::to_string(++run));
    platform::MakeDirectory(out);
    const testsupport::VeskRun extracted = testsupport::RunVesk({"case.iso", "-x", out, "*"}, dir.path());
    for (const auto &[name, content] : c.files)
      EXPECT_EQ(testsupport::ReadWholeFile(out + "/" + name), content) << name;
    if (c.note.empty()) {
      EXPECT_EQ(extracted.status, 0) << extracted.out;
      EXPECT_EQ(extracted.out.find("could not be read"), std::string::npos) << extracted.out;
      continue;
    }
    EXPECT_EQ(extracted.status, 1) << extracted.out;
    EXPECT_NE(extracted.out.find("Error: 1 entries could not be read from the image:\r\n  " + c.note + "\r\n"),
              std::string::npos)
        << extracted.out;

    const testsupport::VeskRun saved = testsupport::RunVesk({"case.iso", "-c", "NEW"}, dir.path());
    EXPECT_EQ(saved.status, 1) << saved.out;
    EXPECT_NE(saved.out.find("The image has entries that could not be read"), std::string::npos) << saved.out;
    EXPECT_NE(saved.out.find(c.note.substr(0, c.note.find(':'))), std::string::npos) << saved.out;
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "case.iso") == bytes);
  }
}

} // namespace
