// A new image's UDF partition lies behind the recognition sequence, the
// descriptor sequences and the anchor at 256, with the file set at its
// start: udfinfo finds nothing overlapping it, pycdlib (which takes the file
// set from the partition's start, and opens only images that carry ISO 9660
// too) reads every file through UDF, 7z extracts every file from UDF, and
// the engine reads the tree back. bsdtar and xorriso read no UDF: they take
// the ISO 9660 volume of a bridge, which must agree.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/open_image.h"
#include "support/image_files.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/source_tree.h"

namespace {

using Files = std::map<std::string, std::string>;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// The first sector of the partition as udfinfo lists it ("start=N, blocks=M, type=PSPACE").
std::string PartitionStart(const std::string &udfinfo) {
  const size_t type = udfinfo.find("type=PSPACE");
  if (type == std::string::npos)
    return "";
  const size_t line = udfinfo.rfind('\n', type);
  const size_t start = udfinfo.find("start=", line == std::string::npos ? 0 : line);
  return udfinfo.substr(start + 6, udfinfo.find(',', start) - start - 6);
}

class UdfPartition : public ::testing::TestWithParam<testsupport::FileSystemMix> {};

TEST_P(UdfPartition, NewImagesKeepThePartitionClearOfTheVolumeStructures) {
  const testsupport::FileSystemMix &mix = GetParam();
  for (const char *peer : {"udfinfo", "7z", "bsdtar", "xorriso"})
    testsupport::RequirePeer(peer);
  testsupport::SourceTree tree;
  tree.File("a.txt", "hello");
  tree.File("big.bin", testsupport::PseudoRandomBytes(300000, 7));
  tree.File("d/inner.txt", "inner");
  for (int i = 0; i < 40; ++i)
    tree.File("many/" + std::to_string(i) + ".txt", std::to_string(i));
  tree.Stamp();
  Files source;
  for (const auto &[path, bytes] : tree.Files())
    source["/" + path] = bytes;
  const std::string iso = tree.Scratch("new.iso");
  {
    OrvekISOControl image;
    ASSERT_EQ(testsupport::BuildImageOfTree(image, tree.Root()), 0);
    testsupport::ApplyMix(image, mix);
    ASSERT_EQ(image.SaveAs(iso.c_str(), nullptr, 0), 0) << image.LastErrorText;
  }

  const std::string info = RunPeer("udfinfo " + ShellQuote(iso) + " 2>&1");
  EXPECT_EQ(info.find("arning"), std::string::npos) << info;
  EXPECT_EQ(PartitionStart(info), "257") << info;
  testsupport::ExpectSameFiles(source, testsupport::ExtractWith("7z", iso, tree.Scratch("x-7z")), true, "7z");
  if (mix.iso9660) {
    testsupport::ExpectSameFiles(source, testsupport::ExtractWith("pycdlib", iso, tree.Scratch("x-pycdlib")), true,
                                 "pycdlib");
    for (const char *peer : {"bsdtar", "xorriso"})
      testsupport::ExpectSameFiles(source, testsupport::ExtractWith(peer, iso, tree.Scratch(std::string("x-") + peer)),
                                   false, peer);
  } else {
    OrvekISOControl reopened;
    ASSERT_EQ(OpenImageInto(reopened, iso.c_str(), 0, nullptr, nullptr), 0) << reopened.LastErrorText;
    EXPECT_EQ(reopened.UdfRead, 1);
    EXPECT_TRUE(testsupport::ReadImageFiles(reopened) == source);
  }
}

INSTANTIATE_TEST_SUITE_P(Mixes, UdfPartition,
                         ::testing::Values(testsupport::FileSystemMix{"UdfOnly", 0, 0, 1, 0, 0, 0, 2},
                                           testsupport::FileSystemMix{"Bridge", 0, 0, 1, 1, 0, 0, 2},
                                           testsupport::FileSystemMix{"JolietBridge", 1, 0, 1, 1, 0, 0, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
