// The generators that feed file data to a burn: each serves its data to its
// size with zeros to the extent's end, patches a boot information table
// only when it belongs to the image, and fails instead of inventing bytes.
#include "engine/writer/disc_generators.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "support/image_bytes.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A boot image of `sectors` sectors whose information table records `length`.
std::string BootImage(uint32_t sectors, uint32_t length) {
  // Pseudo-random sectors with fixed first four bytes and a placeholder 0xDDDDDDDD at offset 12,
  // where the El Torito boot information table keeps the boot file's sector. `length` goes at
  // offset 16, its length field.
  std::string bytes = testsupport::PseudoRandomBytes(size_t(sectors) * 2048, 11);
  auto *b = reinterpret_cast<uint8_t *>(bytes.data());
  put_le32(b, 0x7C40EAFA);
  put_le32(b + 12, 0xDDDDDDDD);
  put_le32(b + 16, length);
  return bytes;
}

class Generators : public ::testing::Test {
protected:
  _CD_SECTOR_EXTENT *Extent(uint32_t start, uint32_t sectors) {
    _CD_SECTOR_EXTENT *e = nullptr;
    // Places the extent exactly; a failure is reported, but the test goes on with a null extent.
    EXPECT_EQ(disc.AllocateAt(&e, start, sectors, true), 0);
    return e;
  }
  // The bytes the burn reads from extent e.
  std::string ReadExtent(_CD_SECTOR_EXTENT *e, size_t *got = nullptr) {
    // Only the first n bytes are returned, so the 0xEE fill never reaches a comparison. got lets a
    // test see a failed read as 0 bytes.
    std::string out(size_t(e->Length) * 2048, '\xEE');
    disc.Seek(int64_t(e->Start) * 2048, 0);
    const size_t n = disc.Read(out.data(), out.size());
    if (got)
      *got = n;
    return out.substr(0, n);
  }

  testsupport::ScratchDir dir;
  OrvekISOControl image;
  // Declared after dir, so the scratch directory exists when the disc is built.
  OrvekCDMemMgr disc{2048, dir.path().c_str(), 0, OrvekCDMemMgr::kDiscEndSector};
};

TEST_F(Generators, ImageDataIsServedToItsSizeNotWithTheImagesTail) {
  std::string bytes;
  const std::string data = testsupport::PseudoRandomBytes(5000, 3);
  // The sector's tail in the image holds other bytes; they must not be burnt.
  testsupport::PutSector(bytes, 20, data + std::string(3 * 2048 - 5000, 'X'));
  ASSERT_TRUE(testsupport::AttachImageFile(image, dir / "image.iso", bytes));
  _CD_SECTOR_EXTENT *e = Extent(40, 3);
  ASSERT_EQ(AttachImageSectors(disc, e, ImageSectorContext{&image, 20, 3, 5000, 0}), 0);
  // The burn sees the 5000 bytes, with zeros where the image held 'X'.
  EXPECT_EQ(ReadExtent(e), data + std::string(3 * 2048 - 5000, '\0'));
}

TEST_F(Generators, ImageBootInfoTableGetsTheNewPlaceOnlyWhenItsLengthFits) {
  // The recorded length is the whole 4 sectors, 100 bytes less, or 9 sectors. Only the last,
  // longer than the 4-sector file, leaves the table unpatched.
  for (const uint32_t length : {4u * 2048, 4u * 2048 - 100, 9u * 2048}) {
    SCOPED_TRACE(length);
    std::string bytes;
    const std::string boot = BootImage(4, length);
    testsupport::PutSector(bytes, 30, boot);
    ASSERT_TRUE(testsupport::AttachImageFile(image, dir / "image.iso", bytes));
    // Reset frees sector 77 again for each round.
    disc.Reset();
    _CD_SECTOR_EXTENT *e = Extent(77, 4);
    ASSERT_EQ(AttachImageSectors(disc, e, ImageSectorContext{&image, 30, 4, 4 * 2048, 1}), 0);
    std::string expected = boot;
    if (length != 9u * 2048)
      put_le32(reinterpret_cast<uint8_t *>(expected.data()) + 12, 77);
    EXPECT_EQ(ReadExtent(e), expected);
    // Read from inside the table: the patch lands at the right place.
    disc.Seek(int64_t(77) * 2048 + 13, 0);
    char piece[5];
    ASSERT_EQ(disc.Read(piece, 5), 5u);
    EXPECT_EQ(std::string(piece, 5), expected.substr(13, 5));
  }
}

