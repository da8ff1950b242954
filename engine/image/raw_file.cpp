/*
 * Implements OrvekRAWFile on top of platform::File, with null-tolerant free wrappers around it.
 * Each read and write first turns size * count into a byte count that cannot overflow. A
 * thread-local pointer tracks the innermost RawReadRetry scope: Read checks it, reads through
 * ReadAtTwice while one is active, and reports a read that stays short of the file's size to that
 * scope. Formatted output is built in a heap buffer and passed to Write.
 */
#include "engine/image/raw_file.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <strings.h>

#include "engine/image/buffer_ptr.h"

namespace {

// Formatted output goes through a buffer of this size first; CUE sheets and
// scripts write short lines, so the second, exact-size attempt is rare.
constexpr int kFormatBufferSize = 262144;

// The innermost live RawReadRetry on this thread; each constructor pushes itself and each
// destructor restores the one it replaced, so scopes must end in reverse order of creation.
thread_local RawReadRetry *activeRetry = nullptr;

// Null or any text not in the table gives nullopt, which makes Open fail; strcasecmp lets "RB"
// match "rb".
std::optional<platform::OpenMode> ModeFromText(const char *mode) {
  struct Entry {
    const char *text;
    platform::OpenMode mode;
  };
  // "a+" opens an existing file like "rb+": the engine never wants appending
  // writes, and the position starts at 0.
  static constexpr Entry kModes[] = {
      {"rb", platform::OpenMode::Read},           {"wb", platform::OpenMode::CreateTruncate},
      {"rb+", platform::OpenMode::ReadWrite},     {"a+", platform::OpenMode::ReadWrite},
      {"ww", platform::OpenMode::CreateTruncate},
  };
  if (!mode)
    return std::nullopt;
  for (const Entry &entry : kModes)
    if (strcasecmp(mode, entry.text) == 0)
      return entry.mode;
  return std::nullopt;
}

// size * count, or 0 when the product does not fit (such a request cannot be
// met anyway, and 0 bytes tells the caller so).
size_t ByteCount(size_t size, size_t count) {
  // Checked by division, so it cannot overflow itself: size SIZE_MAX / 2 + 1 with count 2 fails
  // the test and gives 0; count 0 skips the division and gives 0.
  if (count != 0 && size > SIZE_MAX / count)
    return 0;
  return size * count;
}

} // namespace

OrvekRAWFile::~OrvekRAWFile() { Close(); }

bool OrvekRAWFile::Open(const char *path, const char *mode) {
  // Closing first means a failed open leaves the object closed, with the path empty and
  // StoredSectorBytes 0.
  Close();
  const std::optional<platform::OpenMode> openMode = ModeFromText(mode);
  if (!path || !openMode || !Handle.Open(path, *openMode))
    return false;
  path_ = path;
  return true;
}

bool OrvekRAWFile::OpenForReading(platform::FolderOpener &folders, const char *path) {
  Close();
  if (!path || !folders.OpenForReading(path, Handle))
    return false;
  path_ = path;
  return true;
}

void OrvekRAWFile::Close() {
  Handle.Close();
  path_.clear();
  StoredSectorBytes = 0;
}

int OrvekRAWFile::Seek(uint32_t offsetLow, int32_t offsetHigh, int whence) {
  // offsetHigh goes through uint32_t before the shift so a negative high word is not
  // sign-extended; high -1 with low 0xFFFFFFFF becomes -1, a step back by one byte.
  const int64_t offset = int64_t((uint64_t(uint32_t(offsetHigh)) << 32) | offsetLow);
  if (!Handle.IsOpen() || !Handle.Seek(offset, whence))
    return 1;
  return 0;
}

size_t OrvekRAWFile::Read(void *buffer, size_t size, size_t count) {
  const size_t bytes = ByteCount(size, count);
  if (!buffer || bytes == 0)
    return 0;
  RawReadRetry *retry = RawReadRetry::Active();
  if (retry == nullptr)
    return Handle.Read(buffer, bytes);
  // With a scope active, the read goes to an explicit offset, then the position is set just past
  // the bytes that came back, as a plain read would leave it.
  const int64_t at = Handle.Tell();
  const size_t got = Handle.ReadAtTwice(at, buffer, bytes);
  Handle.Seek(at + int64_t(got), 0);
  // Short because the file ends there is no failure: a caller reading
  // past the end learns that from the count.
  if (got < bytes && Handle.IsOpen() && at + int64_t(got) < Handle.Size())
    retry->Note({path_, at + int64_t(got), StoredSectorBytes});
  return got;
}

