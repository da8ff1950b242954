// OrvekBINFile over raw images built here sector by sector: where it finds
// the data, how it maps and pieces transfers, what it frames at Close, and
// what it refuses to overwrite.
#include "engine/image/bin_container.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/image/reader_factory.h"
#include "platform/sector_encoding.h"
#include "support/raw_sector_check.h"
#include "support/raw_track.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A logical image of n sectors: a primary descriptor at 16, a terminator at
// 17, every other sector (the system area too) a pattern of its number.
Bytes LogicalImage(size_t n) {
  Bytes image(n * kSectorBytes);
  for (size_t s = 0; s < n; ++s)
    for (size_t i = 0; i < kSectorBytes; ++i)
      image[s * kSectorBytes + i] = uint8_t(s * 7 + i * 3 + 1);
  const auto descriptor = [&](size_t s, uint8_t type) {
    std::memcpy(&image[s * kSectorBytes], "\0CD001\1", 7);
    image[s * kSectorBytes] = type;
  };
  descriptor(16, 1);
  descriptor(17, 255);
  return image;
}

const uint8_t *SectorOf(const Bytes &image, size_t s) { return image.data() + s * kSectorBytes; }

// The logical image stored raw from disc address 00:02:00: mode 1 or
// Mode 2 Form 1 (mode 2).
Bytes RawImage(const Bytes &logical, int mode) {
  const std::string raw = testsupport::RawDataSectors(logical, 0, mode);
  return Bytes(raw.begin(), raw.end());
}

// Stored sector k of a Mode 2 image with another submode, encoded again:
// Form 2 when the submode says so.
void Resubmode(Bytes &raw, size_t k, uint8_t submode) {
  uint8_t *sector = raw.data() + k * kRawSectorBytes;
  sector[18] = sector[22] = submode;
  if (submode & 0x20)
    EncodeMode2Form2Sector(sector);
  else
    EncodeMode2Form1Sector(sector);
}

