#pragma once
// An open folder that names are resolved against. Work done relative to it
// resolves only the last component of each name, once, and cannot be
// redirected by a folder higher up being swapped for a symlink meanwhile.
#include <cstdint>
#include <string>

#include "platform/directory.h"
#include "platform/file.h"

namespace platform {

class FolderHandle {
public:
  FolderHandle() = default;
  ~FolderHandle();
  FolderHandle(const FolderHandle &) = delete;
  FolderHandle &operator=(const FolderHandle &) = delete;
  FolderHandle(FolderHandle &&other) noexcept;
  FolderHandle &operator=(FolderHandle &&other) noexcept;

  // Opens the folder at path (symlinks on the way followed, as for any path
  // a user gives). False when it is not a folder that can be opened.
  bool Open(const std::string &path);
  // Opens the folder `name` inside parent; a symlink there is not followed.
  bool OpenChild(const FolderHandle &parent, const char *name);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The open folder's descriptor (-1 when not open), for work done relative to it.
  int Descriptor() const { return fd_; }

  // What `name` is, itself (a symlink is not followed). False when nothing
  // can be read there (missing included).
  bool Inspect(const char *name, EntryKind &kind) const;
  FileIdentity IdentityOf(const char *name) const;
  // Makes the folder `name`; false when anything is there or it cannot be made.
  bool MakeFolder(const char *name, uint32_t mode = 0755) const;
  // Removes `name` (not a folder).
  bool Remove(const char *name) const;
  bool Rename(const char *from, const char *to) const;
  // Creates `name` for reading and writing; false when anything is there, a
  // symlink included, so nothing existing is followed or emptied.
  bool CreateNewFile(const char *name, File &file) const;

private:
  int fd_ = -1;
};

} // namespace platform
