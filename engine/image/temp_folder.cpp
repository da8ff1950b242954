#include "engine/image/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/temp_dir.h"

namespace {

constexpr char kTempFolderPrefix[] = "OrvekISO_";
// mkdtemp replaces this many 'X' with letters and digits.
constexpr size_t kTempFolderUniqueLength = 6;

} // namespace

_bufferPtr<char> MakeTempFolder() {
  _bufferPtr<char> folder;
  folder[0] = '\0';
  folder.Append(platform::MakePrivateTempDir(kTempFolderPrefix).c_str(), 0);
  return folder;
}

bool IsMadeTempFolder(const char *path) {
  if (path == nullptr)
    return false;
  const std::string text = path;
  const std::string base = platform::SystemTempPath();
  const std::string prefix = (base == "/" ? "" : base) + "/" + kTempFolderPrefix;
  if (text.size() != prefix.size() + kTempFolderUniqueLength || text.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < text.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(text[i])))
      return false;
  struct stat st;
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

namespace {

constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Folders deeper than this have their descriptors closed and are reopened by
// name when the walk climbs back, so no depth runs out of descriptors.
constexpr size_t kMaxOpenLevels = 64;

// Gives the owner read, write and search permission on a folder so that its
// entries can be listed and removed. Never follows a symbolic link.
void MakeOwnerAccessible(int dirFd, const char *name, const struct stat &st) {
  if ((st.st_mode & S_IRWXU) != S_IRWXU)
    fchmodat(dirFd, name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

std::vector<std::string> ListNames(int dirFd) {
  std::vector<std::string> names;
  // closedir closes the descriptor it was given, so it gets its own.
  const int own = dup(dirFd);
  if (own < 0)
    return names;
  DIR *dir = fdopendir(own);
  if (dir == nullptr) {
    close(own);
    return names;
  }
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Removes a tree depth first without recursion. Every folder is opened
// relative to its parent's descriptor with O_NOFOLLOW and checked to be the
// folder that was examined, so a link swapped in meanwhile never redirects
// the removal outside the tree.
class TreeRemover {
public:
  explicit TreeRemover(const std::string &root) : root_(root) {}
  ~TreeRemover() {
    for (Level &level : levels_)
      CloseLevel(level);
  }
  TreeRemover(const TreeRemover &) = delete;
  TreeRemover &operator=(const TreeRemover &) = delete;

  // Empties the root folder, whose lstat result is st.
  void EmptyRoot(const struct stat &st) {
    MakeOwnerAccessible(AT_FDCWD, root_.c_str(), st);
    levels_.push_back(Level{root_, -1, st.st_dev, st.st_ino, {}});
    if (!OpenLevel(0))
      return;
    levels_[0].pending = ListNames(levels_[0].fd);
    while (!levels_.empty()) {
      const size_t top = levels_.size() - 1;
      if (levels_[top].pending.empty()) {
        LeaveLevel();
        continue;
      }
      const std::string name = std::move(levels_[top].pending.back());
      levels_[top].pending.pop_back();
      const int fd = EnsureOpen(top);
      if (fd >= 0)
        RemoveEntry(fd, name);
    }
  }

private:
  struct Level {
    std::string name; // within the parent level; the path given for the root
    int fd;           // -1 while closed
    dev_t dev;
    ino_t ino;
    std::vector<std::string> pending; // entries not handled yet
  };

  static void CloseLevel(Level &level) {
    if (level.fd >= 0)
      close(level.fd);
    level.fd = -1;
  }

  // Opens level i (its parent must be open) and checks it is still the
  // folder first examined.
  bool OpenLevel(size_t i) {
    Level &level = levels_[i];
    level.fd = i == 0 ? open(level.name.c_str(), kOpenFolderFlags)
                      : openat(levels_[i - 1].fd, level.name.c_str(), kOpenFolderFlags);
    if (level.fd < 0)
      return false;
    struct stat st;
    if (fstat(level.fd, &st) != 0 || st.st_dev != level.dev || st.st_ino != level.ino) {
      CloseLevel(level);
      return false;
    }
    if (i >= kMaxOpenLevels)
      CloseLevel(levels_[i - kMaxOpenLevels]);
    return true;
  }

  // The descriptor of level i, reopening it and any closed ancestors by name.
  int EnsureOpen(size_t i) {
    if (levels_[i].fd >= 0)
      return levels_[i].fd;
    size_t first = i;
    while (first > 0 && levels_[first - 1].fd < 0)
      --first;
    for (size_t k = first; k <= i; ++k)
      if (!OpenLevel(k))
        return -1;
    return levels_[i].fd;
  }

  void RemoveEntry(int dirFd, const std::string &name) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return;
    if (!S_ISDIR(st.st_mode)) {
      // Files, links and the rest: unlinking needs only the parent's permission.
      unlinkat(dirFd, name.c_str(), 0);
      return;
    }
    if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0)
      return;
    MakeOwnerAccessible(dirFd, name.c_str(), st);
    levels_.push_back(Level{name, -1, st.st_dev, st.st_ino, {}});
    const size_t child = levels_.size() - 1;
    if (!OpenLevel(child)) {
      levels_.pop_back();
      return;
    }
    levels_[child].pending = ListNames(levels_[child].fd);
  }

  // The top folder is empty (or what remains cannot go): remove it from its
  // parent and climb back.
  void LeaveLevel() {
    const std::string name = std::move(levels_.back().name);
    CloseLevel(levels_.back());
    levels_.pop_back();
    if (levels_.empty())
      return;
    const int parentFd = EnsureOpen(levels_.size() - 1);
    if (parentFd >= 0)
      unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
  }

  std::string root_;
  std::vector<Level> levels_; // the folders from the root down to the current one
};

} // namespace

int DeleteFolderTree(const char *path) {
  struct stat st;
  if (path == nullptr || *path == '\0' || lstat(path, &st) != 0)
    return 1;
  if (S_ISLNK(st.st_mode))
    return unlink(path) == 0 ? 0 : 1;
  if (!S_ISDIR(st.st_mode))
    return 1;
  TreeRemover(path).EmptyRoot(st);
  return rmdir(path) == 0 ? 0 : 1;
}
