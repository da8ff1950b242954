// Damaged and hostile CCD, MDS and NRG images end in a refused Open, never
// a crash, a hang or a huge allocation; the tolerated variations (hex
// numbers, pregaps from INDEX 0) open as the format says.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/containers/Torvekisocdfile.h"
#include "platform/byte_order.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

using testsupport::DiscModel;
using testsupport::DiscTrack;

// Builds a 24-sector ISO whose primary descriptor and terminator sit at sectors 16 and 17, where
// ISO 9660 begins its descriptor set, with one root entry A.TXT;1. Its 24 sectors become track 1
// of every disc below, which is why the CCD writer puts track 2's INDEX 0 at 24.
std::string TinyIsoBytes() {
  testsupport::TinyIso iso(24);
  iso.Primary(16, 18);
  iso.Terminator(17);
  iso.Directory(18, 18, {testsupport::TinyIso::Record("A.TXT;1", 19, 5, false)});
  return std::string(iso.bytes.begin(), iso.bytes.end());
}

// Every case starts from this two-track disc: the ISO as a data track, then an audio track of 10
// sectors. The CCD lead-out is therefore at LBA 34 (24 + 10), written as 0:02:34 because 2 * 75 +
// 34 - 150 = 34.
DiscModel TwoTrackDisc() {
  return testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(TinyIsoBytes(), 0)},
                                DiscTrack{1, true, 0, testsupport::AudioTrack(10, 2)}});
}

using Edit = std::function<void(std::string &)>;

// Replaces the first `from` in text by `to`; fails when there is none.
Edit Replace(const std::string &from, const std::string &to) {
  // from and to are captured by value, so the edit outlives the call. ASSERT_NE leaves only this
  // lambda: the failure is recorded, and the caller goes on with the text unchanged.
  return [from, to](std::string &text) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
}

// Writes value little-endian at byte offset at. There is no bounds check, so at + 4 must lie
// inside the string.
Edit PutLe32(size_t at, uint32_t value) {
  return [at, value](std::string &b) { put_le32(reinterpret_cast<uint8_t *>(&b[at]), value); };
}

// The same for the descriptor of a (descriptor, data) edit.
std::function<void(std::string &, std::string &)> PutLe32Wrap(size_t at, uint32_t value) {
  // Applies the edit to the descriptor only and leaves the data file as written, so PutLe32 fits
  // the two-argument EditCase form.
  return [at, value](std::string &m, std::string &) { PutLe32(at, value)(m); };
}

// NRG fields are big-endian, so NRG edits use this writer. The same bounds rule holds as for
// PutLe32.
Edit PutBe64(size_t at, uint64_t value) {
  return [at, value](std::string &b) { put_be64(reinterpret_cast<uint8_t *>(&b[at]), value); };
}

// Where the chunk `id` starts in an NRG file (its header).
size_t Chunk(const std::string &nrg, const char *id) {
  // The last 8 bytes of an NRG hold the big-endian offset of its chunk list. Searching from there
  // skips matching bytes inside the track data before it. The result is npos when the id is
  // absent.
  return nrg.find(id, get_be64(reinterpret_cast<const uint8_t *>(&nrg[nrg.size() - 8])));
}

// A variant of a descriptor and data file pair, and whether it opens.
struct EditCase {
  // Printed with a failed expectation, to tell the cases apart.
  const char *name;
  // The result Open must return for this variant.
  bool opens;
  std::function<void(std::string &, std::string &)> edit;
};

