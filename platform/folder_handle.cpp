/*
 * Wraps one folder descriptor and runs each file operation through the *at system calls relative
 * to it, so only the given name is looked up inside the open folder. Open starts from a user path,
 * and OpenChild descends one name at a time without following symlinks. The other members act
 * inside the open folder. The handle is move-only and closes its descriptor when it is reopened,
 * replaced or destroyed.
 */
#include "platform/folder_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// O_DIRECTORY makes anything but a folder fail, and an open interrupted by a signal is retried.
int OpenFolderAt(int at, const char *name, int extraFlags) {
  int fd;
  do
    fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
  while (fd < 0 && errno == EINTR);
  return fd;
}

} // namespace

FolderHandle::~FolderHandle() { Close(); }

FolderHandle::FolderHandle(FolderHandle &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// A self-move is skipped so that Close does not shut the descriptor that is about to be taken.
FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FolderHandle::Open(const std::string &path) {
  Close();
  fd_ = OpenFolderAt(AT_FDCWD, path.c_str(), 0);
  return fd_ >= 0;
}

bool FolderHandle::OpenChild(const FolderHandle &parent, const char *name) {
  Close();
  fd_ = OpenFolderAt(parent.fd_, name, O_NOFOLLOW);
  return fd_ >= 0;
}

void FolderHandle::Close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

bool FolderHandle::Inspect(const char *name, EntryKind &kind) const {
  struct stat st;
  if (::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  kind = S_ISREG(st.st_mode)   ? EntryKind::File
         : S_ISDIR(st.st_mode) ? EntryKind::Directory
         : S_ISLNK(st.st_mode) ? EntryKind::Symlink
                               : EntryKind::Other;
  return true;
}

FileIdentity FolderHandle::IdentityOf(const char *name) const {
  FileIdentity identity;
  struct stat st;
  // When fstatat fails, the default-constructed FileIdentity is returned unchanged.
  if (::fstatat(fd_, name, &st, 0) == 0) // followed, as a path's identity is
    identity = IdentityFromStat(st);
  return identity;
}

bool FolderHandle::MakeFolder(const char *name, uint32_t mode) const { return ::mkdirat(fd_, name, mode_t(mode)) == 0; }

// Flag 0 makes unlinkat refuse folders.
bool FolderHandle::Remove(const char *name) const { return ::unlinkat(fd_, name, 0) == 0; }

bool FolderHandle::Rename(const char *from, const char *to) const { return ::renameat(fd_, from, fd_, to) == 0; }

bool FolderHandle::CreateNewFile(const char *name, File &file) const {
  int fd;
  // The 0644 mode applies only to the new file and is reduced by the umask. On success the
  // descriptor is handed to file through Attach.
  do
    fd = ::openat(fd_, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return false;
  file.Attach(fd);
  return true;
}

} // namespace platform
