#include "platform/emudrive/medium_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::emu {

bool OpenMediumFile(const std::string &path, bool writable, bool create, File &file, std::string *why) {
  file.Close();
  // O_NONBLOCK only keeps a FIFO from holding the open; it is refused below.
  int flags = (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (writable && create)
    flags |= O_CREAT;
  int fd;
  do
    fd = ::open(path.c_str(), flags, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (why)
      *why = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (why)
      *why = "is not a regular file";
    return false;
  }
  // Back to blocking reads and writes, as every other file of ours.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  file.Attach(fd);
  return true;
}

} // namespace platform::emu
