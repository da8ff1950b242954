#pragma once
// A file handle over POSIX with 64-bit offsets (pread/pwrite, O_CLOEXEC).
// Positioned reads and writes keep their own file position, like the
// Windows handles the engine was designed around.
#include <cstddef>
#include <cstdint>
#include <string>

struct stat;

namespace platform {

enum class OpenMode {
  Read,           // existing file, read only
  ReadWrite,      // existing file, read and write
  CreateTruncate, // create or empty, read and write
  CreateNew       // create, read and write; fails when anything is at path,
                  // a symlink included, so nothing existing is followed or emptied
};

class File {
public:
  File() = default;
  ~File();
  File(const File &) = delete;
  File &operator=(const File &) = delete;
  File(File &&other) noexcept;
  File &operator=(File &&other) noexcept;

  // Opens path (closing any file held before); false when it cannot be
  // opened or is not a regular file (a folder, a FIFO, a device). Never
  // waits for the other end of a FIFO.
  bool Open(const std::string &path, OpenMode mode);
  // The same for name resolved against the open folder folderFd (AT_FDCWD:
  // the working folder), so a caller opening many files of one folder has
  // only their own names looked up. Links are followed as Open follows them.
  // keepNonBlocking: a file opened for reading keeps the O_NONBLOCK its open
  // used (see FolderOpener).
  bool OpenAt(int folderFd, const char *name, OpenMode mode, bool keepNonBlocking = false);
  // Takes ownership of an open descriptor (closing any file held before).
  void Attach(int fd);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  // whence: 0 begin, 1 current, 2 end. Returns false (position unchanged)
  // when the result would be negative or whence is unknown.
  bool Seek(int64_t offset, int whence);
  int64_t Tell() const { return pos_; }
  // Reads/writes at the current position and advances it; returns the bytes
  // transferred (short on end of file or error). Retries on EINTR.
  size_t Read(void *buf, size_t n);
  size_t Write(const void *buf, size_t n);
  // Positioned variants that leave the current position alone.
  size_t ReadAt(int64_t offset, void *buf, size_t n) const;
  size_t WriteAt(int64_t offset, const void *buf, size_t n);
  // ReadAt, tried a second time when it comes back short of n bytes that
  // lie inside the file: a flaky USB disk or network share fails a read now
  // and then, and whoever judges a file by its bytes must not take that
  // one failure for what the file holds.
  size_t ReadAtTwice(int64_t offset, void *buf, size_t n) const;
  // Size of the file, -1 on error.
  int64_t Size() const;
  // Its size when Open opened it (Open looks at the file anyway), for a
  // reader that takes a source file whole; -1 for a descriptor attached.
  int64_t SizeAtOpen() const { return size_at_open_; }
  bool Truncate(int64_t size);
  bool Sync();

private:
  int fd_ = -1;
  int64_t pos_ = 0;
  int64_t size_at_open_ = -1;
};

// Opens files named by full paths against a descriptor of their folder,
// kept while one path after another lies in that folder: a save that reads
// thousands of files of a few folders then looks up only the files' own
// names instead of every path from its start.
class FolderOpener {
public:
  FolderOpener() = default;
  ~FolderOpener();
  FolderOpener(const FolderOpener &) = delete;
  FolderOpener &operator=(const FolderOpener &) = delete;

  // Opens path for reading into file as File::Open does, with one
  // difference: the descriptor keeps O_NONBLOCK, which Linux ignores for
  // the regular files that are all it opens (reads wait for the disk as
  // ever), and clearing it would cost every file one more system call. A
  // folder that cannot be held open (it vanished, say) leaves the file to
  // be opened by its whole path, so the outcome is the one Open would give.
  bool OpenForReading(const char *path, File &file);
  // Lets go of the folder held.
  void Close();

private:
  int fd_ = -1;
  std::string folder_; // the path fd_ was opened by
};

// Size of the file at path, -1 when it cannot be read or is a folder.
int64_t FileSize(const std::string &path);
// Where the first byte at or after offset that the file system keeps data
// for lies in the open file fd: the end of a sparse file's hole that holds
// offset, or offset itself when it holds data (or the system cannot tell).
// The file's size when only a hole follows. A hole reads as zeros, so a
// search for bytes other than zeros may pass over it without reading.
int64_t NextDataAt(int fd, int64_t offset);
// For tests: from now on NextDataAt answers as a file system that does not
// report holes (NFSv3, many FUSE mounts) does, with the offset itself.
void PretendNoHoleReports(bool pretend);
// True when path names anything (a file, a folder, ...); symlinks are followed.
bool FileExists(const std::string &path);
bool IsDirectory(const std::string &path);
// Whether this process may open path for reading, as the system decides it
// (permissions, access lists), asked without opening the file: one system
// call, and a FIFO is never waited on. False with errno set when it may not.
bool MayRead(const std::string &path);
// Identity of a file (device and inode); two paths are the same file when equal.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool valid = false;
  bool operator==(const FileIdentity &o) const { return valid && o.valid && device == o.device && inode == o.inode; }
};
FileIdentity IdentityOf(const std::string &path);
FileIdentity IdentityOf(const File &file);
// The identity a stat or fstat result gives.
FileIdentity IdentityFromStat(const struct ::stat &st);
// Free bytes on the file system holding path (or its folder), -1 on error.
int64_t FreeDiskSpace(const std::string &path);
bool RemoveFile(const std::string &path);
bool RenameFile(const std::string &from, const std::string &to);

} // namespace platform
