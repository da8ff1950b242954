#pragma once
// A small file system of its own for tests of full disks: a tmpfs of a few
// MiB mounted on a scratch folder (the tests run as root), unmounted again
// when the object goes.
#include <cstdint>
#include <set>
#include <string>

#include "support/scratch_dir.h"

namespace testsupport {

class SmallDisk {
public:
  // Mounts a tmpfs of `bytes` bytes; a failed mount is a test failure.
  explicit SmallDisk(uint64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk &) = delete;
  SmallDisk &operator=(const SmallDisk &) = delete;

  bool Mounted() const { return mounted_; }
  const std::string &path() const { return root_.path(); }
  std::string operator/(const std::string &name) const { return root_ / name; }
  // Bytes still free on the disk.
  uint64_t FreeBytes() const;
  // Writes a file of `name` that leaves `left` bytes free (fewer when the
  // disk rounds); false when the disk already has less free.
  bool FillLeaving(const std::string &name, uint64_t left) const;
  // Fills what is left with the file `name` until a write fails for want of
  // space; returns the bytes it took.
  uint64_t FillWith(const std::string &name) const;
  // The names in the disk's top folder, to show that a failed write left
  // nothing of its own there.
  std::set<std::string> Names() const;

private:
  ScratchDir root_;
  bool mounted_ = false;
};

} // namespace testsupport
