// The virtual disc read as a file: a disc made of every kind of source with
// free gaps between them must read exactly like the flat image it stands
// for, whatever the read sizes and wherever the reader seeks.
#include "engine/writer/Torvekcdmemmgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kFirst = 1000;

int Counter(_CD_SECTOR_EXTENT *extent, void *, void *destination, uint64_t offset, size_t count) {
  for (size_t k = 0; k < count; ++k)
    static_cast<uint8_t *>(destination)[k] = uint8_t((extent->Start + offset + k) * 13 >> 3);
  return 0;
}

// Builds the disc and, beside it, the flat bytes it must read as (from
// kFirst on; the length is the end of the last used extent).
class MixedDisc : public ::testing::Test {
protected:
  void SetUp() override {
    Bytes file(7000);
    for (size_t k = 0; k < file.size(); ++k)
      file[k] = uint8_t(k * 31);
    testsupport::WriteWholeFile(dir / "data", std::string(file.begin(), file.end()));
    memory.assign(2500, 0x5A);
    Bytes block(4100);
    for (size_t k = 0; k < block.size(); ++k)
      block[k] = uint8_t(k ^ 0xC3);

    Place(kFirst, 16, ZeroSource{}, {});
    Place(kFirst + 16, 4, FileSource{dir / "data", 7000}, file);
    // sectors 20-24 stay free
    Place(kFirst + 25, 2, MemorySource{memory.data(), uint32_t(memory.size())}, memory);
    Place(kFirst + 27, 3, CopiedBlock{block.data(), uint32_t(block.size())}, block);
    Place(kFirst + 30, 1, ZeroSource{}, {});
    Place(kFirst + 40, 5, GeneratorSource{Counter, nullptr}, {}); // 31-39 free
    for (uint32_t k = 0; k < 5 * 2048; ++k)
      expected[size_t(40) * 2048 + k] = uint8_t((kFirst + 40 + k) * 13 >> 3);
  }

  void Place(uint32_t start, uint32_t n, SourceRequest source, const Bytes &content) {
    _CD_SECTOR_EXTENT *e = nullptr;
    ASSERT_EQ(disc.AllocateAt(&e, start, n, true), 0);
    ASSERT_EQ(disc.SetSource(e, std::move(source)), 0);
    const size_t at = size_t(start - kFirst) * 2048;
    if (expected.size() < at + size_t(n) * 2048)
      expected.resize(at + size_t(n) * 2048, 0);
    std::copy(content.begin(), content.end(), expected.begin() + at);
  }

  Bytes ReadAll(size_t chunk) {
    disc.Seek(int64_t(kFirst) * 2048, 0);
    Bytes out;
    Bytes buffer(chunk);
    for (;;) {
      const size_t got = disc.Read(buffer.data(), chunk);
      out.insert(out.end(), buffer.begin(), buffer.begin() + got);
      if (got < chunk)
        break;
    }
    return out;
  }

  testsupport::ScratchDir dir;
  OrvekCDMemMgr disc{2048, dir.path().c_str(), kFirst, OrvekCDMemMgr::kDiscEndSector};
  Bytes memory;
  Bytes expected;
};

TEST_F(MixedDisc, ReadsAsTheFlatImageInAnyChunkSize) {
  ASSERT_EQ(disc.Length, uint64_t(kFirst + 45) * 2048);
  for (size_t chunk : {size_t(1) << 20, size_t(2048), size_t(4096 * 3), size_t(777), size_t(1)}) {
    SCOPED_TRACE(chunk);
    EXPECT_EQ(ReadAll(chunk), expected);
  }
}

TEST_F(MixedDisc, RandomSeeksReadTheSameBytes) {
  std::mt19937 random(7);
  const uint64_t base = uint64_t(kFirst) * 2048;
  for (int round = 0; round < 300; ++round) {
    const uint64_t at = random() % expected.size();
    const size_t count = 1 + random() % 9000;
    Bytes got(count);
    // Alternate absolute and relative seeks, forwards and backwards.
    if (round % 2)
      ASSERT_EQ(disc.Seek(int64_t(base + at) - int64_t(disc.Tell()), 1), 0);
    else
      ASSERT_EQ(disc.Seek(int64_t(base + at), 0), 0);
    const size_t n = disc.Read(got.data(), count);
    ASSERT_EQ(n, std::min<size_t>(count, expected.size() - at)) << "at " << at;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, expected.begin() + at)) << "at " << at;
    ASSERT_EQ(disc.Tell(), base + at + n);
  }
}

TEST_F(MixedDisc, PositionsOutsideTheSession) {
  uint8_t byte = 0;
  ASSERT_EQ(disc.Seek(100, 0), 0); // before the first sector
  EXPECT_EQ(disc.Read(&byte, 1), 0u);
  ASSERT_EQ(disc.Seek(5, 2), 0); // past the length: at the length
  EXPECT_EQ(disc.Tell(), disc.Length);
  EXPECT_EQ(disc.Read(&byte, 1), 0u);
  ASSERT_EQ(disc.Seek(-1, 2), 0);
  EXPECT_EQ(disc.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, expected.back());
  EXPECT_EQ(disc.Seek(-int64_t(disc.Length) - 1, 2), 1);
  EXPECT_EQ(disc.Seek(0, 3), 1);
  EXPECT_EQ(disc.Tell(), disc.Length); // refused seeks leave the position
}

TEST_F(MixedDisc, ReleasedExtentReadsAsZerosAndTheLengthShrinks) {
  _CD_SECTOR_EXTENT *e = disc.FindExtent(kFirst + 25);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(disc.Release(e), 0);
  std::fill(expected.begin() + 25 * 2048, expected.begin() + 27 * 2048, 0);
  EXPECT_EQ(ReadAll(4096), expected);
  ASSERT_EQ(disc.Release(disc.FindExtent(kFirst + 40)), 0);
  EXPECT_EQ(disc.Length, uint64_t(kFirst + 31) * 2048);
  expected.resize(31 * 2048);
  EXPECT_EQ(ReadAll(3000), expected);
}

} // namespace
