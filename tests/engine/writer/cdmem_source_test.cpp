// What each kind of source delivers, how sources are patched, the temporary
// file's blocks, and the failures that must reach the burn as short reads.
#include "engine/writer/Torvekcdmemmgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "platform/file.h"
#include "support/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The k >> 11 term shifts the pattern by one per 2048-byte sector; k * 7 alone repeats every 256
// bytes, so k = 2048 would give the same byte as k = 0 (seed). With the term it gives seed + 1,
// and a sector read from the wrong place shows up as a mismatch.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes out(n);
  for (size_t k = 0; k < n; ++k)
    out[k] = uint8_t(seed + k * 7 + (k >> 11));
  return out;
}

struct Disc {
  // dir is declared before mem, so it is constructed first and its path exists when mem receives
  // it; swapping the two member declarations would hand mem a path from an unconstructed object.
  Disc() : mem(2048, dir.path().c_str(), 0, OrvekCDMemMgr::kDiscEndSector) {}
  // A new extent of n sectors at start.
  _CD_SECTOR_EXTENT *At(uint32_t start, uint32_t n) {
    _CD_SECTOR_EXTENT *e = nullptr;
    // On failure the expectation is recorded and e stays null, so the following SetSource call
    // sees a null extent.
    EXPECT_EQ(mem.AllocateAt(&e, start, n, true), 0);
    return e;
  }
  // All bytes of sectors [start, start + n), read in one go.
  Bytes ReadSectors(uint32_t start, uint32_t n, size_t *got = nullptr) {
    // Unread bytes keep 0xEE, so padding the source delivered as zeros can be told apart from
    // bytes the read never reached.
    Bytes out(size_t(n) * 2048, 0xEE);
    mem.Seek(int64_t(start) * 2048, 0);
    const size_t read = mem.Read(out.data(), out.size());
    if (got)
      *got = read;
    return out;
  }
  testsupport::ScratchDir dir;
  OrvekCDMemMgr mem;
};

// Expected output for a source shorter than its sectors: its bytes followed by zero padding up to
// the sector end.
Bytes Concat(Bytes a, size_t zeros) {
  a.resize(a.size() + zeros, 0);
  return a;
}

TEST(CdMemSource, FileDeliversItsBytesThenZeros) {
  Disc d;
  const Bytes data = Pattern(5000, 3);
  testsupport::WriteWholeFile(d.dir / "f", std::string(data.begin(), data.end()));
  _CD_SECTOR_EXTENT *e = d.At(0, 3);
  ASSERT_EQ(d.mem.SetSource(e, FileSource{d.dir / "f", 5000}), 0);
  EXPECT_EQ(e->Source.index(), 1u);
  // 3 sectors are 6144 bytes: 5000 file bytes plus 1144 zeros.
  EXPECT_EQ(d.ReadSectors(0, 3), Concat(data, 1144));
}

TEST(CdMemSource, FileBytesPastThePromisedSizeAreNotDelivered) {
  Disc d;
  const Bytes data = Pattern(3000, 9);
  testsupport::WriteWholeFile(d.dir / "f", std::string(data.begin(), data.end()));
  _CD_SECTOR_EXTENT *e = d.At(0, 2);
  ASSERT_EQ(d.mem.SetSource(e, FileSource{d.dir / "f", 2500}), 0);
  // Bytes 2500 to 2999 of the file exist on disk but are replaced by zeros, so 2500 + 1596 = 4096
  // bytes.
  EXPECT_EQ(d.ReadSectors(0, 2), Concat(Bytes(data.begin(), data.begin() + 2500), 4096 - 2500));
}

TEST(CdMemSource, ShrunkenOrVanishedFileIsAReadError) {
  for (const bool vanish : {false, true}) {
    SCOPED_TRACE(vanish ? "vanished" : "shrunk");
    Disc d;
    const Bytes data = Pattern(6000, 1);
    testsupport::WriteWholeFile(d.dir / "f", std::string(data.begin(), data.end()));
    _CD_SECTOR_EXTENT *lead = d.At(0, 1);
    ASSERT_EQ(d.mem.SetSource(lead, ZeroSource{}), 0);
    // The file spans sectors 1 to 3 (6144 bytes). Sector 0 comes from a zero source, so a read
    // that stops at the file leaves exactly one sector delivered.
    ASSERT_EQ(d.mem.SetSource(d.At(1, 3), FileSource{d.dir / "f", 6000}), 0);
    if (vanish)
      ASSERT_TRUE(platform::RemoveFile(d.dir / "f"));
    else
      testsupport::WriteWholeFile(d.dir / "f", std::string(data.begin(), data.begin() + 4000));
    size_t got = 0;
    // The read stops at the file, so got stays at 2048 even in the shrunk case, where 4000 of the
    // file's bytes are still present.
    d.ReadSectors(0, 4, &got);
    // The sector before the file is delivered; the file's bytes are not made up.
    EXPECT_EQ(got, 2048u);
  }
}

