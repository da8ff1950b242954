/*
 * Mounts a size-limited tmpfs on a ScratchDir and offers two ways to bring it near or to full.
 * root_ is built before the constructor body runs, so the mount point exists first. The destructor
 * body detaches the tmpfs before root_'s own destructor removes the folder. FillLeaving writes
 * through platform::File up to a target amount of free space, while FillWith writes with POSIX
 * calls until a write fails.
 */
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "platform/file.h"

namespace testsupport {

SmallDisk::SmallDisk(uint64_t bytes) {
  const std::string options = "size=" + std::to_string(bytes);
  // The size option is in bytes; a failed mount leaves mounted_ false, and the destructor then
  // skips the unmount.
  mounted_ = ::mount("tmpfs", root_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (!mounted_)
    ADD_FAILURE() << "cannot mount a tmpfs on " << root_.path() << ": " << std::strerror(errno);
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH detaches the mount even while files on it are still open.
  if (mounted_ && ::umount2(root_.path().c_str(), MNT_DETACH) != 0)
    ADD_FAILURE() << "cannot unmount " << root_.path() << ": " << std::strerror(errno);
}

uint64_t SmallDisk::FreeBytes() const {
  struct statvfs info {};
  if (::statvfs(root_.path().c_str(), &info) != 0)
    return 0;
  // Free blocks times fragment size, so 1024 blocks of 4096 give 4 MiB. A failed statvfs reads as
  // 0 free.
  return uint64_t(info.f_bavail) * info.f_frsize;
}

bool SmallDisk::FillLeaving(const std::string &name, uint64_t left) const {
  const uint64_t free = FreeBytes();
  if (free < left)
    return false;
  platform::File file;
  if (!file.Open(root_ / name, platform::OpenMode::CreateTruncate))
    return false;
  const std::string chunk(1 << 16, 'f');
  // With 4,194,304 bytes free and 10,000 left, want is 4,184,304: 63 pieces of 65,536 bytes, then
  // a last piece of 55,536. A short write stops the loop, yet the function still returns true.
  for (uint64_t done = 0, want = free - left; done < want;) {
    const size_t piece = size_t(std::min<uint64_t>(chunk.size(), want - done));
    const size_t wrote = file.Write(chunk.data(), piece);
    done += wrote;
    if (wrote != piece)
      break;
  }
  return true;
}

uint64_t SmallDisk::FillWith(const std::string &name) const {
  const int fd = ::open((*this / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return 0;
  const std::vector<char> block(4096, 'f');
  uint64_t taken = 0;
  for (;;) {
    const ssize_t written = ::write(fd, block.data(), block.size());
    // Any failing or zero-length write ends the loop, whether the disk is full or not. taken
    // counts only the bytes accepted, including a partial last block.
    if (written <= 0)
      break;
    taken += uint64_t(written);
  }
  ::close(fd);
  return taken;
}

std::set<std::string> SmallDisk::Names() const { return NamesIn(path()); }

} // namespace testsupport