// Each TEST_F gets a new fixture, so every test has its own scratch directory and a fresh disc
// model.
class HostileTrackTables : public ::testing::Test {
protected:
  // Writes the disc in the format, applies the edit to the descriptor file
  // (or to the data file when onData), and opens it.
  template <typename Reader>
  bool OpenEdited(std::string (*write)(const DiscModel &, const std::string &, const std::string &),
                  const std::string &dataExtension, const std::function<void(std::string &, std::string &)> &edit) {
    // The writer lays out the disc model under the scratch directory with base name "disc" and
    // returns the descriptor's path.
    const std::string path = write(disc, dir.path(), "disc");
    // With an empty extension the descriptor is its own data file. data then stays empty and is
    // never written back.
    const std::string dataPath = dataExtension.empty() ? path : dir / ("disc" + dataExtension);
    std::string descriptor = testsupport::ReadWholeFile(path);
    std::string data = dataExtension.empty() ? std::string() : testsupport::ReadWholeFile(dataPath);
    // An edit may resize or clear data. A cleared string is written back as an empty data file,
    // which is how "no data file" is produced.
    edit(descriptor, data);
    testsupport::WriteWholeFile(path, descriptor);
    if (!dataExtension.empty())
      testsupport::WriteWholeFile(dataPath, data);
    // A new reader for each call, so no state from an earlier Open carries over.
    Reader reader;
    return reader.Open(path.c_str(), "rb");
  }

  testsupport::ScratchDir dir;
  DiscModel disc = TwoTrackDisc();
};

TEST_F(HostileTrackTables, Ccd) {
  // Each edit changes one field of the written CCD, and the expected result says whether the
  // reader must tolerate it.
  const EditCase cases[] = {
      {"as written", true, [](std::string &, std::string &) {}},
      {"hexadecimal numbers", true,
       [](std::string &c, std::string &) { Replace("TocEntries=5", "TocEntries=0x5")(c); }},
      {"LF line ends", true,
       [](std::string &c, std::string &) {
         // CCD lines end in CR LF as written. Dropping every CR must still open.
         std::string out;
         for (char ch : c)
           if (ch != '\r')
             out += ch;
         c = out;
       }},
      {"entry 1 before entry 0", false, [](std::string &c, std::string &) { Replace("[Entry 0]", "[Entry 1]")(c); }},
      {"entries before TocEntries", false, [](std::string &c, std::string &) { Replace("TocEntries=5", "X=5")(c); }},
      {"more entries than TocEntries", false,
       [](std::string &c, std::string &) { Replace("TocEntries=5", "TocEntries=4")(c); }},
      {"track 1 then 3", false, [](std::string &c, std::string &) { Replace("Point=0x02", "Point=0x03")(c); }},
      {"track section of no entry", false, [](std::string &c, std::string &) { Replace("[TRACK 2]", "[TRACK 7]")(c); }},
      {"INDEX 0 beyond the start", false,
       [](std::string &c, std::string &) { Replace("INDEX 0=24", "INDEX 0=25")(c); }},
      {"session going back", false,
       [](std::string &c, std::string &) { Replace("[Entry 4]\r\nSession=1", "[Entry 4]\r\nSession=0")(c); }},
      {"track beyond the data file", false, [](std::string &, std::string &d) { d.resize(2352 * 20); }},
      {"no data file", false, [](std::string &, std::string &d) { d.clear(); }},
      {"lead-out before the last track", false,
       [](std::string &c, std::string &) {
         // Moves the lead-out from 0:02:34 (LBA 34) to 0:00:01, i.e. before track 1 starts at
         // 0:02:00.
         Replace("PMin=0\r\nPSec=2\r\nPFrame=34", "PMin=0\r\nPSec=0\r\nPFrame=1")(c);
       }},
      {"very long line", false, [](std::string &c, std::string &) { c = std::string(5000, 'x') + "\r\n" + c; }},
      {"number too large", false,
       [](std::string &c, std::string &) { Replace("TocEntries=5", "TocEntries=99999999999")(c); }},
      {"no entries", false, [](std::string &c, std::string &) { c = "[Summary]\r\n[Disc]\r\nTocEntries=0\r\n"; }},
      {"NUL inside", false, [](std::string &c, std::string &) { c[20] = '\0'; }},
  };
  // OpenEdited rewrites both files from the model on each call, so the edits never accumulate.
  for (const EditCase &c : cases)
    EXPECT_EQ(OpenEdited<OrvekCCDImageFile>(testsupport::WriteCcdImage, ".img", c.edit), c.opens) << c.name;
}

