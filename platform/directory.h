#pragma once
// Listing and making folders.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class EntryKind { File, Directory, Symlink, Other };

struct DirEntry {
  std::string name;                  // without the folder; never "." or ".."
  EntryKind kind = EntryKind::Other; // of the entry itself (symlinks not followed)
  int64_t size = 0;                  // bytes, for files
  int64_t mtime = 0;                 // seconds since 1970 UTC
  int32_t mtimeNanoseconds = 0;
  uint32_t mode = 0; // st_mode
};

// Lists the entries of a folder into out (replacing its contents) in the
// order the file system gives them. Returns false when the folder cannot be
// opened or read.
bool ListDirectory(const std::string &path, std::vector<DirEntry> &out);
// Makes one folder with the given mode. False when it exists or cannot be made.
bool MakeDirectory(const std::string &path, uint32_t mode = 0755);
// Removes an empty folder.
bool RemoveDirectory(const std::string &path);
// Joins a folder and a name with exactly one '/'.
std::string JoinPath(const std::string &folder, const std::string &name);

} // namespace platform
