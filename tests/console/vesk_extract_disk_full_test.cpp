// `vesk -x` with overwrite onto a file system that fills up: the file being
// replaced keeps its old bytes (the new one could not be written whole),
// the message names the cause ("No enough disk space!"), the run stops
// there, the file never tried is named, and no work file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/peer_tools.h"
#include "support/small_disk.h"
#include "support/source_tree.h"
#include "support/vesk_runner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::NamesIn;
using testsupport::ShellQuote;

TEST(VeskExtractDiskFull, TheFilesItWouldReplaceKeepTheirBytesAndTheRunStops) {
  testsupport::RequirePeer("xorriso");
  testsupport::SourceTree tree;
  tree.File("a.bin", testsupport::PseudoRandomBytes(300000, 1));
  tree.File("b.bin", testsupport::PseudoRandomBytes(300000, 2));
  const std::string iso = tree.Scratch("new.iso");
  testsupport::RunPeer("xorriso -as mkisofs -R -o " + ShellQuote(iso) + " " + ShellQuote(tree.Root()) + " 2>/dev/null");

  testsupport::SmallDisk disk(1 << 20);
  const std::string oldA = testsupport::PseudoRandomBytes(20000, 3), oldB = testsupport::PseudoRandomBytes(20000, 4);
  testsupport::WriteWholeFile(disk / "a.bin", oldA);
  testsupport::WriteWholeFile(disk / "b.bin", oldB);
  ASSERT_GT(disk.FillWith("filler"), 0u);
  // Room for a piece of a new file, not for all of it.
  fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 16384);

  const testsupport::VeskRun run = testsupport::RunVesk({iso, "-x", disk.path(), "*"}, tree.Root());
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("No enough disk space!"), std::string::npos) << run.out;
  // The first file to fail ends the run: the second one is not tried.
  EXPECT_NE(run.out.find("extracting 'a.bin'"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("extracting 'b.bin'"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("'\\b.bin' was not extracted: the disk was full before it"), std::string::npos) << run.out;
  EXPECT_TRUE(testsupport::ReadWholeFile(disk / "a.bin") == oldA);
  EXPECT_TRUE(testsupport::ReadWholeFile(disk / "b.bin") == oldB);
  EXPECT_EQ(NamesIn(disk.path()), (std::set<std::string>{"a.bin", "b.bin", "filler"}));
}

} // namespace
