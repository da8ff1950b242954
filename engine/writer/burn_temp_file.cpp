/*
 * Stores blocks in one temporary file, each as a little-endian 32-bit length followed by its
 * bytes, appended at end_ and found again by the offset Append returns. The file is made on the
 * first Append and deleted by Discard or the destructor. Read and Patch address bytes relative to
 * a block's payload, skipping its length word, and Read fills anything past the stored length with
 * zeros.
 */
#include "engine/writer/burn_temp_file.h"

#include <cstring>

#include "platform/byte_order.h"
#include "platform/file.h"
#include "engine/image/raw_file.h"

namespace {

constexpr uint64_t kSizeWordBytes = 4;

bool ReadAt(OrvekRAWFile &file, uint64_t at, void *destination, size_t count) {
  // Origin 0 seeks from the file start, and the call succeeds only when the whole count comes
  // through.
  return SeekRawFile(&file, int64_t(at), 0) == 0 && ReadRawFile(destination, 1, count, &file) == count;
}

bool WriteAt(OrvekRAWFile &file, uint64_t at, const void *data, size_t count) {
  return SeekRawFile(&file, int64_t(at), 0) == 0 && WriteRawFile(data, 1, count, &file) == count;
}

} // namespace

BurnTempFile::BurnTempFile(std::string folder) : folder_(std::move(folder)) {}

BurnTempFile::~BurnTempFile() { Discard(); }

std::string BurnTempFile::Path() const {
  if (!folder_.empty() && folder_.back() == '/')
    return folder_ + kFileName;
  return folder_ + "/" + kFileName;
}

int BurnTempFile::Append(const void *data, uint32_t size, uint64_t &offset) {
  if (!data || size == 0)
    return 1;
  if (!file_) {
    // Without a folder the file would land in whatever the current folder is.
    if (folder_.empty())
      return 1;
    // A file left by an earlier run is replaced, not appended to.
    const std::string path = Path();
    platform::RemoveFile(path);
    auto file = std::make_unique<OrvekRAWFile>();
    if (!file->Open(path.c_str(), "ww"))
      return 1;
    file_ = std::move(file);
    end_ = 0;
  }
  uint8_t sizeWord[kSizeWordBytes];
  put_le32(sizeWord, size);
  if (!WriteAt(*file_, end_, sizeWord, sizeof sizeWord) || !WriteAt(*file_, end_ + kSizeWordBytes, data, size))
    return 1; // the next block goes to the same place and overwrites the remains
  offset = end_;
  // Each block takes 4 + size bytes, so a 100-byte block at offset 0 puts the next block at offset
  // 104; a failed write leaves end_ unchanged.
  end_ += kSizeWordBytes + size;
  return 0;
}

bool BurnTempFile::Read(uint64_t offset, uint32_t size, uint64_t at, void *destination, size_t count) {
  if (!file_)
    return false;
  auto *out = static_cast<uint8_t *>(destination);
  size_t inside = 0;
  if (at < size) {
    // Example: size 100, at 90, count 32 reads 10 bytes and zero-fills the other 22; at 100 or
    // beyond nothing is read from the file.
    inside = size - at < count ? size_t(size - at) : count;
    if (!ReadAt(*file_, offset + kSizeWordBytes + at, out, inside))
      return false;
  }
  std::memset(out + inside, 0, count - inside);
  return true;
}

bool BurnTempFile::Patch(uint64_t offset, uint64_t at, const void *data, size_t count) {
  return file_ && WriteAt(*file_, offset + kSizeWordBytes + at, data, count);
}

void BurnTempFile::Discard() {
  if (!file_)
    return;
  file_.reset();
  platform::RemoveFile(Path());
  end_ = 0;
}
