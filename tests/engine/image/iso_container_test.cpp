// The plain image container: where it finds the volume descriptor set, how
// it maps it to logical byte 32768, and which container the factory picks.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/image/iso_container.h"
#include "engine/image/reader_factory.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

// A 7-byte volume structure descriptor header: type, identifier, version.
std::string Descriptor(uint8_t type, const char *id, uint8_t version = 1) {
  // The header sits in a full 2048-byte sector of zeros: type at byte 0, identifier at bytes 1-5,
  // version at byte 6. replace swaps five bytes for the whole of id, so the sector stays 2048
  // bytes long only for five-character identifiers, which every call here passes.
  std::string d(2048, '\0');
  d[0] = char(type);
  d.replace(1, 5, id);
  d[6] = char(version);
  return d;
}

// Bytes from 0 to n-1 that hold no descriptor signature.
std::string Filler(size_t n) {
  // Cycles through the 23 lowercase letters 'a' to 'w', so no run of filler can hold an
  // uppercase-and-digit signature such as CD001, BEA01 or NSR03.
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i)
    out[i] = char('a' + i % 23);
  return out;
}

// header is the file offset where the first usable descriptor was found, and opens says whether
// Open should succeed at all.
struct OpenCase {
  const char *what;
  std::string bytes;
  bool opens;
  int64_t header;
};

TEST(IsoContainer, FindsTheFirstUsableDescriptor) {
  const std::string primary = Descriptor(1, "CD001");
  const std::string tail = primary + Descriptor(255, "CD001");
  // 2045 filler bytes put the type byte and "CD" at file bytes 2045-2047 and "001" in the next
  // 2048-byte chunk, so the expected header is 2045.
  std::string straddle = Filler(2048 - 3) + tail; // the signature crosses the first chunk's end
  // A seven-byte header with version 2 sits at bytes 100-106, then 93 filler bytes follow, so the
  // real primary descriptor starts at 100 + 7 + 93 = 200.
  std::string skipped = Filler(100) + Descriptor(1, "CD001", 2).substr(0, 7) + Filler(93) + tail;
  // With 300 KB in front, the descriptor lies at 307200 + 32768 = 339968. In the 1 MiB case it
  // lies at 1052672 and is expected not to be found. A supplementary descriptor met before any
  // primary makes Open fail rather than skip ahead.
  const OpenCase cases[] = {
      {"plain image", std::string(32768, '\0') + tail, true, 32768},
      {"no system area", tail, true, 0},
      {"300 KB of other data in front", Filler(307200) + std::string(32768, '\0') + tail, true, 339968},
      {"beyond 1 MiB", Filler(1048576 + 4096) + tail, false, 0},
      {"UDF only", std::string(32768, '\0') + Descriptor(0, "BEA01") + Descriptor(0, "NSR03"), true, 32768},
      {"NSR03 first", Filler(500) + Descriptor(0, "NSR03"), true, 500},
      {"supplementary before primary", std::string(32768, '\0') + Descriptor(2, "CD001") + tail, false, 0},
      {"signature across chunks", straddle, true, 2045},
      {"wrong version skipped", skipped, true, 200},
      {"empty file", "", false, 0},
  };
  ScratchDir dir;
  for (const OpenCase &c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(dir / "image.iso", c.bytes);
    OrvekISOFile file;
    EXPECT_EQ(file.Open((dir / "image.iso").c_str(), "rb"), c.opens);
    EXPECT_EQ(file.IsOpen(), c.opens);
    if (c.opens) {
      EXPECT_EQ(file.HeaderOffset, c.header);
      // Length is the logical size with a full 32768-byte system area in front. A plain image of
      // 32768 + 4096 bytes with header 32768 gives 36864, and the bare 4096 bytes with header 0
      // give 36864 as well.
      EXPECT_EQ(file.Length, uint64_t(c.bytes.size()) - c.header + 32768);
    }
  }
}

TEST(IsoContainer, NeverTakesBytesBehindTheEndOfTheFileForASignature) {
  // The first chunk leaves "01\x01" at buffer bytes 104-106; the file then
  // ends with "\x01CD0" at buffer bytes 100-103 of the second chunk. Only
  // bytes actually read may complete a candidate, so this is no descriptor.
  std::string first = Filler(2048);
  first.replace(104, 3, std::string("01\x01", 3));
  // The literal is split because a hex escape takes every hex digit after it, and "\x01CD0" would
  // read as one escape. The explicit length 4 keeps all four bytes.
  std::string second = Filler(94) + std::string("\x01"
                                                "CD0",
                                                4);
  ScratchDir dir;
  WriteWholeFile(dir / "cut.iso", first + second);
  OrvekISOFile file;
  EXPECT_FALSE(file.Open((dir / "cut.iso").c_str(), "rb"));
}

