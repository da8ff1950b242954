#pragma once
// What tells one state of a file from another: which file it is (device and
// inode), its size and its modification time. A program that keeps a file
// open by name and writes into it later compares the stamp it took with the
// one the name gives now, so that it never writes into a file that another
// program has put in the place of its own, or changed meanwhile.
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace platform {

struct FileStamp {
  FileIdentity identity; // invalid when the file could not be looked at
  int64_t size = -1;
  int64_t modifiedNs = 0; // nanoseconds since 1970

  // Equal stamps of two valid looks: the same file, unchanged in between.
  bool operator==(const FileStamp &o) const {
    return identity == o.identity && size == o.size && modifiedNs == o.modifiedNs;
  }
};

// The stamp of the file at path (links followed); invalid when none.
FileStamp StampOf(const std::string &path);
// The stamp of an open descriptor; invalid for -1 or a failed look.
FileStamp StampOfDescriptor(int fd);

} // namespace platform
