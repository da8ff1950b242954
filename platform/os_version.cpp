/*
 * Reads environment variables on every call to decide which Windows the layer reports and where
 * its emulated system folder lies. GetOsVersion maps OsKind to fixed version numbers.
 * FindInSystemFolder walks down from SystemFolder one listed folder at a time, matching each name
 * without regard to case.
 */
#include "platform/os_version.h"

#include <cstdlib>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/text.h"

namespace platform {

OsFamily OsKind() {
  const char *value = std::getenv("ORVEK_OS");
  if (!value || !*value)
    return OsFamily::WindowsNt;
  // Lowercasing first lets "NT4" or "9X" match as well.
  std::string kind = AsciiLower(value);
  if (kind == "nt")
    return OsFamily::WindowsNt;
  if (kind == "nt4")
    return OsFamily::WindowsNt4;
  if (kind == "9x")
    return OsFamily::Windows9x;
  return OsFamily::Other;
}

OsVersionInfo GetOsVersion() {
  switch (OsKind()) {
  case OsFamily::Windows9x: return {kPlatformWin32Windows, 4, 10};
  case OsFamily::WindowsNt4: return {kPlatformWin32Nt, 4, 0};
  case OsFamily::WindowsNt: return {kPlatformWin32Nt, 5, 1};
  case OsFamily::Other: break;
  }
  // Other gets kPlatformWin32s with version 3.10.
  return {kPlatformWin32s, 3, 10};
}

std::string SystemFolder() {
  std::string folder;
  if (const char *dir = std::getenv("ORVEK_SYSTEM_DIR"); dir && *dir) {
    folder = dir;
  } else if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    folder = std::string(config) + "/OrvekISO/system";
  } else {
    const char *home = std::getenv("HOME");
    folder = std::string(home && *home ? home : "/tmp") + "/.config/OrvekISO/system";
  }
  // Trailing slashes are cut but a lone "/" is kept, so "/a/b//" becomes "/a/b".
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

std::string FindInSystemFolder(const std::string &relative) {
  std::string path = SystemFolder();
  size_t begin = 0;
  bool found_any = false;
  while (begin <= relative.size()) {
    size_t end = relative.find_first_of("\\/", begin);
    if (end == std::string::npos)
      end = relative.size();
    std::string part = relative.substr(begin, end - begin);
    begin = end + 1;
    // Empty parts from leading, doubled or trailing separators are skipped, so they change
    // nothing.
    if (part.empty())
      continue;
    if (part == "." || part == "..")
      return {};
    std::vector<DirEntry> entries;
    if (!ListDirectory(path, entries))
      return {};
    bool matched = false;
    for (const DirEntry &entry : entries) {
      // When two entries differ only in case, the first one listed wins.
      if (AsciiEqualNoCase(entry.name, part)) {
        path = JoinPath(path, entry.name);
        matched = true;
        break;
      }
    }
    if (!matched)
      return {};
    found_any = true;
  }
  // An input with no parts at all, or one that ends at a folder, gives an empty result.
  return found_any && FileExists(path) && !IsDirectory(path) ? path : std::string();
}

} // namespace platform
