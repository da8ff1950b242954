/*
 * Checks that a name taken from an image is one plain path component, joins it onto a target path,
 * and prepares what lies at a destination without following a final symlink. A symlink found there
 * is removed so nothing is written through it. ExtractTarget keeps its folder open and resolves
 * every child name against that handle. OpenSubfolder builds each child target from its parent's
 * handle, and SweepLeftovers clears stale work files at most once per target.
 */
#include "engine/image/extract_safety.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/work_file.h"

bool IsSafeExtractName(const char *name, size_t bytes) {
  if (!name)
    return false;
  const size_t length = strnlen(name, bytes);
  if (length == 0 || length == bytes) // no terminator within the buffer
    return false;
  const std::string text(name, length);
  // These two would name the target itself or its parent rather than a new entry.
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
  // symlink_status reports a final symlink as itself, not its target.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  switch (status.type()) {
  case std::filesystem::file_type::not_found: return DestinationKind::Missing;
  case std::filesystem::file_type::regular: return DestinationKind::File;
  case std::filesystem::file_type::directory: return DestinationKind::Folder;
  case std::filesystem::file_type::symlink: return DestinationKind::Symlink;
  // A failed status call is treated as nothing there; sockets, fifos and devices are Other and get
  // refused by callers.
  default: return error ? DestinationKind::Missing : DestinationKind::Other;
  }
}

bool PrepareFileDestination(const std::string &path) {
  switch (InspectDestination(path)) {
  case DestinationKind::Missing:
  case DestinationKind::File: return true;
  // This removes the link itself, so the new file is made in its place instead of through it.
  case DestinationKind::Symlink: return platform::RemoveFile(path);
  default: return false;
  }
}

bool PrepareFolderDestination(const std::string &path) {
  switch (InspectDestination(path)) {
  case DestinationKind::Folder: return true;
  case DestinationKind::Symlink:
    if (!platform::RemoveFile(path))
      return false;
    [[fallthrough]];
  case DestinationKind::Missing:
    // A failed MakeDirectory still succeeds when a real folder now stands there, for example one
    // made meanwhile.
    return platform::MakeDirectory(path) || InspectDestination(path) == DestinationKind::Folder;
  default: return false;
  }
}

ExtractTarget::ExtractTarget(const char *path) : Path(path ? path : "") {
  if (path)
    Folder.Open(Path);
}

DestinationKind ExtractTarget::Inspect(const char *name) const {
  platform::EntryKind kind;
  // When nothing can be looked at, for example in a folder that is not open, this counts as
  // nothing there.
  if (!Folder.Inspect(name, kind))
    return DestinationKind::Missing;
  switch (kind) {
  case platform::EntryKind::File: return DestinationKind::File;
  case platform::EntryKind::Directory: return DestinationKind::Folder;
  case platform::EntryKind::Symlink: return DestinationKind::Symlink;
  default: return DestinationKind::Other;
  }
}

bool ExtractTarget::OpenSubfolder(const ExtractTarget &parent, const char *name) {
  Path = parent.PathOf(name);
  // Making the folder first answers the usual case (nothing there yet) in
  // one call; only when something is there is it looked at.
  Made = parent.Folder.MakeFolder(name);
  if (!Made) {
    switch (parent.Inspect(name)) {
    // An existing folder is reused, Made stays false, and so its leftovers will be swept.
    case DestinationKind::Folder: break;
    case DestinationKind::Symlink:
      if (!parent.Folder.Remove(name))
        return false;
      [[fallthrough]];
    case DestinationKind::Missing:
      Made = parent.Folder.MakeFolder(name);
      // The second inspection accepts a folder that appeared between the two MakeFolder calls.
      if (!Made && parent.Inspect(name) != DestinationKind::Folder)
        return false;
      break;
    default: return false;
    }
  }
  swept_ = Made; // a new folder holds nothing left over
  // Opened without following a symlink, so one planted since is refused.
  return Folder.OpenChild(parent.Folder, name);
}

void ExtractTarget::SweepLeftovers() const {
  if (swept_ || !Folder.IsOpen())
    return;
  // This is set before sweeping, so a failed sweep is not tried again.
  swept_ = true;
  platform::RemoveStaleWorkFilesIn(Folder.Descriptor());
}