size_t OrvekRAWFile::Write(const void *buffer, size_t size, size_t count) {
  const size_t bytes = ByteCount(size, count);
  if (!buffer || bytes == 0)
    return 0;
  return Handle.Write(buffer, bytes);
}

int64_t OrvekRAWFile::Tell() { return Handle.IsOpen() ? Handle.Tell() : -1; }

int OrvekRAWFile::Printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int length = VPrintf(format, args);
  va_end(args);
  return length;
}

bool OrvekRAWFile::IsOpen() const { return Handle.IsOpen(); }

// The first vsnprintf uses up args, so the copy serves the second, exact-size attempt.
int OrvekRAWFile::VPrintf(const char *format, va_list args) {
  if (!format)
    return -1;
  va_list again;
  va_copy(again, args);
  _bufferPtr<char> text(kFormatBufferSize);
  int length = std::vsnprintf(text.GetData(), size_t(text.GetSize()), format, args);
  // length excludes the terminator: 300000 characters gives length 300000, which is at least
  // 262144, so a 300001-byte buffer is made and formatted again. The INT_MAX test keeps length + 1
  // from overflowing.
  if (length >= text.GetSize() && length < INT_MAX) {
    text = _bufferPtr<char>(length + 1);
    length = std::vsnprintf(text.GetData(), size_t(text.GetSize()), format, again);
  }
  va_end(again);
  // Never more than the buffer holds, whatever the formatter claimed.
  if (length > 0)
    Write(text.GetData(), 1, size_t(length < text.GetSize() ? length : text.GetSize() - 1));
  return length;
}

// Remembers the scope that was active as outer_ and becomes the active one.
RawReadRetry::RawReadRetry() : outer_(activeRetry) { activeRetry = this; }

RawReadRetry::~RawReadRetry() { activeRetry = outer_; }

RawReadRetry *RawReadRetry::Active() { return activeRetry; }

// Saves the active scope and clears it; reads made meanwhile are neither retried nor noted, and
// the destructor restores the saved scope.
RawReadRetry::Paused::Paused() : active_(activeRetry) { activeRetry = nullptr; }

RawReadRetry::Paused::~Paused() { activeRetry = active_; }

// first_ is set only by the first failure; latest_ is overwritten by every failure and marked
// untaken, so TakeLatest hands each latest failure out once.
void RawReadRetry::Note(const RawReadFailure &failure) {
  if (!failed_)
    first_ = failure;
  failed_ = true;
  latest_ = failure;
  latestTaken_ = false;
}

// latestTaken_ starts true, so before any failure this returns false and leaves failure untouched.
bool RawReadRetry::TakeLatest(RawReadFailure &failure) {
  if (latestTaken_)
    return false;
  latestTaken_ = true;
  failure = latest_;
  return true;
}

OrvekRAWFile *OpenRawFile(const char *path, const char *mode) {
  auto *file = new OrvekRAWFile;
  if (!file->Open(path, mode)) {
    delete file;
    return nullptr;
  }
  return file;
}

void CloseRawFile(OrvekRAWFile *file) {
  if (!file)
    return;
  file->Close();
  delete file;
}

int SeekRawFile(OrvekRAWFile *file, uint32_t offsetLow, int32_t offsetHigh, int whence) {
  return file ? file->Seek(offsetLow, offsetHigh, whence) : 1;
}

int SeekRawFile(OrvekRAWFile *file, int64_t offset, int whence) {
  // Splits the offset into the words Seek joins again: 0x100000800 gives low 0x800 and high 1.
  return SeekRawFile(file, uint32_t(uint64_t(offset)), int32_t(uint64_t(offset) >> 32), whence);
}

size_t ReadRawFile(void *buffer, size_t size, size_t count, OrvekRAWFile *file) {
  return file ? file->Read(buffer, size, count) : 0;
}

size_t WriteRawFile(const void *buffer, size_t size, size_t count, OrvekRAWFile *file) {
  return file ? file->Write(buffer, size, count) : 0;
}

int64_t GetRawFilePos(OrvekRAWFile *file) { return file ? file->Tell() : -1; }

int PrintRawFile(OrvekRAWFile *file, const char *format, ...) {
  if (!file)
    return -1;
  va_list args;
  va_start(args, format);
  const int length = file->VPrintf(format, args);
  va_end(args);
  return length;
}
