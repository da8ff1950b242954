#pragma once
// A private folder for one test, removed with everything in it afterwards.
#include <set>
#include <string>

namespace testsupport {

class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::string &path() const { return path_; }
  // path() + "/" + name.
  std::string operator/(const std::string &name) const;

private:
  std::string path_;
};

// Writes bytes to path (created or replaced); fails the test when it cannot.
void WriteWholeFile(const std::string &path, const std::string &bytes);
// The whole content of path; empty when it cannot be read.
std::string ReadWholeFile(const std::string &path);
// The names of the entries of folder (not its subfolders' entries).
std::set<std::string> NamesIn(const std::string &folder);

} // namespace testsupport
