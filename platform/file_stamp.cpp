/*
 * Reads the stat data of a path or descriptor and packs identity, size and modification time into
 * a FileStamp. A failed look gives the default, invalid stamp.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

namespace platform {

namespace {

FileStamp StampFromStat(const struct stat &st) {
  FileStamp stamp;
  stamp.identity = IdentityFromStat(st);
  stamp.size = int64_t(st.st_size);
  // For example, 2 s and 5 ns give 2000000005.
  stamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
  return stamp;
}

} // namespace

FileStamp StampOf(const std::string &path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return {};
  return StampFromStat(st);
}

FileStamp StampOfDescriptor(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0)
    return {};
  return StampFromStat(st);
}

} // namespace platform
