#include "platform/floppy.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct SizeRow {
  int64_t Bytes;
  uint32_t Media;
  uint32_t Drive;
};
// Disk sizes and what a drive holding such a disk answers. The first row of
// a size is what an image file of that size answers; the later ones are the
// other names drives give the same size.
constexpr SizeRow kSizes[] = {
    {368640, kFloppyMedia525_360, kFloppyDrive360},         {737280, kFloppyMedia35_720, kFloppyDrive720},
    {1228800, kFloppyMedia525_1Pt2, kFloppyDrive1Pt2},      {1474560, kFloppyMedia35_1Pt44, kFloppyDrive1Pt44},
    {2949120, kFloppyMedia35_2Pt88, kFloppyDrive2Pt88},     {1228800, kFloppyMedia35_1Pt2, kFloppyDrive1Pt2},
    {2949120, kFloppyMedia35_2Pt88, kFloppyDrive2Pt88Also},
};

const SizeRow *RowOfSize(int64_t bytes) {
  for (const SizeRow &row : kSizes)
    if (row.Bytes == bytes)
      return &row;
  return nullptr;
}

} // namespace

int64_t FloppyBytesOfMedia(uint32_t media) {
  for (const SizeRow &row : kSizes)
    if (media != kFloppyMediaUnknown && row.Media == media)
      return row.Bytes;
  return 0;
}

int64_t FloppyBytesOfDriveType(uint32_t type) {
  for (const SizeRow &row : kSizes)
    if (type != 0 && row.Drive == type)
      return row.Bytes;
  return 0;
}

std::string FloppyDevicePath() {
  const char *named = std::getenv("ORVEK_FLOPPY");
  return named && *named ? named : "/dev/fd0";
}

FloppyDrive::~FloppyDrive() { Close(); }

bool FloppyDrive::Open() {
  Close();
  const std::string path = FloppyDevicePath();
  // O_NOFOLLOW keeps a link planted at the image file's place from
  // redirecting the writes; the real device is opened by its own name.
  const int follow = std::getenv("ORVEK_FLOPPY") ? O_NOFOLLOW : 0;
  // Only a device or an image file is a drive; opening a FIFO would wait
  // for a writer that may never come.
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !(S_ISREG(named.st_mode) || S_ISBLK(named.st_mode)))
    return false;
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | follow);
  if (fd_ < 0 && (errno == EROFS || errno == EACCES))
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | follow);
  if (fd_ < 0)
    return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
    Close();
    return false;
  }
  isFile_ = S_ISREG(info.st_mode);
  return true;
}

void FloppyDrive::Close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

bool FloppyDrive::QueryMediaType(uint32_t &media) {
  if (fd_ < 0)
    return false;
  int64_t bytes = 0;
  if (isFile_) {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || info.st_size == 0)
      return false; // an empty file is a drive without a disk
    bytes = info.st_size;
  } else {
    floppy_struct geometry{};
    if (::ioctl(fd_, FDGETPRM, &geometry) != 0 || geometry.size == 0)
      return false;
    bytes = int64_t(geometry.size) * kFloppySectorBytes;
  }
  const SizeRow *row = RowOfSize(bytes);
  media = row ? row->Media : kFloppyMediaUnknown;
  return true;
}

bool FloppyDrive::QueryDriveType(uint32_t &type) {
  if (fd_ < 0)
    return false;
  if (isFile_) {
    // The drive takes the disk in it; an empty file is an empty 1.44 MB drive.
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
      return false;
    const SizeRow *row = RowOfSize(info.st_size);
    type = info.st_size == 0 ? kFloppyDrive1Pt44 : row ? row->Drive : 0;
    return true;
  }
  floppy_drive_params params{};
  if (::ioctl(fd_, FDGETDRVPRM, &params) != 0)
    return false;
  type = uint32_t(params.cmos);
  return true;
}

bool FloppyDrive::ReadSector(uint32_t sector, void *buffer) {
  return Transfer(sector, static_cast<char *>(buffer), false);
}

bool FloppyDrive::WriteSector(uint32_t sector, const void *buffer) {
  return Transfer(sector, static_cast<char *>(const_cast<void *>(buffer)), true);
}

bool FloppyDrive::Transfer(uint32_t sector, char *buffer, bool write) {
  if (fd_ < 0)
    return false;
  const off_t offset = off_t(sector) * kFloppySectorBytes;
  if (write && isFile_) {
    // A disk does not grow: a write beyond the image's end fails.
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || offset + off_t(kFloppySectorBytes) > info.st_size)
      return false;
  }
  size_t done = 0;
  while (done < kFloppySectorBytes) {
    const size_t left = kFloppySectorBytes - done;
    const ssize_t n = write ? ::pwrite(fd_, buffer + done, left, offset + off_t(done))
                            : ::pread(fd_, buffer + done, left, offset + off_t(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += size_t(n);
  }
  return true;
}

} // namespace platform
