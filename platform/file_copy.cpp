#include "platform/file_copy.h"

#include "platform/file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr size_t kCopyBuffer = size_t{1} << 20;

// The folder part of a path, for the temp file that must share its file
// system so that the final rename is atomic.
std::string FolderOf(const std::string &path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies in to out: in-kernel when the file systems allow it, otherwise
// through one large buffer. A read error looks like an early end of file, so
// a copy shorter than the size the source had at the start counts as failed.
bool CopyContents(File &in, File &out, int64_t size) {
  // Short when unsupported here or the source shrank: finish by hand.
  int64_t done = int64_t(CopyRangeInKernel(in.Descriptor(), 0, out.Descriptor(), 0, uint64_t(size)));
  std::vector<char> buffer;
  for (;;) {
    if (buffer.empty())
      buffer.resize(kCopyBuffer);
    size_t got = in.ReadAt(done, buffer.data(), buffer.size());
    if (got == 0)
      return done >= size;
    if (out.WriteAt(done, buffer.data(), got) != got)
      return false;
    done += static_cast<int64_t>(got);
  }
}

// Puts the finished temp file in place. With fail_if_exists nothing that
// appeared at the target meanwhile is ever replaced.
bool MoveIntoPlace(const std::string &temp, const std::string &to, bool fail_if_exists) {
  if (!fail_if_exists)
    return ::rename(temp.c_str(), to.c_str()) == 0;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // File systems without RENAME_NOREPLACE: a hard link also refuses an
  // existing name.
  if (::link(temp.c_str(), to.c_str()) != 0)
    return false;
  ::unlink(temp.c_str());
  return true;
}

} // namespace

uint64_t CopyRangeInKernel(int in, int64_t in_offset, int out, int64_t out_offset, uint64_t length) {
  uint64_t done = 0;
  while (done < length) {
    loff_t in_off = in_offset + int64_t(done), out_off = out_offset + int64_t(done);
    ssize_t moved = ::copy_file_range(in, &in_off, out, &out_off, static_cast<size_t>(length - done), 0);
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved <= 0)
      break;
    done += uint64_t(moved);
  }
  return done;
}

bool CopyFileKeepTimes(const std::string &from, const std::string &to, bool fail_if_exists) {
  File in;
  if (!in.Open(from, OpenMode::Read))
    return false;
  struct stat src;
  if (::fstat(in.Descriptor(), &src) != 0 || !S_ISREG(src.st_mode))
    return false;
  struct stat existing;
  if (fail_if_exists && ::lstat(to.c_str(), &existing) == 0)
    return false;

  // The copy is built beside the target and renamed over it at the end, so
  // the target is never seen half written and a symlink there is replaced
  // rather than written through.
  std::string temp = FolderOf(to) + "/.orvek-copy-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return false;
  File out;
  out.Attach(fd);
  timespec times[2] = {src.st_atim, src.st_mtim};
  bool ok = CopyContents(in, out, src.st_size) &&
            ::fchmod(fd, src.st_mode & 0777) == 0 &&
            ::futimens(fd, times) == 0 && out.Sync();
  out.Close();
  if (ok && MoveIntoPlace(temp, to, fail_if_exists))
    return true;
  ::unlink(temp.c_str());
  return false;
}

} // namespace platform
