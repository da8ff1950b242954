#include "platform/temp_dir.h"

#include <cstdlib>
#include <sys/stat.h>

#include "platform/directory.h"
#include "platform/file.h"

namespace platform {

std::string SystemTempPath() {
  const char *env = std::getenv("TMPDIR");
  std::string path = env && *env && IsDirectory(env) ? env : "/tmp";
  std::string::size_type end = path.find_last_not_of('/');
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string MakePrivateTempDir(const std::string &prefix) {
  if (prefix.find('/') != std::string::npos || prefix.find('\0') != std::string::npos)
    return {};
  std::string base = SystemTempPath();
  std::string path = (base == "/" ? "" : base) + "/" + prefix + "XXXXXX";
  if (!::mkdtemp(path.data()))
    return {};
  // mkdtemp asks for 0700, but a strict umask could still take bits away
  // from the owner; the folder must be usable by us and no one else.
  if (::chmod(path.c_str(), 0700) != 0) {
    RemoveDirectory(path);
    return {};
  }
  return path;
}

} // namespace platform
