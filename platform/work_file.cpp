#include "platform/work_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Every work file's name, and the name of a link made beside its place,
// carries this mark followed by the maker's process number and a count:
// ".NAME.orvekiso-work-PID-N". The clean-up takes nothing without it, so a
// user's file that merely looks like a work file is never touched.
constexpr char kWorkMark[] = ".orvekiso-work-";
// The target's name in a work file's name is cut so that the whole name
// stays well within the 255 bytes a Linux file name may have.
constexpr size_t kMaxNamePart = 200;
// Names tried before giving up when others keep turning out taken.
constexpr int kNameAttempts = 1000;

std::string FolderOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// At most kMaxNamePart bytes of name, never ending inside a UTF-8 character.
std::string NamePart(const std::string &name) {
  if (name.size() <= kMaxNamePart)
    return name;
  size_t cut = kMaxNamePart;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
    --cut;
  return name.substr(0, cut);
}

bool AllOf(const std::string &text, size_t from, size_t to, bool (*accept)(char)) {
  if (from >= to)
    return false;
  for (size_t i = from; i < to; ++i)
    if (!accept(text[i]))
      return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the lock that marks a work file as in use; never waits. The lock
// goes with the process, so a killed save's file is free to remove.
bool TryLock(int fd) {
  int rc;
  do
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool NotLater(const timespec &a, const timespec &b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

timespec RealNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// True when no process of that number runs (in this process's view).
bool ProcessIsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// The maker's process number in a work-file name; 0 when the name is not
// of our shape.
pid_t MakerOf(const std::string &name) {
  if (name.size() < 2 || name[0] != '.')
    return 0;
  // ".NAME" + mark + "PID-N", NAME not empty.
  const size_t mark = name.rfind(kWorkMark);
  if (mark == std::string::npos || mark < 2)
    return 0;
  const size_t first = mark + sizeof kWorkMark - 1;
  const size_t dash = name.find('-', first);
  if (dash == std::string::npos || dash - first > 9 || !AllOf(name, first, dash, IsDigit) ||
      name.size() - (dash + 1) > 10 || !AllOf(name, dash + 1, name.size(), IsDigit))
    return 0;
  return pid_t(std::strtol(name.c_str() + first, nullptr, 10));
}

// Removes folder/name when it is a stale work file (see RemoveStaleWorkFiles).
bool RemoveIfStale(int folderFd, const std::string &name, const timespec &notAfter) {
  if (!ProcessIsGone(MakerOf(name)))
    return false;
  struct stat seen;
  if (::fstatat(folderFd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || seen.st_uid != ::geteuid() ||
      !NotLater(seen.st_mtim, notAfter))
    return false;
  // A link made to be renamed over its place: removing the name follows
  // nothing.
  if (S_ISLNK(seen.st_mode))
    return ::unlinkat(folderFd, name.c_str(), 0) == 0;
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  File held;
  held.Attach(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
      !NotLater(st.st_mtim, notAfter))
    return false;
  // A live maker holds its lock for as long as the file has this name (a
  // maker whose process number means something else here, in another
  // process name space, included); one that finds the lock taken here
  // gives that file up.
  if (!TryLock(fd))
    return false;
  // The name must still be the file that was checked and locked.
  struct stat now;
  if (::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
      now.st_ino != st.st_ino)
    return false;
  return ::unlinkat(folderFd, name.c_str(), 0) == 0;
}

// RemoveStaleWorkFiles for the open folder folderFd.
int SweepFolder(int folderFd, const timespec &notAfter) {
  const int listingFd = ::dup(folderFd);
  DIR *listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
  if (!listing && listingFd >= 0)
    ::close(listingFd);
  int removed = 0;
  if (listing) {
    while (const dirent *entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (IsWorkFileName(name) && RemoveIfStale(folderFd, name, notAfter))
        ++removed;
    }
    ::closedir(listing);
  }
  return removed;
}

} // namespace

bool IsWorkFileName(const std::string &name) { return MakerOf(name) > 0; }

std::string WorkNameBeside(const std::string &name) {
  static std::atomic<uint32_t> counter{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%ld-%u", static_cast<long>(::getpid()), counter.fetch_add(1));
  std::string work = ".";
  work += NamePart(name);
  work += kWorkMark;
  work += suffix;
  return work;
}

int RemoveStaleWorkFiles(const std::string &folder, const timespec &notAfter) {
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0)
    return 0;
  const int removed = SweepFolder(folderFd, notAfter);
  ::close(folderFd);
  return removed;
}

int RemoveStaleWorkFilesIn(int folderFd) { return SweepFolder(folderFd, RealNow()); }

int RemoveStaleWorkFilesBeside(const std::string &target) { return RemoveStaleWorkFiles(FolderOf(target), RealNow()); }

WorkFile::~WorkFile() { Abandon(); }

bool WorkFile::Create(const std::string &target, WorkFileKind kind) { return CreateIn(AT_FDCWD, target, kind); }

bool WorkFile::CreateIn(int folderFd, const std::string &name, WorkFileKind kind) {
  Abandon();
  folder_ = folderFd;
  target_ = name;
  if (kind == WorkFileKind::UnnamedWherePossible && CreateUnnamed(FolderOf(name)))
    return true;
  return CreateNamed();
}

bool WorkFile::CreateUnnamed(const std::string &folder) {
  int fd;
  do
    fd = ::openat(folder_, folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return false; // EOPNOTSUPP/EISDIR where the file system has no unnamed files
  file_.Attach(fd);
  unnamed_ = true;
  // Containers open files by path, and the final link goes by path too;
  // without /proc neither reaches this one. Whether /proc is there is looked
  // at once per process, not once per file.
  static const bool reachable = FileExists("/proc/self/fd");
  if (!reachable) {
    Abandon();
    return false;
  }
  return true;
}

std::string WorkFile::NextName() const { return FolderOf(target_) + "/" + WorkNameBeside(BaseOf(target_)); }

bool WorkFile::CreateNamed() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = NextName();
    // As OpenMode::CreateNew: nothing that is already there is followed.
    int fd;
    do
      fd = ::openat(folder_, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return false;
    }
    file_.Attach(fd);
    // Locked from the start, so no other process's clean-up takes it; when a
    // clean-up got here first, it removes this file and we take another.
    if (!TryLock(file_.Descriptor())) {
      file_.Close();
      continue;
    }
    name_ = candidate;
    return true;
  }
  return false;
}

bool WorkFile::LinkUnnamed() {
  // Locked before it gets a name, so no clean-up takes it while it has one
  // (nobody else can reach it before that).
  if (!TryLock(file_.Descriptor()))
    return false;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = NextName();
    if (LinkUnnamedTo(candidate)) {
      // Still locked through our descriptor, so no clean-up takes it.
      name_ = candidate;
      unnamed_ = false;
      return true;
    }
    if (errno != EEXIST)
      return false;
  }
  return false;
}

bool WorkFile::LinkUnnamedTo(const std::string &name) const {
  // By the descriptor itself where the kernel allows this process that (a
  // privileged one); a process it refuses is told ENOENT, and from then on
  // links through /proc, which any process may. Either way it is this same
  // open file that gets the name, never what a path leads to now.
  static std::atomic<bool> byPathOnly{false};
  if (!byPathOnly.load(std::memory_order_relaxed)) {
    if (::linkat(file_.Descriptor(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0)
      return true;
    if (errno != ENOENT)
      return false; // the name is taken, the disk is full...: the same by path
  }
  const bool linked = ::linkat(AT_FDCWD, OpenPath().c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  // The path reached the file where the descriptor did not.
  if (linked || errno != ENOENT)
    byPathOnly.store(true, std::memory_order_relaxed);
  return linked;
}

std::string WorkFile::OpenPath() const {
  if (unnamed_)
    return "/proc/self/fd/" + std::to_string(file_.Descriptor());
  return name_;
}

bool WorkFile::MoveNameToTarget(bool fail_if_exists) {
  if (!fail_if_exists) {
    if (::renameat(folder_, name_.c_str(), folder_, target_.c_str()) != 0)
      return false;
    name_.clear();
    return true;
  }
  if (::renameat2(folder_, name_.c_str(), folder_, target_.c_str(), RENAME_NOREPLACE) == 0) {
    name_.clear();
    return true;
  }
  // File systems without RENAME_NOREPLACE: a hard link also refuses an
  // existing name; the work name then goes with Abandon.
  return (errno == EINVAL || errno == ENOSYS) && ::linkat(folder_, name_.c_str(), folder_, target_.c_str(), 0) == 0;
}

bool WorkFile::PutInPlace(bool fail_if_exists) {
  if (!file_.IsOpen())
    return false;
  bool placed = false;
  if (unnamed_ && fail_if_exists)
    // The link itself refuses an existing target.
    placed = LinkUnnamedTo(target_);
  else if (!unnamed_ || LinkUnnamed()) // a name of our own first, then one rename over the target
    placed = MoveNameToTarget(fail_if_exists);
  Abandon();
  return placed;
}

bool WorkFile::PutInPlaceIfFree() {
  if (!file_.IsOpen())
    return false;
  const bool placed = unnamed_ ? LinkUnnamedTo(target_) : MoveNameToTarget(true);
  const int error = errno;
  if (placed || error != EEXIST)
    Abandon();
  errno = error;
  return placed;
}

void WorkFile::Abandon() {
  file_.Close();
  unnamed_ = false;
  if (!name_.empty()) {
    ::unlinkat(folder_, name_.c_str(), 0);
    name_.clear();
  }
}

} // namespace platform
