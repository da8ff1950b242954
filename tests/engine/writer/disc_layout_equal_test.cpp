// The disc layout against SaveAs: from sector 0, with no reservations of a
// client and a fixed clock, reading the virtual disc front to back gives
// exactly the bytes SaveAs writes, for every mix of file systems. From a
// later first sector, everything of the session lies at or above it and
// our reader opens the session with the same tree and data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/open_image.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "support/image_files.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"

namespace {

struct Mix {
  testsupport::FileSystemMix systems;
  bool boot; // a boot file with a boot information table
};

const Mix kMixes[] = {
    {{"Iso", 0, 0, 0, 1, 0, 0, 0}, false},
    {{"IsoJoliet", 1, 0, 0, 1, 0, 0, 1}, false},
    {{"IsoRockRidge", 0, 1, 0, 1, 0, 0, 2}, false},
    {{"IsoJolietRockRidge", 1, 1, 0, 1, 0, 0, 1}, false},
    {{"IsoJolietRockRidgeBoot", 1, 1, 0, 1, 0, 0, 1}, true},
    {{"IsoJolietUdf", 1, 0, 1, 1, 0, 0, 1}, false},
    {{"IsoJolietRockRidgeUdfBoot", 1, 1, 1, 1, 0, 0, 1}, true},
    {{"UdfOnly", 0, 0, 1, 0, 0, 0, 0}, false},
    {{"Xbox", 0, 0, 0, 0, 1, 0, 0}, false},
    {{"Psp", 0, 0, 0, 1, 0, 1, 1}, false},
};

void PrintTo(const Mix &mix, std::ostream *out) { *out << mix.systems.name; }

class DiscLayoutEqual : public ::testing::TestWithParam<Mix> {
protected:
  void SetUp() override {
    setenv("SOURCE_DATE_EPOCH", "1614834367", 1);
    tree.File("a.txt", "alpha");
    tree.File("empty.bin", "");
    tree.File("s2048.bin", testsupport::PseudoRandomBytes(2048, 1));
    tree.File("odd.bin", testsupport::PseudoRandomBytes(70001, 2));
    tree.File("sub/deep/inner.dat", testsupport::PseudoRandomBytes(300000, 3));
    tree.File("sub/" + std::string(90, 'n') + ".txt", "a long name with Rock Ridge continuation");
    for (int i = 0; i < 40; ++i)
      tree.File("many/file" + std::to_string(i) + ".txt", std::to_string(i));
    tree.Folder("empty folder");
    tree.Stamp();
    std::string loader = testsupport::PseudoRandomBytes(4 * 2048, 4);
    auto *b = reinterpret_cast<uint8_t *>(loader.data());
    put_le32(b, 0x7C40EAFA);
    put_le32(b + 16, 4 * 2048);
    boot = tree.Scratch("loader.bin");
    testsupport::WriteWholeFile(boot, loader);
  }

  // An image of the tree with the mix's options.
  void Build(OrvekISOControl &image) {
    const Mix &m = GetParam();
    ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
    testsupport::ApplyMix(image, m.systems);
    if (m.boot) {
      ASSERT_EQ(image.SetBootImage(boot.c_str(), 0, 0, 4), 0);
    }
  }

  std::string ReadDisc(OrvekCDMemMgr &disc, uint64_t from) {
    std::string bytes(disc.Length - from, '\xEE');
    disc.Seek(int64_t(from), 0);
    bytes.resize(disc.Read(bytes.data(), bytes.size()));
    return bytes;
  }

  testsupport::SourceTree tree;
  std::string boot;
};

TEST_P(DiscLayoutEqual, FromSectorZeroTheDiscIsTheSavedImage) {
  OrvekISOControl saved, laid;
  Build(saved);
  Build(laid);
  ASSERT_FALSE(HasFatalFailure());
  const std::string file = tree.Scratch("saved.iso");
  ASSERT_EQ(saved.SaveAs(file.c_str(), nullptr, 0), 0) << saved.LastErrorText;
  OrvekCDMemMgr disc(2048, tree.Scratch("").c_str(), 0, OrvekCDMemMgr::kDiscEndSector);
  ASSERT_EQ(laid.WriteDiscLayout(&disc, nullptr, 0), 0) << laid.LastErrorText;
  const std::string expected = testsupport::ReadWholeFile(file);
  const std::string got = ReadDisc(disc, 0);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t sector = 0; sector < got.size() / 2048; ++sector)
    ASSERT_TRUE(got.compare(sector * 2048, 2048, expected, sector * 2048, 2048) == 0) << "sector " << sector;
}

// A later session: its descriptors are copied to sector 16 of a disc image
// whose earlier sectors are empty, as a reader of the last session finds it.
// Only mixes with ISO 9660 descriptors: they are what says where a later
// session's tree lies.
using LaterSession = DiscLayoutEqual;

TEST_P(LaterSession, OpensWithTheSameTree) {
  const Mix &m = GetParam();
  constexpr uint32_t kFirst = 5000;
  OrvekISOControl laid;
  Build(laid);
  ASSERT_FALSE(HasFatalFailure());
  OrvekCDMemMgr disc(2048, tree.Scratch("").c_str(), kFirst, OrvekCDMemMgr::kDiscEndSector);
  ASSERT_EQ(laid.WriteDiscLayout(&disc, nullptr, 0), 0) << laid.LastErrorText;
  const std::string session = ReadDisc(disc, uint64_t(kFirst) * 2048);
  std::string image(size_t(kFirst) * 2048, '\0');
  image += session;
  image.replace(16 * 2048, 4 * 2048, session, 16 * 2048, 4 * 2048);
  // Every sector number of the primary descriptor points into the session.
  const auto *primary = reinterpret_cast<const uint8_t *>(image.data()) + 16 * 2048;
  EXPECT_GE(get_le32(primary + 140), kFirst);
  EXPECT_GE(get_le32(primary + 156 + 2), kFirst);
  EXPECT_EQ(get_le32(primary + 80), disc.Length / 2048);
  const std::string path = tree.Scratch("session.iso");
  testsupport::WriteWholeFile(path, image);

  OrvekISOControl opened;
  ASSERT_EQ(OpenImageInto(opened, path.c_str(), 0, nullptr, nullptr), 0) << opened.LastErrorText;
  std::map<std::string, std::string> want;
  for (const auto &[name, bytes] : tree.Files())
    want["/" + name] = bytes;
  const auto got = testsupport::ReadImageFiles(opened);
  if (m.systems.joliet || m.systems.rockRidge) // plain ISO 9660 names are cut and upper cased
    EXPECT_TRUE(got == want);
  else
    EXPECT_EQ(got.size(), want.size());
}

std::string MixName(const ::testing::TestParamInfo<Mix> &info) { return info.param.systems.name; }

std::vector<Mix> MixesWithIso9660() {
  std::vector<Mix> mixes;
  for (const Mix &m : kMixes)
    if (m.systems.iso9660 && !m.systems.xbox)
      mixes.push_back(m);
  return mixes;
}

INSTANTIATE_TEST_SUITE_P(Mixes, DiscLayoutEqual, ::testing::ValuesIn(kMixes), MixName);
INSTANTIATE_TEST_SUITE_P(Mixes, LaterSession, ::testing::ValuesIn(MixesWithIso9660()), MixName);

} // namespace
