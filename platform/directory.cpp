/*
 * Wraps the POSIX directory calls. ListDirectory reads entries with readdir and stats each one
 * through the open directory's descriptor without following symlinks, turning the results into
 * DirEntry records. MakeDirectory and RemoveDirectory map straight onto mkdir and rmdir. JoinPath
 * is pure string work and touches no file system.
 */
#include "platform/directory.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode))
    return EntryKind::File;
  if (S_ISDIR(mode))
    return EntryKind::Directory;
  if (S_ISLNK(mode))
    return EntryKind::Symlink;
  return EntryKind::Other;
}

} // namespace

bool ListDirectory(const std::string &path, std::vector<DirEntry> &out) {
  out.clear();
  DIR *dir = ::opendir(path.c_str());
  if (!dir)
    return false;
  int dir_fd = ::dirfd(dir);
  bool ok = true;
  for (;;) {
    // errno is cleared so that a null from readdir can be told apart. If errno is still 0, the
    // listing has ended; otherwise it is a read error, ok becomes false, and the entries already
    // gathered stay in out.
    errno = 0;
    dirent *entry = ::readdir(dir);
    if (!entry) {
      ok = errno == 0;
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat st;
    // An entry removed while the folder is listed is simply no longer there.
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    DirEntry item;
    item.name = std::move(name);
    item.kind = KindOf(st.st_mode);
    item.size = item.kind == EntryKind::File ? static_cast<int64_t>(st.st_size) : 0;
    item.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
    item.mtimeNanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec);
    item.mode = static_cast<uint32_t>(st.st_mode);
    out.push_back(std::move(item));
  }
  ::closedir(dir);
  return ok;
}

bool MakeDirectory(const std::string &path, uint32_t mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool RemoveDirectory(const std::string &path) { return ::rmdir(path.c_str()) == 0; }

// Trailing slashes of the folder and leading slashes of the name are dropped. ("/a//", "/b") gives
// "/a/b", ("/", "x") gives "/x", ("", "/x") gives "x", and a name of only slashes gives "/a/".
std::string JoinPath(const std::string &folder, const std::string &name) {
  std::string::size_type end = folder.find_last_not_of('/');
  std::string::size_type start = name.find_first_not_of('/');
  std::string tail = start == std::string::npos ? std::string() : name.substr(start);
  if (folder.empty())
    return tail;
  if (end == std::string::npos) // the folder is the root
    return "/" + tail;
  return folder.substr(0, end + 1) + "/" + tail;
}

} // namespace platform