TEST(IsoContainer, MappedImageReadsZerosForTheMissingSystemAreaAndTheFileBehind) {
  ScratchDir dir;
  const std::string data = Descriptor(1, "CD001") + Descriptor(255, "CD001") + Filler(5000);
  WriteWholeFile(dir / "cut.iso", data);
  OrvekISOFile file;
  ASSERT_TRUE(file.Open((dir / "cut.iso").c_str(), "rb"));
  std::string buffer(100, 'x');
  // Header 0 maps logical 32768 to file byte 0. Reading 100 bytes from 32728 therefore gives 40
  // synthesized zeros and then file bytes 0-59, leaving the position at 32828.
  ASSERT_EQ(file.Seek(32768 - 40, 0), 0);
  ASSERT_EQ(file.Read(buffer.data(), 100), 100u);
  EXPECT_EQ(buffer.substr(0, 40), std::string(40, '\0'));
  EXPECT_EQ(buffer.substr(40), data.substr(0, 60));
  EXPECT_EQ(file.Tell(), 32768u + 60);
  // Origin 2 counts from the logical end, so only 10 bytes remain to read. Origin 0 with a
  // negative position is refused with 1.
  ASSERT_EQ(file.Seek(-10, 2), 0);
  EXPECT_EQ(file.Read(buffer.data(), 100), 10u);
  EXPECT_EQ(buffer.substr(0, 10), data.substr(data.size() - 10));
  EXPECT_EQ(file.Seek(-1, 0), 1);
  // Zero bytes, in the system area or behind it, need no buffer.
  for (int64_t at : {int64_t(0), int64_t(32768)}) {
    ASSERT_EQ(file.Seek(at, 0), 0);
    EXPECT_EQ(file.Read(nullptr, 0), 0u);
    EXPECT_EQ(file.Tell(), uint64_t(at));
  }
  // A position past what 64 bits hold is refused, from any base.
  const uint64_t at = file.Tell();
  EXPECT_EQ(file.Seek(INT64_MAX, 1), 1);
  EXPECT_EQ(file.Seek(INT64_MAX, 2), 1);
  EXPECT_EQ(file.Tell(), at);
}

TEST(IsoContainer, MappedWritesDropTheSystemAreaAndLandBehindTheHeader) {
  ScratchDir dir;
  const std::string data = Filler(1000) + Descriptor(1, "CD001") + Descriptor(255, "CD001");
  WriteWholeFile(dir / "offset.iso", data);
  {
    OrvekISOFile file;
    ASSERT_TRUE(file.Open((dir / "offset.iso").c_str(), "rb+"));
    ASSERT_EQ(file.Seek(32768 - 2, 0), 0);
    // Logical 32766-32767 fall in the system area this file lacks, so "AB" is dropped while the
    // count still reports all 4. "CD" lands at file bytes 1000-1001, the header offset.
    EXPECT_EQ(file.Write("ABCD", 4), 4u);
    EXPECT_EQ(file.Write("EF", 2), 2u); // consecutive writes follow each other
  }
  const std::string after = ReadWholeFile(dir / "offset.iso");
  EXPECT_EQ(after.substr(0, 1000), data.substr(0, 1000));
  EXPECT_EQ(after.substr(1000, 4), "CDEF");
}

TEST(IsoContainer, CreateWritesAZeroSystemAreaAndStartsAtZero) {
  ScratchDir dir;
  OrvekISOFile file;
  ASSERT_TRUE(file.Create((dir / "new.iso").c_str()));
  EXPECT_EQ(file.Tell(), 0u);
  EXPECT_EQ(file.HeaderOffset, 32768);
  EXPECT_EQ(file.Write("Z", 1), 1u);
  file.Close();
  const std::string bytes = ReadWholeFile(dir / "new.iso");
  // A created file stores its system area. The one written byte sits at file byte 0, and the file
  // ends at exactly 32768 bytes.
  ASSERT_EQ(bytes.size(), 32768u);
  EXPECT_EQ(bytes[0], 'Z');
  EXPECT_EQ(bytes.substr(1), std::string(32767, '\0'));
}

TEST(ReaderFactory, PicksTheContainerByPath) {
  const struct {
    const char *path;
    int generic;
    ImageReaderKind kind;
  } cases[] = {
      {"/images/DISC.ISO", 0, ImageReaderKind::Iso},
      {"/images/disc.iso", 1, ImageReaderKind::Cif},
      {"/images/disc.img", 0, ImageReaderKind::Cif},
      {"/images/disc", 0, ImageReaderKind::Cif},
      {"/im.ages/disc", 0, ImageReaderKind::Cif},
      {"a.bin", 0, ImageReaderKind::Bin},
      {"a.Cue", 0, ImageReaderKind::Cue},
      {"a.ccd", 0, ImageReaderKind::Ccd},
      {"a.MDS", 0, ImageReaderKind::Mds},
      {"a.nrg", 0, ImageReaderKind::Nrg},
      {"?*\\Drive D:", 0, ImageReaderKind::Drive},
      {"?*\\x.iso", 1, ImageReaderKind::Drive},
  };
  // Extensions match in any case, and a dot in a directory name is not an extension. A "?*\"
  // prefix picks a drive whatever follows it, and generic set to 1 turns .iso into Cif.
  for (const auto &c : cases)
    EXPECT_EQ(ChooseImageReader(c.path, c.generic), c.kind) << c.path;
}

TEST(ReaderFactory, GivesAnIsoContainerAndExplainsWhatItCannotOpenYet) {
  std::unique_ptr<OrvekFile> iso(CreateImageReader("x.iso", 0));
  ASSERT_NE(iso, nullptr);
  EXPECT_NE(dynamic_cast<OrvekISOFile *>(iso.get()), nullptr);
  EXPECT_FALSE(iso->IsOpen());
  std::string why;
  std::unique_ptr<OrvekFile> nrg(CreateImageReader("x.nrg", 0, &why));
  if (!nrg) {
    EXPECT_FALSE(why.empty());
  }
}

} // namespace
