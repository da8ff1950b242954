#include "platform/file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace platform {

static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

namespace {

// One pread/pwrite moves at most this much, well below SSIZE_MAX, so a huge
// request cannot be misread as an error.
constexpr size_t kMaxChunk = size_t{1} << 30;

int OpenFlags(OpenMode mode) {
  switch (mode) {
  case OpenMode::Read: return O_RDONLY;
  case OpenMode::ReadWrite: return O_RDWR;
  // Emptied after the open, and only when there is something to empty (see Open).
  case OpenMode::CreateTruncate: return O_RDWR | O_CREAT;
  case OpenMode::CreateNew: return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  return -1;
}

// True when offset + n stays representable, so a transfer never wraps.
bool RangeFits(int64_t offset, size_t n) {
  return offset >= 0 && static_cast<uint64_t>(n) <= static_cast<uint64_t>(INT64_MAX - offset);
}

// Repeats a pread/pwrite-like step (bytes done so far, chunk size) until n
// bytes have moved, the file ends or a real error occurs; EINTR is retried.
template <typename Step> size_t TransferAll(size_t n, Step step) {
  size_t done = 0;
  while (done < n) {
    size_t chunk = n - done < kMaxChunk ? n - done : kMaxChunk;
    ssize_t moved = step(done, chunk);
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved <= 0)
      break;
    done += static_cast<size_t>(moved);
  }
  return done;
}

// Runs a call returning 0 on success until it is not interrupted.
template <typename Call> bool RetryInterrupted(Call call) {
  int rc;
  do
    rc = call();
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

} // namespace

File::~File() { Close(); }

File::File(File &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pos_(std::exchange(other.pos_, 0)),
      size_at_open_(std::exchange(other.size_at_open_, -1)) {}

File &File::operator=(File &&other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    pos_ = std::exchange(other.pos_, 0);
    size_at_open_ = std::exchange(other.size_at_open_, -1);
  }
  return *this;
}

bool File::Open(const std::string &path, OpenMode mode) { return OpenAt(AT_FDCWD, path.c_str(), mode); }

bool File::OpenAt(int folderFd, const char *name, OpenMode mode, bool keepNonBlocking) {
  Close();
  int flags = OpenFlags(mode);
  if (flags < 0 || !name)
    return false;
  int fd;
  // Without O_NONBLOCK, opening a FIFO waits for a writer (or a reader)
  // that may never come; the file's type is looked at before anything waits.
  do
    fd = ::openat(folderFd, name, flags | O_CLOEXEC | O_NONBLOCK, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return false;
  // A folder opens for reading on POSIX, and a FIFO, socket or device reads
  // without end or not at all: only a regular file is a file the engine uses.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    errno = folder ? EISDIR : EINVAL;
    return false;
  }
  // Reads and writes wait as they do for files. F_SETFL takes only the
  // status flags from its value, so the open's own flags without
  // O_NONBLOCK serve, and the flags need not be read back first.
  if (!(keepNonBlocking && mode == OpenMode::Read) && ::fcntl(fd, F_SETFL, flags) == -1) {
    ::close(fd);
    return false;
  }
  // Emptying a file, even one that is empty already, makes ext4 write it
  // back in full when it is closed (its guard for files replaced by
  // truncating them); a save's fresh work file, opened again by path, would
  // pay that flush on every save. So only a file that holds bytes is emptied.
  if (mode == OpenMode::CreateTruncate && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  fd_ = fd;
  pos_ = 0;
  size_at_open_ = mode == OpenMode::CreateTruncate || mode == OpenMode::CreateNew ? 0 : int64_t(st.st_size);
  return true;
}

void File::Attach(int fd) {
  Close();
  fd_ = fd;
}

void File::Close() {
  if (fd_ >= 0)
    ::close(fd_); // not retried on EINTR: on Linux the descriptor is gone either way
  fd_ = -1;
  pos_ = 0;
  size_at_open_ = -1;
}

bool File::Seek(int64_t offset, int whence) {
  int64_t base;
  switch (whence) {
  case 0: base = 0; break;
  case 1: base = pos_; break;
  case 2:
    base = Size();
    if (base < 0)
      return false;
    break;
  default: return false;
  }
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
    return false;
  pos_ = base + offset;
  return true;
}

size_t File::Read(void *buf, size_t n) {
  size_t done = ReadAt(pos_, buf, n);
  pos_ += static_cast<int64_t>(done);
  return done;
}

size_t File::Write(const void *buf, size_t n) {
  size_t done = WriteAt(pos_, buf, n);
  pos_ += static_cast<int64_t>(done);
  return done;
}

size_t File::ReadAt(int64_t offset, void *buf, size_t n) const {
  if (fd_ < 0 || !RangeFits(offset, n))
    return 0;
  auto *p = static_cast<char *>(buf);
  return TransferAll(
      n, [&](size_t done, size_t chunk) { return ::pread(fd_, p + done, chunk, offset + static_cast<int64_t>(done)); });
}

size_t File::ReadAtTwice(int64_t offset, void *buf, size_t n) const {
  const size_t got = ReadAt(offset, buf, n);
  if (got == n)
    return got;
  const int64_t size = Size();
  // Short only because the file ends there: a second read would say the same.
  if (size >= 0 && offset + int64_t(got) >= size)
    return got;
  return ReadAt(offset, buf, n);
}

size_t File::WriteAt(int64_t offset, const void *buf, size_t n) {
  if (fd_ < 0 || !RangeFits(offset, n))
    return 0;
  auto *p = static_cast<const char *>(buf);
  return TransferAll(n, [&](size_t done, size_t chunk) {
    return ::pwrite(fd_, p + done, chunk, offset + static_cast<int64_t>(done));
  });
}

int64_t File::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0)
    return -1;
  return st.st_size;
}