TEST_F(HostileTrackTables, Mds) {
  // Layout written by the fixture: header, session blocks at 88, entries
  // behind them (80 bytes each), extra blocks, footer, the name.
  const size_t session = 88, entries = 88 + 24, track1 = entries + 3 * 80, track2 = track1 + 80;
  // With the layout above, track 1 is the fourth entry, at 112 + 3 * 80 = 352, and track 2 is at
  // 432. The offsets inside an entry (+4 track number, +12 extra block, +16 sector size, +40 data
  // offset) are those the cases name.
  const EditCase cases[] = {
      {"as written", true, [](std::string &, std::string &) {}},
      {"signature in other case", false, [](std::string &m, std::string &) { m[0] = 'm'; }},
      {"sessions past the end", false, [](std::string &m, std::string &) { m[20] = char(200); }},
      {"session table at its own header", false, PutLe32Wrap(80, 0)},
      {"session table near 2^32", false, PutLe32Wrap(80, 0xFFFFFFF0u)},
      {"session numbered 2 first", false, [=](std::string &m, std::string &) { m[session + 8] = 2; }},
      {"entries past the end", false, [=](std::string &m, std::string &) { m[session + 10] = char(250); }},
      {"entries near 2^32", false, PutLe32Wrap(session + 20, 0xFFFFFF00u)},
      {"track 1 then 3", false, [=](std::string &m, std::string &) { m[track2 + 4] = 3; }},
      {"extra block past the end", false, PutLe32Wrap(track1 + 12, 0x7FFFFFFF)},
      {"name offset past the end", false,
       [=](std::string &m, std::string &) { put_le32(reinterpret_cast<uint8_t *>(&m[m.size() - 22]), 0x10000000); }},
      {"name without end", false, [](std::string &m, std::string &) { m.resize(m.size() - 1); }},
      {"2448-byte sectors", false,
       [=](std::string &m, std::string &) { put_le16(reinterpret_cast<uint8_t *>(&m[track1 + 16]), 2448); }},
      {"data offset near 2^64", false,
       [=](std::string &m, std::string &) { put_le64(reinterpret_cast<uint8_t *>(&m[track1 + 40]), ~0ull - 5); }},
      {"data track without sync", false, [](std::string &, std::string &d) { d[3] = 0; }},
      {"truncated", false, [](std::string &m, std::string &) { m.resize(100); }},
      {"no data file", false, [](std::string &, std::string &d) { d.clear(); }},
  };
  // Same scheme as the CCD cases, with the .mdf data file.
  for (const EditCase &c : cases)
    EXPECT_EQ(OpenEdited<OrvekMDSImageFile>(testsupport::WriteMdsImage, ".mdf", c.edit), c.opens) << c.name;
}

TEST_F(HostileTrackTables, MdsNamingAnotherFileOrAPath) {
  // One stored data-file name per case, and whether the reader accepts it.
  struct Case {
    const char *name;
    bool opens;
  } cases[] = {{"other.bin", true}, {"../other.bin", false}, {"/tmp/other.bin", false}, {"OTHER.BIN", false}};
  for (const Case &c : cases) {
    // Rewritten on each pass, so each case starts from the writer's own file.
    const std::string path = testsupport::WriteMdsImage(disc, dir.path(), "named");
    // other.bin is a byte copy of the real data file. Only the name decides the result: a
    // parent-relative path, an absolute path and a name in other case are refused.
    testsupport::WriteWholeFile(dir / "other.bin", testsupport::ReadWholeFile(dir / "named.mdf"));
    std::string mds = testsupport::ReadWholeFile(path);
    // The last six bytes are replaced by c.name and a NUL, so the name stays the final field of
    // the file.
    mds.resize(mds.size() - 6);
    mds += std::string(c.name) + '\0';
    testsupport::WriteWholeFile(path, mds);
    OrvekMDSImageFile reader;
    EXPECT_EQ(reader.Open(path.c_str(), "rb"), c.opens) << c.name;
  }
}

