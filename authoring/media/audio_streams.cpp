/*
 * Read-only byte streams: binfile gives defaults that read nothing, sbinfile reads a disk file by
 * offset, and abinfile shows a window of another stream as a stream of its own. In both subclasses
 * peek does the reading without moving the position, and read advances the position by what peek
 * gave. Every shortfall goes through NoteShortRead, which keeps only the first failure until close
 * clears it. An abinfile reports its own failure, else the failure of the stream under it.
 */
#include "audio_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

std::string StreamReadErrorText(int error) {
  if (error == kStreamCutShort)
    return "the file is shorter than when it was added";
  return std::string("the file cannot be read (") + std::strerror(error) + ")";
}

binfile::~binfile() = default;
int binfile::close() { return 0; }
int64_t binfile::read(void *, int64_t) { return 0; }
// Works for a subclass that overrides only read: it keeps the position, reads, then seeks back.
int64_t binfile::peek(void *buffer, int64_t len) {
  const int64_t at = position_;
  const int64_t got = read(buffer, len);
  seek(at);
  return got;
}
int64_t binfile::write(const void *, int64_t) { return 0; }
int64_t binfile::seek(int64_t pos) {
  // The length comes from control, and a negative length counts as 0, so the position stays
  // between 0 and the length.
  position_ = std::clamp<int64_t>(pos, 0, std::max<int64_t>(control(kStreamLengthControl), 0));
  return position_;
}
int64_t binfile::control(int) { return 0; }

void binfile::NoteShortRead(int64_t got, int64_t expected, int error) {
  // The first failure is kept. A shortfall that left errno at 0 is recorded as kStreamCutShort.
  if (got < expected && readError_ == 0)
    readError_ = error != 0 ? error : kStreamCutShort;
}

sbinfile::~sbinfile() { close(); }

int sbinfile::open(const std::string &path, int mode) {
  close();
  if (mode != kStreamReadOnly || !file_.Open(path, platform::OpenMode::Read))
    return 1;
  // A negative size, which the file layer can return, is treated as an empty file, so reads and
  // seeks stay at 0.
  length_ = std::max<int64_t>(file_.Size(), 0);
  return 0;
}

int sbinfile::close() {
  file_.Close();
  length_ = 0;
  position_ = 0;
  readError_ = 0;
  return 0;
}

int64_t sbinfile::read(void *buffer, int64_t len) {
  const int64_t got = peek(buffer, len);
  position_ += got;
  return got;
}

int64_t sbinfile::peek(void *buffer, int64_t len) {
  if (!file_.IsOpen() || len <= 0)
    return 0;
  // Up to the length the file had when opened, the bytes are there: a read
  // that gives fewer failed (a bad disk, a share that dropped, a file cut
  // since).
  errno = 0;
  const int64_t got = int64_t(file_.ReadAt(position_, buffer, size_t(len)));
  // Only bytes before length_ are expected. With length_ 1000, position 900 and len 200 the
  // expected count is 100, and a read at or past length_ expects 0, so it is never a failure.
  // errno is cleared first so that an older errno is not blamed.
  NoteShortRead(got, std::clamp<int64_t>(length_ - position_, 0, len), errno);
  return got;
}

int64_t sbinfile::seek(int64_t pos) {
  position_ = std::clamp<int64_t>(pos, 0, length_);
  return position_;
}

int64_t sbinfile::control(int code) { return code == kStreamLengthControl ? length_ : 0; }

abinfile::~abinfile() { close(); }

int abinfile::open(binfile *under, int64_t first, int64_t count) {
  close();
  if (!under || first < 0 || count < 0)
    return 1;
  const int64_t total = under->control(kStreamLengthControl);
  under_ = under;
  first_ = std::min(first, total);
  // With total 1000, first 900 and count 500 the window is 100 bytes. A first past the end becomes
  // total, with count 0.
  count_ = std::min(count, total - first_);
  return 0;
}

int abinfile::close() {
  under_ = nullptr;
  first_ = count_ = position_ = 0;
  readError_ = 0;
  return 0;
}

// The window's own failure comes first, then the failure of the stream under it.
int abinfile::ReadError() const { return readError_ != 0 ? readError_ : under_ ? under_->ReadError() : 0; }

int64_t abinfile::read(void *buffer, int64_t len) {
  const int64_t got = peek(buffer, len);
  position_ += got;
  return got;
}

int64_t abinfile::peek(void *buffer, int64_t len) {
  if (!under_ || len <= 0)
    return 0;
  // The read is cut at the window's end.
  const int64_t want = std::min(len, count_ - position_);
  if (want <= 0)
    return 0;
  // The window lies inside the stream under it (open cuts it there).
  if (under_->seek(first_ + position_) != first_ + position_) {
    NoteShortRead(0, want, 0);
    return 0;
  }
  const int64_t got = std::max<int64_t>(under_->read(buffer, want), 0);
  // The stream under keeps its first failure, so the errno of that failure is passed on.
  NoteShortRead(got, want, under_->ReadError());
  return got;
}

int64_t abinfile::seek(int64_t pos) {
  position_ = std::clamp<int64_t>(pos, 0, count_);
  return position_;
}

int64_t abinfile::control(int code) { return code == kStreamLengthControl ? count_ : 0; }