TEST_F(Generators, BootFileDeliversExactPiecesAndItsPatchedTable) {
  const std::string boot = BootImage(4, 4 * 2048);
  testsupport::WriteWholeFile(dir / "boot.bin", boot);
  _CD_SECTOR_EXTENT *e = Extent(25, 4);
  // A 512-byte read from the file's second sector comes back unchanged. The whole extent reads
  // with the table patched to 25.
  ASSERT_EQ(AttachBootFile(disc, e, BootFileContext{dir / "boot.bin", boot.size()}), 0);
  disc.Seek(int64_t(25) * 2048 + 2048, 0);
  char piece[512];
  ASSERT_EQ(disc.Read(piece, 512), 512u);
  EXPECT_EQ(std::string(piece, 512), boot.substr(2048, 512));
  std::string expected = boot;
  put_le32(reinterpret_cast<uint8_t *>(expected.data()) + 12, 25);
  EXPECT_EQ(ReadExtent(e), expected);

  // Once the file shrinks to 3000 bytes, the extent's read gives nothing rather than padding the
  // missing sectors.
  testsupport::WriteWholeFile(dir / "boot.bin", boot.substr(0, 3000)); // shrank
  size_t got = 0;
  ReadExtent(e, &got);
  EXPECT_EQ(got, 0u);
}

// Provide takes no context argument, so it reaches its data and counters through g_provider.
struct ProviderLog {
  std::string data;
  int opens = 0, closes = 0;
  bool failReads = false;
};
ProviderLog *g_provider = nullptr;

int Provide(OrvekISONodeFile *, uint32_t offset, void *buffer, uint32_t count, uint32_t *out) {
  // A null buffer marks open and close calls: open reports the data size in out, and close is only
  // counted.
  if (!buffer) {
    if (offset == PROVIDER_OPEN) {
      ++g_provider->opens;
      *out = uint32_t(g_provider->data.size());
    } else if (offset == PROVIDER_CLOSE) {
      ++g_provider->closes;
    }
    return 0;
  }
  // A nonzero return signals a failed read.
  if (g_provider->failReads)
    return 1;
  // Copies up to count bytes from offset, capped at the data's end.
  const uint32_t n = std::min<uint32_t>(count, uint32_t(g_provider->data.size()) - offset);
  std::memcpy(buffer, g_provider->data.data() + offset, n);
  *out = n;
  return 0;
}

TEST_F(Generators, ProviderDataIsZeroPaddedAndTheProviderAlwaysClosed) {
  ProviderLog log{testsupport::PseudoRandomBytes(3000, 5)};
  g_provider = &log;
  image.NewImage();
  OrvekISONodeFile node(&image, image.Root, "p");
  node.Provider = Provide;
  node.State = NODE_STATE_PROVIDER;
  _CD_SECTOR_EXTENT *e = Extent(60, 2);
  ASSERT_EQ(AttachProviderData(disc, e, &node), 0);
  // 3000 bytes fill two sectors, with 4096 − 3000 = 1096 zeros after them.
  EXPECT_EQ(ReadExtent(e), log.data + std::string(4096 - 3000, '\0'));
  EXPECT_EQ(log.opens, log.closes);
  log.failReads = true;
  size_t got = 0;
  ReadExtent(e, &got);
  // With failing reads the extent reads as nothing, and each open is still matched by a close.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(log.opens, log.closes);
  // Cleared so nothing calls Provide with a log that has gone out of scope.
  node.Provider = nullptr;
  g_provider = nullptr;
}

TEST_F(Generators, NodeDataServesTheLastSectorsTailAsZeros) {
  const std::string data = testsupport::PseudoRandomBytes(2100, 8);
  testsupport::WriteWholeFile(dir / "f", data);
  image.NewImage();
  OrvekISONodeFile node(&image, image.Root, "f");
  node.SourcePath = MakeText(dir / "f");
  node.Size = 2100;
  node.State = NODE_STATE_NEW;
  _CD_SECTOR_EXTENT *e = Extent(90, 2);
  ASSERT_EQ(AttachNodeData(disc, e, &node), 0);
  // 2100 bytes in two sectors leave 1996 zeros at the tail of the second.
  EXPECT_EQ(ReadExtent(e), data + std::string(4096 - 2100, '\0'));
}

} // namespace