// Offsets below step past the 8-byte chunk header (id, then size). CUEX rows are 8 bytes each.
// DAOX has a 22-byte head, then one 42-byte entry per track with index 0 at 18, start at 26 and
// end at 34.
TEST_F(HostileTrackTables, Nrg) {
  struct Case {
    const char *name;
    bool opens;
    std::function<void(std::string &)> edit;
  } cases[] = {
      {"as written", true, [](std::string &) {}},
      {"old footer", false, [](std::string &n) { std::memcpy(&n[n.size() - 12], "NERO", 4); }},
      {"chunks past the end", false, [](std::string &n) { PutBe64(n.size() - 8, n.size())(n); }},
      {"chunk offset near 2^64", false, [](std::string &n) { PutBe64(n.size() - 8, ~0ull - 3)(n); }},
      {"chunk offset in the high word", false, [](std::string &n) { PutBe64(n.size() - 8, (1ull << 32) + 10)(n); }},
      {"chunk size near 2^32", false,
       [](std::string &n) { put_be32(reinterpret_cast<uint8_t *>(&n[Chunk(n, "SINF") + 4]), 0xFFFFFFF8u); }},
      {"CUEX larger than 64 KB", false,
       [](std::string &n) { put_be32(reinterpret_cast<uint8_t *>(&n[Chunk(n, "CUEX") + 4]), 65537); }},
      {"no END chunk: the footer ends the list", true,
       [](std::string &n) { std::memcpy(&n[Chunk(n, "END!")], "XXXX", 4); }},
      {"no lead-out", false, [](std::string &n) { n[Chunk(n, "CUEX") + 8 + 5 * 8 + 1] = 0x55; }},
      {"track 1 then 3", false, [](std::string &n) { n[Chunk(n, "CUEX") + 8 + 4 * 8 + 1] = 0x03; }},
      {"start before pregap", false,
       [](std::string &n) { put_be32(reinterpret_cast<uint8_t *>(&n[Chunk(n, "CUEX") + 8 + 3 * 8 + 4]), 100); }},
      {"DAOX mode 1", false, [](std::string &n) { n[Chunk(n, "DAOX") + 8 + 22 + 14] = 1; }},
      {"DAOX sector size 0", false,
       [](std::string &n) { put_be16(reinterpret_cast<uint8_t *>(&n[Chunk(n, "DAOX") + 8 + 22 + 12]), 0); }},
      {"DAOX end before start", false, [](std::string &n) { PutBe64(Chunk(n, "DAOX") + 8 + 22 + 34, 0)(n); }},
      {"DAOX last below first", false, [](std::string &n) { n[Chunk(n, "DAOX") + 8 + 21] = 0; }},
      {"DAOX of an unknown track", false,
       [](std::string &n) { n[Chunk(n, "DAOX") + 8 + 20] = 5, n[Chunk(n, "DAOX") + 8 + 21] = 6; }},
      {"no DAOX", false, [](std::string &n) { std::memcpy(&n[Chunk(n, "DAOX")], "XXXX", 4); }},
      {"start beyond the file", false,
       [](std::string &n) { PutBe64(Chunk(n, "DAOX") + 8 + 22 + 26, n.size() + 10)(n); }},
      {"truncated footer", false, [](std::string &n) { n.resize(n.size() - 1); }},
  };
  // Each case rewrites the NRG from the model before its single edit.
  for (const Case &c : cases) {
    const std::string path = testsupport::WriteNrgImage(disc, dir.path(), "disc");
    std::string nrg = testsupport::ReadWholeFile(path);
    c.edit(nrg);
    testsupport::WriteWholeFile(path, nrg);
    OrvekNRGImageFile reader;
    EXPECT_EQ(reader.Open(path.c_str(), "rb"), c.opens) << c.name;
  }
}

