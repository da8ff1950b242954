#pragma once
// A file system of a few bytes (a tmpfs of the given size) mounted on a
// fresh folder, for showing what a full disk does to a save or an
// extraction. Mounting needs the rights of root; without them the test fails
// there, as it does for a missing peer.
#include <cstdint>
#include <string>

#include "support/scratch_dir.h"

namespace testsupport {

class SmallFileSystem {
public:
  explicit SmallFileSystem(uint64_t bytes);
  // Unmounts (lazily, so an open file does not keep it) and removes the folder.
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem &) = delete;
  SmallFileSystem &operator=(const SmallFileSystem &) = delete;

  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }
  // Fills what is left with the file `name` until a write fails for want of
  // space; returns the bytes it took.
  uint64_t FillWith(const std::string &name) const;

private:
  ScratchDir holder_;
  std::string path_;
  bool mounted_ = false;
};

} // namespace testsupport