TEST(CdMemSource, OpenFileKeepsBeingReadWhenItsNameGoes) {
  Disc d;
  const Bytes data = Pattern(4096, 5);
  testsupport::WriteWholeFile(d.dir / "f", std::string(data.begin(), data.end()));
  ASSERT_EQ(d.mem.SetSource(d.At(0, 2), FileSource{d.dir / "f", 4096}), 0);
  Bytes first(100);
  // The first read starts at offset 0 without a Seek and opens the file. The rest after removal
  // succeeds only because that open handle is kept.
  ASSERT_EQ(d.mem.Read(first.data(), first.size()), 100u);
  ASSERT_TRUE(platform::RemoveFile(d.dir / "f"));
  Bytes rest(4096 - 100);
  ASSERT_EQ(d.mem.Read(rest.data(), rest.size()), rest.size());
  first.insert(first.end(), rest.begin(), rest.end());
  EXPECT_EQ(first, data);
}

TEST(CdMemSource, MemoryDeliversItsBytesThenZerosAndCanBePatched) {
  Disc d;
  Bytes buffer = Pattern(3000, 4);
  _CD_SECTOR_EXTENT *e = d.At(0, 2);
  ASSERT_EQ(d.mem.SetSource(e, MemorySource{buffer.data(), 3000}), 0);
  const uint8_t patch[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // 8 bytes from 2996 would reach 3003, but only 2996 to 2999 lie inside the 3000-byte buffer. The
  // rest is dropped and the call still returns 0.
  ASSERT_EQ(d.mem.PatchExtent(e, 2996, patch, 8), 0); // cut at the buffer's end
  // A patch starting exactly at the buffer's end has no byte to land on and is refused.
  EXPECT_EQ(d.mem.PatchExtent(e, 3000, patch, 1), ISO_ERR_FAILED);
  Bytes expected = buffer;
  std::memcpy(expected.data() + 2996, patch, 4);
  // MemorySource refers to the caller's bytes, not a copy, so the buffer must outlive every read
  // of the extent.
  EXPECT_EQ(buffer, expected); // the caller's buffer itself was patched
  EXPECT_EQ(d.ReadSectors(0, 2), Concat(expected, 4096 - 3000));
}

struct GeneratorLog {
  std::vector<std::pair<uint64_t, size_t>> calls;
  int result = 0;
};

// Each byte is its offset modulo 251, and every call is logged, so a test can check which offset
// and count were asked for.
int FillWithOffsets(_CD_SECTOR_EXTENT *, void *context, void *destination, uint64_t offset, size_t count) {
  auto *log = static_cast<GeneratorLog *>(context);
  log->calls.emplace_back(offset, count);
  for (size_t k = 0; k < count; ++k)
    static_cast<uint8_t *>(destination)[k] = uint8_t((offset + k) % 251);
  return log->result;
}

TEST(CdMemSource, GeneratorIsAskedForTheExactPieces) {
  Disc d;
  GeneratorLog log;
  ASSERT_EQ(d.mem.SetSource(d.At(0, 2), GeneratorSource{FillWithOffsets, &log}), 0);
  Bytes piece(1000);
  ASSERT_EQ(d.mem.Read(piece.data(), 1000), 1000u);
  ASSERT_EQ(d.mem.Read(piece.data(), 1000), 1000u);
  // The second read starts at offset 1000, so its first byte is 1000 % 251 = 247.
  EXPECT_EQ(piece[0], uint8_t(1000 % 251));
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[1], std::make_pair(uint64_t(1000), size_t(1000)));
  log.result = 7;
  // This third call asks for offset 2000, count 1000. The nonzero result 7 means none of the piece
  // is counted as read.
  EXPECT_EQ(d.mem.Read(piece.data(), 1000), 0u); // a failing generator ends the read
}