// Pregaps that lie are refused by the image's name: an NRG index 0 behind
// its track's start, past the end of the file or near 2^63 (the file holds
// no pregap there, and none taken would put silence on the disc), and an
// MDS pregap reaching back into the track before it. An MDS pregap shorter
// than the gap its tracks leave opens.
TEST_F(HostileTrackTables, PregapsThatLieAreRefusedByName) {
  // Gives a byte pointer into a file held as a string, for the get_/put_ helpers.
  auto at = [](std::string &file, size_t offset) { return reinterpret_cast<uint8_t *>(&file[offset]); };
  // A track's DAOX entry; its index 0 is at 18, its start (index 1) at 26.
  auto daox = [](const std::string &nrg, int track) { return Chunk(nrg, "DAOX") + 8 + 22 + 42 * size_t(track - 1); };
  // Track 2's extra block (its pregap, then its length), named by its entry.
  const size_t track2 = 88 + 24 + 4 * 80;
  // Reads the little-endian offset of track 2's extra block from its entry (the fifth, at 88 + 24
  // + 4 * 80 = 432).
  auto extra2 = [&](std::string &mds) { return size_t(get_le32(at(mds, track2 + 12))); };
  struct Case {
    const char *name;
    bool nrg;
    bool opens;
    std::function<void(std::string &)> edit;
  } cases[] = {
      {"NRG as written", true, true, [](std::string &) {}},
      {"NRG index 0 behind the start", true, false,
       [&](std::string &n) { put_be64(at(n, daox(n, 2) + 18), get_be64(at(n, daox(n, 2) + 26)) + 2352); }},
      {"NRG index 0 of track 1 behind its start", true, false,
       [&](std::string &n) { put_be64(at(n, daox(n, 1) + 18), get_be64(at(n, daox(n, 1) + 26)) + 2048); }},
      {"NRG index 0 past the end of the file", true, false,
       [&](std::string &n) { put_be64(at(n, daox(n, 2) + 18), n.size() + 4 * 2352); }},
      {"NRG index 0 near 2^63", true, false,
       [&](std::string &n) { put_be64(at(n, daox(n, 2) + 18), (uint64_t(1) << 63) - 1); }},
      {"MDS as written", false, true, [](std::string &) {}},
      {"MDS pregap into the track before", false, false, [&](std::string &m) { put_le32(at(m, extra2(m)), 1); }},
      {"MDS pregap near 2^32", false, false, [&](std::string &m) { put_le32(at(m, extra2(m)), 0xFFFFFFFFu); }},
      {"MDS pregap shorter than the gap", false, true,
       [&](std::string &m) {
         // Track 2 gets a pregap of 2 sectors.
         put_le32(at(m, extra2(m)), 2);
         // extra2(m) - 8 is track 1's extra block, and +4 is its length. Cutting it by 3 leaves a
         // gap of 3 sectors, which a pregap of 2 does not fill.
         put_le32(at(m, extra2(m) - 8 + 4), get_le32(at(m, extra2(m) - 8 + 4)) - 3); // track 1 three sectors shorter
       }},
  };
  for (const Case &c : cases) {
    // Labels every failure inside this pass with the case name.
    SCOPED_TRACE(c.name);
    const std::string path = c.nrg ? testsupport::WriteNrgImage(disc, dir.path(), "lies")
                                   : testsupport::WriteMdsImage(disc, dir.path(), "lies");
    std::string table = testsupport::ReadWholeFile(path);
    c.edit(table);
    testsupport::WriteWholeFile(path, table);
    OrvekNRGImageFile nrg;
    OrvekMDSImageFile mds;
    // Both readers exist; the reference selects the one matching the format, so one Open call
    // serves both branches.
    OrvekImageFile &reader = c.nrg ? static_cast<OrvekImageFile &>(nrg) : static_cast<OrvekImageFile &>(mds);
    EXPECT_EQ(reader.Open(path.c_str(), "rb"), c.opens);
    if (!c.opens) {
      // A refusal must name the image's path in ErrorText.
      EXPECT_NE(reader.ErrorText.find(path), std::string::npos) << reader.ErrorText;
    }
  }
}

// One data track plus 99 audio tracks makes 100. A CD numbers at most 99 tracks, so the NRG reader
// must refuse the image.
TEST_F(HostileTrackTables, NrgWithAHundredTracksIsRefused) {
  std::vector<DiscTrack> tracks{DiscTrack{1, false, 0, testsupport::EncodeDataTrack(TinyIsoBytes(), 0)}};
  for (int i = 0; i < 99; ++i)
    tracks.push_back(DiscTrack{1, true, 0, testsupport::AudioTrack(1, uint32_t(i))});
  const std::string path = testsupport::WriteNrgImage(testsupport::MakeDisc(tracks), dir.path(), "many");
  OrvekNRGImageFile reader;
  EXPECT_FALSE(reader.Open(path.c_str(), "rb"));
}

} // namespace
