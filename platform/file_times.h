#pragma once
// File times as seconds (with nanoseconds) since 1970 UTC. Where a count of
// 100 ns ticks since 1601 is wanted (the floppy images' names are made from
// one), it is converted here and nowhere else.
#include <cstdint>
#include <string>

namespace platform {

struct FileTime {
  int64_t seconds = 0; // since 1970-01-01 UTC
  int32_t nanoseconds = 0;
};

struct FileTimes {
  FileTime access;
  FileTime modify;
  FileTime change; // status change, read only on POSIX; stands in for creation
};

// What one look at path finds (following symlinks): whether it is a
// folder, a file's size (0 for a folder), its times and its mode. False when path
// cannot be read.
struct PathInfo {
  bool folder = false;
  int64_t size = 0;
  FileTimes times;
  uint32_t mode = 0; // st_mode
};
bool GetPathInfo(const std::string &path, PathInfo &out);

// Reads the times of path (following symlinks). False when it cannot be read.
bool GetFileTimes(const std::string &path, FileTimes &out);
// Sets the access and modification times; null leaves that time unchanged.
bool SetFileTimes(const std::string &path, const FileTime *access, const FileTime *modify);
// The same for the open file `descriptor`.
bool SetOpenFileTimes(int descriptor, const FileTime *access, const FileTime *modify);

// 100 ns ticks since 1601-01-01 UTC <-> FileTime.
int64_t ToWindowsTicks(const FileTime &t);
FileTime FromWindowsTicks(int64_t ticks);

} // namespace platform
