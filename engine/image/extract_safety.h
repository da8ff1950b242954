#pragma once
// Rules that keep extraction inside its target folder whatever names an image
// carries: a node's name becomes exactly one new path component, and nothing
// already at a destination is followed out of the target.
#include <string>

#include "engine/image/extract_read_window.h"
#include "platform/folder_handle.h"

// False for names that are not a single plain component: empty, "." or
// "..", or containing '/' or a NUL byte (within its buffer of `bytes`).
bool IsSafeExtractName(const char *name, size_t bytes);

// target + "/" + name (no second '/' when target ends with one).
std::string ExtractDestination(const char *target, const char *name);

// What lies at a destination, the last component not followed.
enum class DestinationKind { Missing, File, Folder, Symlink, Other };
DestinationKind InspectDestination(const std::string &path);

// Makes path ready to receive a new file: a symlink there is removed (so the
// write cannot go through it). False when something other than a plain file
// or nothing lies there, or the symlink cannot be removed.
bool PrepareFileDestination(const std::string &path);

// Makes path a real folder: an existing folder is used, a symlink is
// replaced by a new folder, a missing one is made. False when a file or
// something else is in the way, or the folder cannot be made.
bool PrepareFolderDestination(const std::string &path);

// The folder an extraction writes into, open, with its path for messages
// and for the kinds of node that still work by path. Every name is resolved
// against the open folder, so a folder made for the extraction cannot be
// swapped for a symlink leading elsewhere while its children are written.
struct ExtractTarget {
  platform::FolderHandle Folder; // not open when the path could not be opened
  std::string Path;
  bool Made = false; // OpenSubfolder made the folder (nothing was there)
  // The image sectors last read for this folder's small files.
  mutable ExtractReadWindow Window;
  // The permission bits a new file gets in this folder (the umask, a
  // default ACL), once the first work file showed them; -1 until then.
  mutable int NewFileMode = -1;
  // Opens the folder at path (the target a caller gives).
  explicit ExtractTarget(const char *path);
  ExtractTarget() = default;
  std::string PathOf(const char *name) const { return ExtractDestination(Path.c_str(), name); }
  DestinationKind Inspect(const char *name) const;
  // Makes `name` inside parent a real folder (the rules of
  // PrepareFolderDestination) and opens it. False when that fails.
  bool OpenSubfolder(const ExtractTarget &parent, const char *name);
  // Removes the work files that killed extractions or saves left in the
  // folder (platform::RemoveStaleWorkFilesIn); the first call does it, once
  // per target, and not at all for a folder this extraction made.
  void SweepLeftovers() const;

private:
  mutable bool swept_ = false;
};
