// A damaged image made from an xorriso image by changing a few bytes: one
// file's record claims data far past the image's end, another file's Rock
// Ridge name would climb out of the target folder. vesk extracts what can be
// read, names what it could not and why, and ends with an error; a save
// neither grows the image nor drops the unreadable entry without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/udf_bridge.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

class VeskDamagedImage : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    const std::string source = dir / "source";
    platform::MakeDirectory(source);
    platform::MakeDirectory(source + "/d");
    testsupport::WriteWholeFile(source + "/a.txt", "hello");
    testsupport::WriteWholeFile(source + "/d/in.txt", "inner");
    testsupport::WriteWholeFile(source + "/evilxx", "evil");
    iso = dir / "damaged.iso";
    RunPeer("xorriso -as mkisofs -R -o " + ShellQuote(iso) + " " + ShellQuote(source) + " 2>/dev/null");
    std::string bytes = testsupport::ReadWholeFile(iso);
    const size_t record = bytes.find("A.TXT;1") - 33;
    ASSERT_LT(record, bytes.size());
    put_both32(reinterpret_cast<uint8_t *>(&bytes[record + 10]), 0xFFFFF000u); // about 4 GiB
    const size_t name = bytes.find("evilxx");
    ASSERT_NE(name, std::string::npos);
    bytes.replace(name, 6, "../exx");
    testsupport::WriteWholeFile(iso, bytes);
    size = bytes.size();
  }

  testsupport::ScratchDir dir;
  std::string iso;
  size_t size = 0;
};

