#include "platform/file_copy.h"

#include "platform/file.h"
#include "platform/work_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr size_t kCopyBuffer = size_t{1} << 20;

} // namespace

// In-kernel when the file systems allow it, otherwise through one large
// buffer. A read error looks like an early end of file, so a copy shorter
// than the size the source had at the start counts as failed.
bool CopyFileContents(File &in, File &out, int64_t size) {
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

  // The copy is built beside the target and put in its place at the end, so
  // the target is never seen half written, a symlink there is replaced
  // rather than written through, and a copy cut short leaves nothing.
  WorkFile work;
  if (!work.Create(to))
    return false;
  File &out = work.Handle();
  timespec times[2] = {src.st_atim, src.st_mtim};
  const bool ok = CopyFileContents(in, out, src.st_size) && ::fchmod(out.Descriptor(), src.st_mode & 0777) == 0 &&
                  ::futimens(out.Descriptor(), times) == 0 && out.Sync();
  return ok && work.PutInPlace(fail_if_exists);
}

} // namespace platform