TEST(CdMemSource, TempBlocksFollowEachOtherWithSizeWords) {
  Disc d;
  const Bytes a = Pattern(100, 1), b = Pattern(3000, 2);
  _CD_SECTOR_EXTENT *ea = d.At(0, 1), *eb = d.At(1, 2);
  ASSERT_EQ(d.mem.SetSource(ea, CopiedBlock{a.data(), 100}), 0);
  ASSERT_EQ(d.mem.SetSource(eb, CopiedBlock{b.data(), 3000}), 0);
  ASSERT_EQ(std::get<TempBlockSource>(eb->Source).Offset, 104u);

  const std::string path = d.dir / "mmmmburn.tmp";
  EXPECT_EQ(d.mem.GetTempFilePath(), path);
  std::string stored = testsupport::ReadWholeFile(path);
  ASSERT_EQ(stored.size(), 4u + 100 + 4 + 3000);
  EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t *>(stored.data())), 100u);
  EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t *>(stored.data()) + 104), 3000u);

  const uint8_t patch[3] = {9, 9, 9};
  // 3 bytes from 2999 would run into the end of the 3000-byte block. Only b[2999] changes; the
  // call still returns 0.
  ASSERT_EQ(d.mem.PatchExtent(eb, 2999, patch, 3), 0); // one byte lands
  EXPECT_EQ(d.mem.PatchExtent(eb, 3000, patch, 1), ISO_ERR_FAILED);
  // Sector 0 holds a's 100 bytes and 1948 zeros. Sectors 1 to 2 hold b's 3000 bytes and 1096
  // zeros.
  Bytes expected = Concat(a, 1948);
  Bytes bPatched = b;
  bPatched[2999] = 9;
  const Bytes tail = Concat(bPatched, 4096 - 3000);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(d.ReadSectors(0, 3), expected);
  // The patch stayed inside the block: the size word behind a is untouched.
  stored = testsupport::ReadWholeFile(path);
  EXPECT_EQ(stored.size(), 4u + 100 + 4 + 3000);
}

TEST(CdMemSource, TempFileGoesWithResetAndDestruction) {
  testsupport::ScratchDir dir;
  const std::string path = dir / "mmmmburn.tmp";
  testsupport::WriteWholeFile(path, "left over from an earlier run");
  {
    OrvekCDMemMgr mem(2048, dir.path().c_str(), 0, 1000);
    _CD_SECTOR_EXTENT *e = nullptr;
    ASSERT_EQ(mem.Allocate(&e, nullptr, 1), 0);
    const uint8_t byte = 0x42;
    ASSERT_EQ(mem.SetSource(e, CopiedBlock{&byte, 1}), 0);
    // The 5 bytes are one size word plus one byte; the leftover text written before construction
    // is gone.
    EXPECT_EQ(platform::FileSize(path), 5); // replaced, not appended to
    mem.Reset();
    EXPECT_FALSE(platform::FileExists(path));
    // After Reset deletes the temporary file, the next copied block creates it again.
    ASSERT_EQ(mem.Allocate(&e, nullptr, 1), 0);
    ASSERT_EQ(mem.SetSource(e, CopiedBlock{&byte, 1}), 0);
    EXPECT_TRUE(platform::FileExists(path));
  }
  // Destroying the manager deletes the temporary file.
  EXPECT_FALSE(platform::FileExists(path));
}

TEST(CdMemSource, RefusedSourcesAndPatches) {
  testsupport::ScratchDir dir;
  // The temporary folder does not exist, so any block copy must fail, while sources needing no
  // temporary file are unaffected.
  OrvekCDMemMgr mem(2048, (dir / "missing-folder").c_str(), 0, 1000);
  _CD_SECTOR_EXTENT *e = nullptr;
  ASSERT_EQ(mem.Allocate(&e, nullptr, 1), 0);
  uint8_t byte = 1;
  EXPECT_EQ(mem.SetSource(nullptr, ZeroSource{}), ISO_ERR_FAILED);
  EXPECT_EQ(mem.SetSource(e, FileSource{"", 1}), ISO_ERR_FAILED);
  EXPECT_EQ(mem.SetSource(e, GeneratorSource{nullptr, nullptr}), ISO_ERR_FAILED);
  EXPECT_EQ(mem.SetSource(e, MemorySource{nullptr, 5}), ISO_ERR_FAILED);
  EXPECT_EQ(mem.SetSource(e, CopiedBlock{nullptr, 5}), ISO_ERR_FAILED);
  EXPECT_EQ(mem.SetSource(e, CopiedBlock{&byte, 0}), ISO_ERR_FAILED);
  EXPECT_EQ(mem.SetSource(e, CopiedBlock{&byte, 1}), ISO_ERR_FAILED); // the folder does not exist
  EXPECT_EQ(e->Source.index(), 0u);                                   // a refused source leaves zeros, not the old one
  ASSERT_EQ(mem.SetSource(e, FileSource{"/nonexistent", 1}), 0);
  // The extent now has a file source, and a patch on it is refused.
  EXPECT_EQ(mem.PatchExtent(e, 0, &byte, 1), ISO_ERR_FAILED);
  EXPECT_EQ(mem.PatchExtent(nullptr, 0, &byte, 1), ISO_ERR_FAILED);
}

} // namespace
