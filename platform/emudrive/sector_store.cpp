#include "platform/emudrive/sector_store.h"

#include <cstring>

#include <sys/stat.h>

#include "platform/directory.h"
#include "platform/emudrive/medium_files.h"
#include "platform/zero_bytes.h"

namespace platform::emu {

bool SectorStore::Open(const std::string &folder, uint32_t sector_size, bool writable, std::string *why) {
  sector_size_ = sector_size;
  file_.Close();
  unreadable_ = false;
  std::string path = JoinPath(folder, kSectorFile);
  if (writable)
    return OpenMediumFile(path, true, true, file_, why);
  // Missing: nothing was ever written, and every sector reads as zeros.
  // There but not to be opened (a link, a folder, a refused open): the
  // sectors it holds cannot be given, as on a disc the drive cannot read.
  struct stat st;
  unreadable_ = !OpenMediumFile(path, false, false, file_) && ::lstat(path.c_str(), &st) == 0;
  return true;
}

bool SectorStore::Read(uint32_t lba, uint32_t count, uint8_t *out) const {
  size_t bytes = size_t(count) * sector_size_;
  if (!file_.IsOpen()) {
    std::memset(out, 0, bytes);
    return !unreadable_;
  }
  const int64_t at = int64_t(lba) * sector_size_;
  size_t got = file_.ReadAt(at, out, bytes);
  std::memset(out + got, 0, bytes - got);
  if (got == bytes)
    return true;
  // A short read is either the end of the sparse file, past which nothing
  // was ever written, or a read that failed inside it; only the file's size
  // tells them apart. A size that cannot be had leaves the read failed.
  const int64_t end = file_.Size();
  return end >= 0 && at + int64_t(got) >= end;
}

bool SectorStore::Write(uint32_t lba, uint32_t count, const uint8_t *data) {
  size_t bytes = size_t(count) * sector_size_;
  if (!file_.IsOpen())
    return false;
  // Zeros past the end of the file are what those sectors read as anyway:
  // the file is only made longer, so that a disc burned from an image of
  // holes stays as sparse as the image and its file as long as if written.
  const int64_t at = int64_t(lba) * sector_size_;
  if (AllZeroBytes(data, bytes)) {
    const int64_t end = file_.Size();
    if (end >= 0 && at >= end)
      return file_.Truncate(at + int64_t(bytes));
  }
  return file_.WriteAt(at, data, bytes) == bytes;
}

bool SectorStore::Clear() {
  if (!file_.IsOpen())
    return false;
  // An empty file has nothing to forget. Truncating it anyway is not free:
  // the file system then takes the file for one being replaced and pushes
  // everything written after it out to the disk when it is closed, which
  // held up the end of a burn onto a freshly formatted disc by a second
  // per few GiB.
  return file_.Size() == 0 || file_.Truncate(0);
}

} // namespace platform::emu
