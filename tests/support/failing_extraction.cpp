/*
 * Builds test images with vesk from PatternBytes files, then checks what an extraction left behind
 * by comparing every entry below a folder with an expected map of paths and bytes.
 */
#include "support/failing_extraction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/failing_reads.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace testsupport {

namespace fs = std::filesystem;

EntryTree MakeThreeFilesAndAFolderIso(const std::string &folder) {
  // Seeds 1 to 4 give each file its own bytes; d is added as one folder, so d/e.bin comes with it.
  const EntryTree files = {{"a.bin", PatternBytes(300000, 1)},
                           {"b.bin", PatternBytes(700000, 2)},
                           {"c.bin", PatternBytes(200000, 3)},
                           {"d/e.bin", PatternBytes(100000, 4)}};
  const std::string src = folder + "/src";
  fs::create_directories(src + "/d");
  for (const auto &[name, bytes] : files)
    WriteWholeFile(src + "/" + name, bytes);
  const VeskRun made = RunVesk({folder + "/disc.iso", "-a", "a.bin", "-a", "b.bin", "-a", "c.bin", "-a", "d"}, src);
  EXPECT_EQ(made.status, 0) << made.out;
  return files;
}

EntryTree MakeFiveFilesIso(const std::string &folder) {
  EntryTree files;
  std::vector<std::string> args = {folder + "/five.iso"};
  const std::string src = folder + "/five";
  fs::create_directories(src);
  for (uint32_t i = 1; i <= 5; ++i) {
    const std::string name = std::to_string(i) + ".bin";
    // Sizes 301000 to 305000 with seeds 11 to 15, so no two files are alike.
    files[name] = PatternBytes(300000 + 1000 * i, 10 + i);
    WriteWholeFile(src + "/" + name, files[name]);
    args.insert(args.end(), {"-a", name});
  }
  const VeskRun made = RunVesk(args, src);
  EXPECT_EQ(made.status, 0) << made.out;
  return files;
}

EntryTree EntriesBelow(const std::string &root) {
  EntryTree entries;
  for (const auto &entry : fs::recursive_directory_iterator(root))
    entries[fs::relative(entry.path(), root).string()] = entry.is_directory() ? "/" : ReadWholeFile(entry.path());
  return entries;
}

void ExpectOnlyEntriesBelow(const std::string &root, const EntryTree &expected) {
  const EntryTree left = EntriesBelow(root);
  // The first pass finds expected entries that are missing or changed; the second finds anything
  // left that was not expected, such as a work file.
  for (const auto &[path, bytes] : expected)
    EXPECT_TRUE(left.count(path) && left.at(path) == bytes) << "not as it should be: " << path;
  for (const auto &[path, bytes] : left)
    EXPECT_TRUE(expected.count(path)) << "left: " << path << " (" << bytes.size() << " bytes)";
}

} // namespace testsupport
