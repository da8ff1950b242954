#include "extract_safety.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/directory.h"
#include "platform/file.h"

bool IsSafeExtractName(const char *name, size_t bytes) {
  if (!name)
    return false;
  const size_t length = strnlen(name, bytes);
  if (length == 0 || length == bytes) // no terminator within the buffer
    return false;
  const std::string text(name, length);
  if (text == "." || text == "..")
    return false;
  return text.find('/') == std::string::npos;
}

std::string ExtractDestination(const char *target, const char *name) {
  std::string path = target ? target : "";
  if (!path.empty() && path.back() != '/')
    path += '/';
  return path + (name ? name : "");
}

DestinationKind InspectDestination(const std::string &path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  switch (status.type()) {
  case std::filesystem::file_type::not_found:
    return DestinationKind::Missing;
  case std::filesystem::file_type::regular:
    return DestinationKind::File;
  case std::filesystem::file_type::directory:
    return DestinationKind::Folder;
  case std::filesystem::file_type::symlink:
    return DestinationKind::Symlink;
  default:
    return error ? DestinationKind::Missing : DestinationKind::Other;
  }
}

bool PrepareFileDestination(const std::string &path) {
  switch (InspectDestination(path)) {
  case DestinationKind::Missing:
  case DestinationKind::File:
    return true;
  case DestinationKind::Symlink:
    return platform::RemoveFile(path);
  default:
    return false;
  }
}

bool PrepareFolderDestination(const std::string &path) {
  switch (InspectDestination(path)) {
  case DestinationKind::Folder:
    return true;
  case DestinationKind::Symlink:
    if (!platform::RemoveFile(path))
      return false;
    [[fallthrough]];
  case DestinationKind::Missing:
    return platform::MakeDirectory(path) || InspectDestination(path) == DestinationKind::Folder;
  default:
    return false;
  }
}
