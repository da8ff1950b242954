#pragma once
// A folder of files made by a test, from which peer programs build images,
// and the parsing of what the peers list back.
#include <map>
#include <string>

#include "support/scratch_dir.h"
#include "support/tree_listing.h"

namespace testsupport {

// Every file and folder gets this modification time (UTC), so the dates the
// image records are known.
inline constexpr const char *kSourceStamp = "2021-03-04 05:06:07";

class SourceTree {
public:
  SourceTree();
  // Adds a file (parents made as needed) or an empty folder, path relative.
  void File(const std::string &path, const std::string &content);
  void Folder(const std::string &path);
  // Sets every entry's time to kSourceStamp; call after the last addition.
  void Stamp();

  const std::string &Root() const { return root_; }
  std::string Scratch(const std::string &name) const { return dir_ / name; }
  // Relative path -> content of every file added.
  const std::map<std::string, std::string> &Files() const { return files_; }

private:
  ScratchDir dir_;
  std::string root_;
  std::map<std::string, std::string> files_;
};

// Parses `isoinfo -l` output (with -R, -J or neither): every entry but "."
// and ".." by path, with its size and its date as "YYYY-MM-DD" (isoinfo
// shows no time). A ";1" version is cut from names.
std::map<std::string, ListedNode> ParseIsoinfoListing(const std::string &listing);

// Parses `7z l -slt` output: every entry by "/" + its path, with its size
// and its modification time "YYYY-MM-DD HH:MM:SS" (7z run with TZ=UTC).
std::map<std::string, ListedNode> ParseSevenZipListing(const std::string &listing);

// Deterministic bytes without pattern (file contents that catch misplaced sectors).
std::string PseudoRandomBytes(size_t count, uint32_t seed);

} // namespace testsupport
