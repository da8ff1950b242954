/*
 * Mounts a tmpfs of a given byte size on a folder inside a scratch directory, so that tests can
 * run out of space, and unmounts it on destruction. FillWith writes 4096-byte blocks into one file
 * until no more fit, which leaves the mount full.
 */
#include "support/small_file_system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <stdexcept>

namespace testsupport {

SmallFileSystem::SmallFileSystem(uint64_t bytes) : path_(holder_ / "fs") {
  ::mkdir(path_.c_str(), 0755);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  // mounted_ lets the destructor unmount only what this object mounted. A failed mount throws
  // instead, so no object is left to clean up.
  mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (!mounted_)
    throw std::runtime_error("cannot mount a small tmpfs on " + path_ + " (" + std::strerror(errno) +
                             "); the full-disk tests run as root");
}

SmallFileSystem::~SmallFileSystem() {
  if (mounted_)
    ::umount2(path_.c_str(), MNT_DETACH);
}

uint64_t SmallFileSystem::FillWith(const std::string &name) const {
  const int fd = ::open((*this / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return 0;
  const std::vector<char> block(4096, 'f');
  uint64_t taken = 0;
  for (;;) {
    const ssize_t written = ::write(fd, block.data(), block.size());
    if (written <= 0)
      break;
    taken += uint64_t(written);
  }
  ::close(fd);
  return taken;
}

} // namespace testsupport