bool File::Truncate(int64_t size) {
  if (fd_ < 0 || size < 0)
    return false;
  return RetryInterrupted([&] { return ::ftruncate(fd_, size); });
}

bool File::Sync() {
  if (fd_ < 0)
    return false;
  return RetryInterrupted([&] { return ::fsync(fd_); });
}

FolderOpener::~FolderOpener() { Close(); }

void FolderOpener::Close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  folder_.clear();
}

bool FolderOpener::OpenForReading(const char *path, File &file) {
  const char *slash = path ? std::strrchr(path, '/') : nullptr;
  // A bare name or a path ending in a separator gains nothing from a folder.
  if (!slash || slash[1] == '\0')
    return file.OpenAt(AT_FDCWD, path ? path : "", OpenMode::Read, true);
  const size_t length = slash == path ? 1 : size_t(slash - path);
  if (folder_.size() != length || folder_.compare(0, length, path, length) != 0) {
    Close();
    folder_.assign(path, length);
    // O_PATH: a folder that may be passed through but not listed serves as
    // well as it does inside a whole path.
    int fd;
    do
      fd = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    fd_ = fd;
  }
  if (fd_ < 0) // tried once for this folder; its files go by their paths
    return file.OpenAt(AT_FDCWD, path, OpenMode::Read, true);
  return file.OpenAt(fd_, slash + 1, OpenMode::Read, true);
}

namespace {
std::atomic<bool> noHoleReports{false};
} // namespace

void PretendNoHoleReports(bool pretend) { noHoleReports = pretend; }

int64_t NextDataAt(int fd, int64_t offset) {
  if (fd < 0 || noHoleReports)
    return offset;
  const off_t data = ::lseek(fd, offset, SEEK_DATA);
  if (data >= 0)
    return data;
  // ENXIO: nothing but a hole from offset to the end.
  struct stat st;
  if (errno == ENXIO && ::fstat(fd, &st) == 0)
    return st.st_size > offset ? st.st_size : offset;
  return offset;
}

int64_t FileSize(const std::string &path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return -1;
  return st.st_size;
}

bool FileExists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MayRead(const std::string &path) {
  // The effective ids, as an open uses them, not the real ones.
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

FileIdentity IdentityFromStat(const struct ::stat &st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}

FileIdentity IdentityOf(const std::string &path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return {};
  return IdentityFromStat(st);
}

FileIdentity IdentityOf(const File &file) {
  struct stat st;
  if (!file.IsOpen() || ::fstat(file.Descriptor(), &st) != 0)
    return {};
  return IdentityFromStat(st);
}

int64_t FreeDiskSpace(const std::string &path) {
  struct statvfs vfs;
  if (::statvfs(path.c_str(), &vfs) != 0) {
    // A file that does not exist yet: ask about the folder that will hold it.
    std::string::size_type slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::statvfs(folder.c_str(), &vfs) != 0)
      return -1;
  }
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : 1;
  if (vfs.f_bavail > static_cast<uint64_t>(INT64_MAX) / unit)
    return INT64_MAX;
  return static_cast<int64_t>(vfs.f_bavail * unit);
}

bool RemoveFile(const std::string &path) { return ::unlink(path.c_str()) == 0; }

bool RenameFile(const std::string &from, const std::string &to) { return ::rename(from.c_str(), to.c_str()) == 0; }

} // namespace platform