std::string AsText(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes FileBytes(const std::string &path) {
  const std::string text = testsupport::ReadWholeFile(path);
  return Bytes(text.begin(), text.end());
}

Bytes ReadAll(OrvekFile &file, size_t count) {
  Bytes out(count);
  out.resize(file.Read(out.data(), count));
  return out;
}

class BinContainer : public ::testing::Test {
protected:
  testsupport::ScratchDir scratch;
  std::string path = scratch / "image.bin";
};

TEST_F(BinContainer, CreatedImageIsFramedAsMode2Form1CountingFromTwoSeconds) {
  const size_t n = 24;
  const Bytes logical = LogicalImage(n);
  {
    OrvekBINFile bin;
    ASSERT_TRUE(bin.Create(path.c_str()));
    EXPECT_EQ(bin.DescriptorOffset, 37656u);
    EXPECT_EQ(testsupport::ReadWholeFile(path), std::string(16 * kRawSectorBytes, '\0'));
    ASSERT_EQ(bin.Write(logical.data(), logical.size()), logical.size());
    EXPECT_TRUE(bin.Finish());
    EXPECT_FALSE(bin.IsOpen());
    EXPECT_EQ(bin.DescriptorOffset, 0u);
  }
  const Bytes raw = FileBytes(path);
  ASSERT_EQ(raw.size(), n * kRawSectorBytes);
  const uint8_t subheader[8] = {0, 0, 8, 0, 0, 0, 8, 0};
  const Bytes zeros(kSectorBytes);
  for (size_t k = 0; k < n; ++k) {
    const uint8_t *sector = raw.data() + k * kRawSectorBytes;
    EXPECT_TRUE(testsupport::Mode2Form1SectorVerifies(sector)) << k;
    EXPECT_EQ(testsupport::HeaderAddress(sector), long(150 + k)) << k;
    EXPECT_EQ(std::memcmp(sector + 16, subheader, 8), 0) << k;
    // The system area was dropped on the way in.
    const uint8_t *expected = k < 16 ? zeros.data() : SectorOf(logical, k);
    EXPECT_EQ(std::memcmp(sector + 24, expected, kSectorBytes), 0) << k;
  }
}

TEST_F(BinContainer, ReadsBackTheUserDataWithAZeroSystemArea) {
  const size_t n = 20;
  const Bytes logical = LogicalImage(n);
  testsupport::WriteWholeFile(path, AsText(RawImage(logical, 2)));
  OrvekBINFile bin;
  ASSERT_TRUE(bin.Open(path.c_str(), "rb"));
  EXPECT_EQ(bin.DescriptorOffset, 37656u);
  // Every stored sector counts, the last one too (its parity follows its data).
  EXPECT_EQ(bin.Length, n * kSectorBytes);
  Bytes expected = logical;
  std::fill(expected.begin(), expected.begin() + 16 * kSectorBytes, 0);
  EXPECT_EQ(ReadAll(bin, logical.size() + 100), expected);
  EXPECT_EQ(bin.Tell(), n * kSectorBytes);
}

TEST_F(BinContainer, FindsTheDataOfAMode1ImageStoredFromItsFirstSector) {
  const Bytes logical = LogicalImage(20);
  testsupport::WriteWholeFile(path, AsText(RawImage(logical, 1)));
  OrvekBINFile bin;
  ASSERT_TRUE(bin.Open(path.c_str(), "rb"));
  EXPECT_EQ(bin.DescriptorOffset, 37648u);
  ASSERT_EQ(bin.Seek(17 * kSectorBytes, 0), 0);
  EXPECT_EQ(ReadAll(bin, kSectorBytes), Bytes(SectorOf(logical, 17), SectorOf(logical, 18)));
}

TEST_F(BinContainer, TheFirstDescriptorMustBeAbleToHeadASet) {
  struct Case {
    const char *name;
    uint8_t type;
    const char *id;
    bool opens;
  } cases[] = {
      {"primary", 1, "CD001", true},
      {"UDF recognition", 0, "BEA01", true},
      {"boot record", 0, "CD001", false},
      {"supplementary first", 2, "CD001", false},
      {"terminator first", 255, "CD001", false},
  };
  for (const Case &c : cases) {
    Bytes logical = LogicalImage(18);
    logical[16 * kSectorBytes] = c.type;
    std::memcpy(&logical[16 * kSectorBytes + 1], c.id, 5);
    testsupport::WriteWholeFile(path, AsText(RawImage(logical, 2)));
    OrvekBINFile bin;
    EXPECT_EQ(bin.Open(path.c_str(), "rb"), c.opens) << c.name;
    EXPECT_EQ(bin.IsOpen(), c.opens) << c.name;
  }
  testsupport::WriteWholeFile(path, std::string(40000, 'x'));
  OrvekBINFile bin;
  EXPECT_FALSE(bin.Open(path.c_str(), "rb"));
  EXPECT_FALSE(bin.Open((scratch / "missing.bin").c_str(), "rb"));
}

TEST_F(BinContainer, TransfersArePiecedAtLogicalSectorEnds) {
  const Bytes logical = LogicalImage(20);
  Bytes raw = RawImage(logical, 2);
  // A stored system area that is not empty still reads as zeros.
  testsupport::WriteWholeFile(path, AsText(raw));
  OrvekBINFile bin;
  ASSERT_TRUE(bin.Open(path.c_str(), "rb"));
  EXPECT_EQ(ReadAll(bin, 16 * kSectorBytes), Bytes(16 * kSectorBytes));
  ASSERT_EQ(bin.Seek(36000, 0), 0);
  EXPECT_EQ(ReadAll(bin, 100), Bytes(SectorOf(logical, 17) + 1184, SectorOf(logical, 17) + 1284));
  ASSERT_EQ(bin.Seek(36000, 0), 0);
  const Bytes piece = ReadAll(bin, 3000);
  EXPECT_EQ(piece, Bytes(logical.begin() + 36000, logical.begin() + 39000));
  EXPECT_EQ(bin.Tell(), 39000u);
  // Seeking is not clamped; reading past the end gives nothing.
  ASSERT_EQ(bin.Seek(100, 2), 0);
  EXPECT_EQ(bin.Tell(), 20 * kSectorBytes + 100);
  EXPECT_TRUE(ReadAll(bin, 10).empty());
  EXPECT_EQ(bin.Seek(-1, 0), 1);
  EXPECT_EQ(bin.Seek(0, 7), 1);
  EXPECT_EQ(bin.Tell(), 20 * kSectorBytes + 100);
  // A position whose stored place no file offset can name reads nothing.
  bin.Seek(INT64_MAX, 0);
  bin.Seek(INT64_MAX, 1);
  EXPECT_EQ(bin.Tell(), uint64_t(INT64_MAX) * 2);
  EXPECT_TRUE(ReadAll(bin, 10).empty());
  EXPECT_EQ(bin.Write(piece.data(), 10), 0u);
}

TEST_F(BinContainer, ClosingPadsABegunSectorAndFramesIt) {
  const Bytes logical = LogicalImage(20);
  Bytes raw = RawImage(logical, 2);
  raw.insert(raw.end(), 10, 0x5A);
  testsupport::WriteWholeFile(path, AsText(raw));
  OrvekBINFile bin;
  ASSERT_TRUE(bin.Open(path.c_str(), "rb+"));
  const Bytes fresh(kSectorBytes, 0xC3);
  ASSERT_EQ(bin.Seek(18 * kSectorBytes, 0), 0);
  ASSERT_EQ(bin.Write(fresh.data(), kSectorBytes), kSectorBytes);
  ASSERT_TRUE(bin.Finish());
  const Bytes after = FileBytes(path);
  ASSERT_EQ(after.size(), 21 * kRawSectorBytes);
  EXPECT_TRUE(testsupport::Mode2Form1SectorVerifies(after.data() + 18 * kRawSectorBytes));
  EXPECT_EQ(std::memcmp(after.data() + 18 * kRawSectorBytes + 24, fresh.data(), kSectorBytes), 0);
  EXPECT_TRUE(testsupport::Mode2Form1SectorVerifies(after.data() + 20 * kRawSectorBytes));
  EXPECT_EQ(testsupport::HeaderAddress(after.data() + 20 * kRawSectorBytes), 170);
}

// A mixed file: Form 1 data (one sector with a subheader of its own), Form 2
// sectors and audio. Writing in place changes only the sectors written and
// the new ones behind the old end.
TEST_F(BinContainer, WritingInPlaceNeverTouchesAudioForm2OrUnwrittenSectors) {
  const Bytes logical = LogicalImage(24);
  Bytes raw = RawImage(logical, 2);
  Resubmode(raw, 19, 0x89);
  Resubmode(raw, 20, 0x28);
  Resubmode(raw, 21, 0x28);
  const std::string audio = testsupport::RawAudioSectors(2, 7);
  std::copy(audio.begin(), audio.end(), raw.begin() + 22 * kRawSectorBytes);
  testsupport::WriteWholeFile(path, AsText(raw));
  const Bytes fresh(kSectorBytes, 0x77);
  OrvekBINFile bin;
  ASSERT_TRUE(bin.Open(path.c_str(), "rb+"));
  const struct {
    size_t sector;
    size_t taken;
  } writes[] = {{18, kSectorBytes}, {20, 0}, {21, 0}, {22, 0}, {23, 0}, {27, kSectorBytes}};
  for (const auto &w : writes) {
    ASSERT_EQ(bin.Seek(int64_t(w.sector * kSectorBytes), 0), 0);
    EXPECT_EQ(bin.Write(fresh.data(), kSectorBytes), w.taken) << w.sector;
  }
  // A write that starts in a data sector stops at the Form 2 sector behind it.
  ASSERT_EQ(bin.Seek(int64_t(19 * kSectorBytes + 2000), 0), 0);
  EXPECT_EQ(bin.Write(fresh.data(), 100), 48u);
  ASSERT_TRUE(bin.Finish());

  const Bytes after = FileBytes(path);
  ASSERT_EQ(after.size(), 28 * kRawSectorBytes);
  for (size_t k = 0; k < 24; ++k) {
    if (k == 18 || k == 19)
      continue;
    EXPECT_EQ(std::memcmp(after.data() + k * kRawSectorBytes, raw.data() + k * kRawSectorBytes, kRawSectorBytes), 0)
        << k;
  }
  EXPECT_EQ(std::memcmp(after.data() + 18 * kRawSectorBytes + 24, fresh.data(), kSectorBytes), 0);
  // The partly written sector is framed again (keeping its own subheader).
  EXPECT_EQ(std::memcmp(after.data() + 19 * kRawSectorBytes + 24 + 2000, fresh.data(), 48), 0);
  EXPECT_EQ(std::memcmp(after.data() + 19 * kRawSectorBytes + 24, SectorOf(logical, 19), 2000), 0);
  for (size_t k : {18, 19, 24, 25, 26, 27}) {
    EXPECT_TRUE(testsupport::Mode2Form1SectorVerifies(after.data() + k * kRawSectorBytes)) << k;
    EXPECT_EQ(testsupport::HeaderAddress(after.data() + k * kRawSectorBytes), long(150 + k)) << k;
  }
}

TEST_F(BinContainer, AFileOfAnotherLayoutReadsButTakesNoWrites) {
  const Bytes logical = LogicalImage(20);
  Bytes raw(kRawSectorBytes, 0); // one stored sector more in front: no layout this container frames
  const Bytes stored = RawImage(logical, 2);
  raw.insert(raw.end(), stored.begin(), stored.end());
  raw.insert(raw.end(), 10, 0x5A); // a begun sector, which a refused write does not pad
  testsupport::WriteWholeFile(path, AsText(raw));
  OrvekBINFile bin;
  ASSERT_TRUE(bin.Open(path.c_str(), "rb+"));
  EXPECT_EQ(bin.DescriptorOffset, 37656u + kRawSectorBytes);
  ASSERT_EQ(bin.Seek(17 * kSectorBytes, 0), 0);
  EXPECT_EQ(ReadAll(bin, kSectorBytes), Bytes(SectorOf(logical, 17), SectorOf(logical, 18)));
  ASSERT_EQ(bin.Seek(17 * kSectorBytes, 0), 0);
  EXPECT_EQ(bin.Write(logical.data(), kSectorBytes), 0u);
  EXPECT_TRUE(bin.Finish());
  EXPECT_EQ(FileBytes(path), raw);
}

TEST_F(BinContainer, FinishReportsWhatCouldNotBeFramed) {
  const Bytes logical = LogicalImage(20);
  const Bytes raw = RawImage(logical, 2);
  testsupport::WriteWholeFile(path, AsText(raw));
  {
    OrvekBINFile bin; // never written: nothing to do, the file stays as it was
    ASSERT_TRUE(bin.Open(path.c_str(), "rb"));
    EXPECT_TRUE(bin.Finish());
  }
  OrvekBINFile bin;
  ASSERT_TRUE(bin.Open(path.c_str(), "rb"));
  ASSERT_EQ(bin.Seek(17 * kSectorBytes, 0), 0);
  EXPECT_EQ(bin.Write(logical.data(), kSectorBytes), 0u);
  EXPECT_FALSE(bin.Finish());
  EXPECT_FALSE(bin.IsOpen());
  EXPECT_EQ(FileBytes(path), raw);
}

TEST_F(BinContainer, DiscAddressesWrapFrom99MinutesTo0) {
  const Bytes logical = LogicalImage(18);
  const Bytes raw = RawImage(logical, 2);
  testsupport::WriteWholeFile(path, AsText(raw));
  // 99:59:74 is stored sector 449849; the file reaches it sparsely.
  const size_t last = 100 * 60 * 75 - 1 - 150;
  std::filesystem::resize_file(path, last * kRawSectorBytes);
  OrvekBINFile bin;
  ASSERT_TRUE(bin.Open(path.c_str(), "rb+"));
  const Bytes two(2 * kSectorBytes, 0x11);
  ASSERT_EQ(bin.Seek(int64_t(last * kSectorBytes), 0), 0);
  ASSERT_EQ(bin.Write(two.data(), two.size()), two.size());
  ASSERT_TRUE(bin.Finish());
  ASSERT_EQ(std::filesystem::file_size(path), (last + 2) * kRawSectorBytes);
  const std::string tail = [&] {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    std::string bytes(2 * kRawSectorBytes, '\0');
    std::fseek(f, long(last * kRawSectorBytes), SEEK_SET);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
  }();
  const uint8_t *sectors = reinterpret_cast<const uint8_t *>(tail.data());
  EXPECT_EQ(testsupport::HeaderAddress(sectors), 100L * 60 * 75 - 1);
  EXPECT_EQ(testsupport::HeaderAddress(sectors + kRawSectorBytes), 0);
  EXPECT_TRUE(testsupport::Mode2Form1SectorVerifies(sectors));
  EXPECT_TRUE(testsupport::Mode2Form1SectorVerifies(sectors + kRawSectorBytes));
}

TEST(BinReaderFactory, BinFilesGetTheBinContainer) {
  for (const char *name : {"a.bin", "DISC.BIN", "x.y/a.Bin"}) {
    std::unique_ptr<OrvekFile> reader(CreateImageReader(name, 0));
    EXPECT_NE(dynamic_cast<OrvekBINFile *>(reader.get()), nullptr) << name;
  }
}

} // namespace
