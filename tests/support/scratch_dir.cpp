/*
 * Owns a temporary folder per test whose removal follows the ScratchDir's lifetime, and provides
 * whole-file read and write helpers used throughout the test support code.
 */
#include "support/scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

#include "platform/temp_dir.h"

namespace testsupport {

ScratchDir::ScratchDir() : path_(platform::MakePrivateTempDir("orvek-test-")) {
  // An empty path means MakePrivateTempDir failed, and throwing keeps an object without a folder
  // from existing.
  if (path_.empty())
    throw std::runtime_error("cannot make a scratch folder");
}

ScratchDir::~ScratchDir() {
  // Removal errors go into ignored, so the destructor does not throw.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::operator/(const std::string &name) const { return path_ + "/" + name; }

std::set<std::string> NamesIn(const std::string &folder) {
  std::set<std::string> names;
  // This overload throws filesystem_error when folder cannot be opened, and it lists only direct
  // entries.
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

void WriteWholeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The fatal assertion returns from this function only; the calling test continues unless it
  // checks for a fatal failure itself.
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

} // namespace testsupport
