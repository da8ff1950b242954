// Where a save puts the UDF volume structures: the recognition sequence right
// behind the ISO 9660 descriptors (or at 16 without them), the anchors at 256
// and 512 unless a client took those sectors first, and anchors at the last
// sector and 256 before it.
#include <gtest/gtest.h>

#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/udf_volume.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "platform/sector_geometry.h"

namespace {

class UdfSaveLayout : public ::testing::Test {
protected:
  void SetUp() override {
    tree.File("a.txt", "a");
    tree.File("sub/b.txt", "b");
    tree.Stamp();
    ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
    // UDF is switched on only after the image is built from the source tree.
    image.Udf = 1;
  }
  void Save(SaveCallback callback = nullptr) {
    const std::string path = tree.Scratch("layout.iso");
    ASSERT_EQ(image.SaveAs(path.c_str(), callback, 0), 0) << image.LastErrorText;
    bytes = testsupport::ReadWholeFile(path);
    ASSERT_EQ(bytes.size() % kSectorBytes, 0u);
  }
  const uint8_t *Sector(uint32_t s) const {
    return reinterpret_cast<const uint8_t *>(bytes.data()) + size_t(s) * kSectorBytes;
  }
  std::string Identifier(uint32_t s) const { return std::string(reinterpret_cast<const char *>(Sector(s) + 1), 5); }
  bool IsZero(uint32_t s) const {
    for (uint32_t i = 0; i < kSectorBytes; ++i)
      if (Sector(s)[i])
        return false;
    return true;
  }
  // An anchor counts only if its tag has identifier 2 and names the sector it sits in.
  bool IsAnchor(uint32_t s) const {
    UdfVolume volume;
    return volume.CheckUdfTag(Sector(s), kSectorBytes, s, 2, 496, 496) == 0;
  }
  uint32_t Sectors() const { return uint32_t(bytes.size() / kSectorBytes); }

  testsupport::SourceTree tree;
  OrvekISOControl image;
  std::string bytes;
};

// With a boot record and Joliet, the ISO 9660 descriptors take sectors 16 to 19, so the UDF
// recognition sequence starts at 20.
TEST_F(UdfSaveLayout, BehindIsoJolietAndBootDescriptors) {
  const std::string boot = tree.Scratch("boot.bin");
  testsupport::WriteWholeFile(boot, std::string(600, 'b'));
  ASSERT_EQ(image.SetBootImage(boot.c_str(), 0, 0, 4), 0);
  Save();
  EXPECT_EQ(Sector(16)[0], 1);
  EXPECT_EQ(Sector(17)[0], 0);   // boot record
  EXPECT_EQ(Sector(18)[0], 2);   // Joliet
  EXPECT_EQ(Sector(19)[0], 255); // terminator
  EXPECT_EQ(Identifier(20), "BEA01");
  EXPECT_EQ(Identifier(21), "NSR02");
  EXPECT_EQ(Identifier(22), "TEA01");
  // The sector after the recognition sequence must stay zero.
  EXPECT_TRUE(IsZero(23));
  EXPECT_TRUE(IsAnchor(256));
  EXPECT_TRUE(IsAnchor(512));
  EXPECT_TRUE(IsAnchor(Sectors() - 1));
  // Besides the last sector, an anchor sits 256 sectors before it.
  EXPECT_TRUE(IsAnchor(Sectors() - 257));
}

TEST_F(UdfSaveLayout, UdfAloneStartsAtSixteen) {
  image.Iso9660 = 0;
  Save();
  EXPECT_EQ(Identifier(16), "BEA01");
  EXPECT_EQ(Identifier(17), "NSR02");
  EXPECT_EQ(Identifier(18), "TEA01");
  // Without ISO 9660 the sequence starts at 16, and the sectors after it up to 23 stay zero.
  for (uint32_t s = 19; s <= 23; ++s)
    EXPECT_TRUE(IsZero(s)) << s;
  EXPECT_TRUE(IsAnchor(256));
  EXPECT_TRUE(IsAnchor(Sectors() - 1));
}

TEST_F(UdfSaveLayout, ClientTakingSector256LeavesItsAnchorOut) {
  // At SAVE_RESERVE_FIXED the callback claims sector 256 through the run's allocator and returns
  // SAVE_HANDLED. The save then leaves that anchor out but still writes the anchors at 512 and at
  // the end.
  Save([](void *control, uintptr_t, int code, uintptr_t, uintptr_t) {
    if (code != SAVE_RESERVE_FIXED)
      return 0;
    auto *run = static_cast<OrvekOuputControl *>(control);
    _SECTOR_EXTENT *taken = nullptr;
    run->RunAllocator()->AllocateAt(&taken, 256, 1, true);
    return int(SAVE_HANDLED);
  });
  EXPECT_FALSE(IsAnchor(256));
  EXPECT_TRUE(IsAnchor(512));
  EXPECT_TRUE(IsAnchor(Sectors() - 1));
}

} // namespace