TEST_F(VeskDamagedImage, ExtractionNamesWhatItSkippedAndFails) {
  platform::MakeDirectory(dir / "out");
  const testsupport::VeskRun run = testsupport::RunVesk({"damaged.iso", "-x", dir / "out"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.out;
  // One message that says what happened, not a failure of no kind above it.
  EXPECT_NE(run.out.find("extracting '../exx': error - 'Refused to extract a file with an unsafe name: '../exx''\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("ISO action is Failed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Error: 1 entries could not be read from the image:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\\a.txt: "), std::string::npos) << run.out;
  // What could be read is there, the rest of the tree after the refused name too.
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/d/in.txt"), "inner");
  EXPECT_FALSE(platform::FileExists(dir / "exx"));
}

TEST_F(VeskDamagedImage, ExtractionIntoAMissingFolderSaysSo) {
  const testsupport::VeskRun run = testsupport::RunVesk({"damaged.iso", "-x", dir / "missing"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error: Folder '" + (dir / "missing") + "' does not exist"), std::string::npos) << run.out;
}

TEST_F(VeskDamagedImage, SaveIsRefusedAndTheImageStaysAsItWas) {
  const std::string before = testsupport::ReadWholeFile(iso);
  const testsupport::VeskRun run = testsupport::RunVesk({"damaged.iso", "-l", "NEW"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("saving would lose them"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\\a.txt"), std::string::npos) << run.out;
  EXPECT_EQ(platform::FileSize(iso), int64_t(size));
  EXPECT_TRUE(testsupport::ReadWholeFile(iso) == before);
}

// A folder whose directory is recorded far past the image's end: the
// extraction names the folder and what is wrong with it.
TEST(VeskDamagedFolder, ExtentPastTheEndIsNamedWithItsReason) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  platform::MakeDirectory(dir / "source");
  platform::MakeDirectory(dir / "source/farout");
  testsupport::WriteWholeFile(dir / "source/farout/f.txt", "far");
  testsupport::WriteWholeFile(dir / "source/near.txt", "near");
  RunPeer("xorriso -as mkisofs -o " + ShellQuote(dir / "far.iso") + " " + ShellQuote(dir / "source") + " 2>/dev/null");
  std::string bytes = testsupport::ReadWholeFile(dir / "far.iso");
  const size_t record = bytes.find("FAROUT") - 33;
  ASSERT_LT(record, bytes.size());
  put_both32(reinterpret_cast<uint8_t *>(&bytes[record + 2]), 0x00FFFF00u);
  testsupport::WriteWholeFile(dir / "far.iso", bytes);
  platform::MakeDirectory(dir / "out");
  const testsupport::VeskRun run = testsupport::RunVesk({"far.iso", "-x", dir / "out"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("  \\farout: The entry's sectors lie past the end of the image.\r\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("ISO action is Failed"), std::string::npos) << run.out;
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/near.txt"), "near");
}

// A record whose length byte is below a record's fixed part (0 pads a
// sector, so any of 1 to 33) cannot say where the next record starts: the
// entry is named as damaged, the folder's later sectors are still read, an
// extraction ends with an error and a save is refused.
TEST(VeskDamagedFolder, RecordShorterThanItsFixedPartIsNamedAndRefusesTheSave) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  for (const int length : {1, 20, 33}) {
    SCOPED_TRACE(length);
    testsupport::ScratchDir dir;
    platform::MakeDirectory(dir / "source");
    // Enough files for the root's records to fill several sectors.
    for (int i = 0; i < 60; ++i)
      testsupport::WriteWholeFile(dir / ("source/file" + std::to_string(100 + i) + ".txt"), std::to_string(i));
    RunPeer("xorriso -as mkisofs -R -o " + ShellQuote(dir / "short.iso") + " " + ShellQuote(dir / "source") +
            " 2>/dev/null");
    std::string bytes = testsupport::ReadWholeFile(dir / "short.iso");
    const size_t record = bytes.find("FILE101.TXT;1") - 33;
    ASSERT_LT(record, bytes.size());
    ASSERT_LT(bytes.find("FILE159.TXT;1") / 2048, bytes.size() / 2048);
    ASSERT_NE(bytes.find("FILE159.TXT;1") / 2048, record / 2048); // a later sector of the root
    bytes[record] = char(length);
    testsupport::WriteWholeFile(dir / "short.iso", bytes);

    platform::MakeDirectory(dir / "out");
    const testsupport::VeskRun extracted = testsupport::RunVesk({"short.iso", "-py", "-x", dir / "out"}, dir.path());
    EXPECT_EQ(extracted.status, 1) << extracted.out;
    EXPECT_NE(extracted.out.find("Error: 1 entries could not be read from the image:\r\n"
                                 "  \\FILE101.TXT;1: Found an invalid file entry in the ISO file!\r\n"),
              std::string::npos)
        << extracted.out;
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/file100.txt"), "0");
    EXPECT_FALSE(platform::FileExists(dir / "out/file101.txt"));
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/file159.txt"), "59");

    const testsupport::VeskRun saved = testsupport::RunVesk({"short.iso", "-c", "NEWDIR"}, dir.path());
    EXPECT_EQ(saved.status, 1) << saved.out;
    EXPECT_NE(saved.out.find("The image has entries that could not be read"), std::string::npos) << saved.out;
    EXPECT_NE(saved.out.find("\\FILE101.TXT;1"), std::string::npos) << saved.out;
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "short.iso") == bytes);
  }
}

// A record's length byte that overstates the record, a zero length byte
// with records behind it, or a UDF identifier whose lengths run past its
// folder: the walk cannot tell where the next entry starts. An identifier
// longer than its record: the entry cannot be read. The damaged
// entry is named, every entry that can be found is extracted, the
// extraction ends with an error and a save is refused, so that no entry of
// the folder is dropped without a word. Each case damages one folder of 64
// files made by a peer.

// The folder's files, as the extraction gives them.
std::set<std::string> FolderFiles() {
  std::set<std::string> names;
  for (int i = 100; i < 164; ++i)
    names.insert("file" + std::to_string(i) + ".txt");
  return names;
}

// The start of each ISO 9660 record in the sector holding byte `at`, as its
// lengths lay them, up to the zero that starts the sector's padding.
std::vector<size_t> SectorRecords(const std::string &bytes, size_t at) {
  std::vector<size_t> records;
  const size_t end = (at / 2048 + 1) * 2048;
  for (size_t r = at / 2048 * 2048; r < end && bytes[r] != 0; r += uint8_t(bytes[r]))
    records.push_back(r);
  return records;
}

std::string IsoIdentifier(const std::string &bytes, size_t record) {
  return bytes.substr(record + 33, uint8_t(bytes[record + 32]));
}

// The Rock Ridge name xorriso gives the file of a record ("FILE101.TXT;1").
std::string FileOfRecord(const std::string &bytes, size_t record) {
  std::string name = IsoIdentifier(bytes, record);
  name = name.substr(0, name.find(';'));
  std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
  return name;
}

size_t RecordOf(const std::string &bytes, const std::string &identifier) {
  const size_t name = bytes.find(identifier);
  return name == std::string::npos ? name : name - 33;
}

// The byte offset of the UDF file identifier descriptor naming `name`
// (8-bit), or npos.
size_t UdfIdentifierOf(const std::string &bytes, const std::string &name) {
  const std::string identifier = "\x08" + name;
  for (size_t at = 16 * 2048; at + 38 + identifier.size() <= bytes.size(); at += 4) {
    const uint8_t *d = reinterpret_cast<const uint8_t *>(bytes.data()) + at;
    if (get_le16(d) != 257 || d[19] != identifier.size())
      continue;
    if (bytes.compare(at + 38 + get_le16(d + 36), identifier.size(), identifier) == 0)
      return at;
  }
  return std::string::npos;
}

// What a case's damage costs: the entries named, in order, and the files
// lost with them.
struct Loss {
  std::vector<std::string> named;
  std::set<std::string> lost;
};

struct RecordCase {
  const char *what;
  bool udf;
  // Damages the image's bytes and says what is lost; false when the image
  // is not laid out as the case needs.
  std::function<bool(std::string &, Loss &)> damage;
};

const RecordCase kRecordCases[] = {
    {"a length across the sector's end", false,
     [](std::string &bytes, Loss &loss) {
       // The last record of its sector, claiming more than the sector holds.
       const std::vector<size_t> records = SectorRecords(bytes, RecordOf(bytes, "FILE120.TXT;1"));
       const size_t last = records.back();
       if (last + 255 <= (last / 2048 + 1) * 2048)
         return false;
       bytes[last] = char(255);
       loss = {{IsoIdentifier(bytes, last)}, {FileOfRecord(bytes, last)}};
       return true;
     }},
    {"a length ending on a zero inside the sector", false,
     [](std::string &bytes, Loss &loss) {
       // The record's length ends it on a zero byte inside a later record
       // of its sector, which the walk took for the sector's padding.
       const size_t record = RecordOf(bytes, "FILE120.TXT;1");
       const std::vector<size_t> records = SectorRecords(bytes, record);
       const auto from = std::find(records.begin(), records.end(), record);
       if (from == records.end() || from + 2 >= records.end())
         return false;
       size_t length = uint8_t(bytes[record]) + 1;
       while (length < 256 && bytes[record + length] != 0)
         ++length;
       if (length >= 256 || record + length >= records.back())
         return false;
       bytes[record] = char(length);
       loss.named = {IsoIdentifier(bytes, record)};
       for (auto r = from; r != records.end(); ++r)
         loss.lost.insert(FileOfRecord(bytes, *r));
       return true;
     }},
    {"a zero-length \".\" record", false,
     [](std::string &bytes, Loss &loss) {
       // The folder's first sector: ".", "..", then the first files.
       const std::vector<size_t> records = SectorRecords(bytes, RecordOf(bytes, "FILE100.TXT;1"));
       if (records.size() < 3 || IsoIdentifier(bytes, records[0]) != std::string(1, '\0'))
         return false;
       loss.named = {"(an entry without a name)"};
       for (size_t i = 2; i < records.size(); ++i)
         loss.lost.insert(FileOfRecord(bytes, records[i]));
       bytes[records[0]] = 0;
       return true;
     }},
    {"identifiers longer than their records", false,
     [](std::string &bytes, Loss &loss) {
       // Two records in a row whose identifier lengths say 200 bytes, more
       // than either record holds: each is named by the identifier it holds
       // (up to its version, where the system use area starts), and the
       // records behind them are read.
       for (const char *identifier : {"FILE120.TXT;1", "FILE121.TXT;1"}) {
         const size_t record = RecordOf(bytes, identifier);
         if (record == std::string::npos)
           return false;
         loss.lost.insert(FileOfRecord(bytes, record));
         loss.named.push_back(identifier);
         bytes[record + 32] = char(200);
       }
       return true;
     }},
    {"a UDF identifier running past the folder's end", true,
     [](std::string &bytes, Loss &loss) {
       // The folder's last descriptor, its identifier 255 bytes long.
       const size_t fid = UdfIdentifierOf(bytes, "file163.txt");
       if (fid == std::string::npos)
         return false;
       bytes[fid + 19] = char(255);
       loss = {{"file163.txt"}, {"file163.txt"}};
       return true;
     }},
    {"a UDF implementation use running past the folder's end", true,
     [](std::string &bytes, Loss &loss) {
       // A descriptor amid the folder whose implementation use area would
       // hold every descriptor behind it and more.
       const size_t fid = UdfIdentifierOf(bytes, "file120.txt");
       if (fid == std::string::npos)
         return false;
       put_le16(reinterpret_cast<uint8_t *>(&bytes[fid + 36]), 0x8000);
       loss.named = {"(an entry without a name)"};
       for (int i = 120; i < 164; ++i)
         loss.lost.insert("file" + std::to_string(i) + ".txt");
       return true;
     }},
};

TEST(VeskDamagedFolder, OverstatedRecordLengthsAreNamedAndRefuseTheSave) {
  for (const char *peer : {"xorriso", "genisoimage"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  platform::MakeDirectory(dir / "source");
  platform::MakeDirectory(dir / "source/d");
  for (int i = 100; i < 164; ++i)
    testsupport::WriteWholeFile(dir / ("source/d/file" + std::to_string(i) + ".txt"), std::to_string(i));
  RunPeer("xorriso -as mkisofs -R -o " + ShellQuote(dir / "iso.iso") + " " + ShellQuote(dir / "source") +
          " 2>/dev/null");
  // No Rock Ridge or Joliet: the UDF tree is the one read.
  RunPeer("genisoimage -quiet -udf -o " + ShellQuote(dir / "udf.iso") + " " + ShellQuote(dir / "source"));

  int run = 0;
  for (const RecordCase &c : kRecordCases) {
    SCOPED_TRACE(c.what);
    std::string bytes = testsupport::ReadWholeFile(dir / (c.udf ? "udf.iso" : "iso.iso"));
    Loss loss;
    ASSERT_TRUE(c.damage(bytes, loss)) << "the peer changed its layout";
    ASSERT_FALSE(loss.lost.empty());
    testsupport::WriteWholeFile(dir / "damaged.iso", bytes);

    const std::string out = dir / ("out" + std::to_string(++run));
    platform::MakeDirectory(out);
    const testsupport::VeskRun extracted = testsupport::RunVesk({"damaged.iso", "-py", "-x", out}, dir.path());
    EXPECT_EQ(extracted.status, 1) << extracted.out;
    std::string named =
        "Error: " + std::to_string(loss.named.size()) + " entries could not be read from the image:\r\n";
    for (const std::string &name : loss.named)
      named += "  \\d\\" + name + ": Found an invalid file entry in the ISO file!\r\n";
    EXPECT_NE(extracted.out.find(named), std::string::npos) << extracted.out;
    // Every file the damage did not take is there, whole.
    std::vector<platform::DirEntry> entries;
    platform::ListDirectory(out + "/d", entries);
    std::set<std::string> files;
    for (const platform::DirEntry &entry : entries) {
      files.insert(entry.name);
      EXPECT_EQ(testsupport::ReadWholeFile(out + "/d/" + entry.name), entry.name.substr(4, 3)) << entry.name;
    }
    std::set<std::string> expected = FolderFiles();
    for (const std::string &name : loss.lost)
      expected.erase(name);
    EXPECT_EQ(files, expected);

    const testsupport::VeskRun saved = testsupport::RunVesk({"damaged.iso", "-c", "NEWDIR"}, dir.path());
    EXPECT_EQ(saved.status, 1) << saved.out;
    EXPECT_NE(saved.out.find("The image has entries that could not be read"), std::string::npos) << saved.out;
    EXPECT_NE(saved.out.find("\\d\\" + loss.named.front()), std::string::npos) << saved.out;
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "damaged.iso") == bytes);
  }
}

} // namespace
