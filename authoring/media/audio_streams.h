#pragma once
// The byte streams under the audio tracks: a stream base, a plain file stream
// and a window onto part of another stream. The WAV window and the MP3
// decoder of the audio tracks are built from these (wave_file.h, mp3_file.h).
// One stream is used by one thread at a time; none takes a lock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

// Code of binfile::control that answers the stream's length in bytes (for a
// decoder: the decoded PCM length).
inline constexpr int kStreamLengthControl = 4;
// Open mode of sbinfile::open: read only.
inline constexpr int kStreamReadOnly = 2;
// ReadError of a file that ended before the length it had when opened.
inline constexpr int kStreamCutShort = -1;

// The user's words for a ReadError: "the file cannot be read (<why>)", or
// for kStreamCutShort that it is shorter than when it was added.
std::string StreamReadErrorText(int error);

class binfile {
public:
  binfile() = default;
  binfile(const binfile &) = delete;
  binfile &operator=(const binfile &) = delete;
  virtual ~binfile();

  // Lets go of whatever the stream reads from; 0.
  virtual int close();
  // Up to len bytes from the position, which advances; the bytes read
  // (fewer at the end, 0 when closed or on an error).
  virtual int64_t read(void *buffer, int64_t len);
  // As read, but the position stays.
  virtual int64_t peek(void *buffer, int64_t len);
  // These streams are read-only: 0.
  virtual int64_t write(const void *buffer, int64_t len);
  // Moves to byte pos, clamped to 0 .. length; the new position.
  virtual int64_t seek(int64_t pos);
  // kStreamLengthControl: the length in bytes; other codes: 0.
  virtual int64_t control(int code);

  int64_t tell() const { return position_; }

  // Why a read gave less than the stream holds: the errno of the first read
  // of the file that failed, or kStreamCutShort; 0 while every read gave
  // what the stream holds. A stream that failed stays failed until closed:
  // what it gave after that is not the source's sound.
  virtual int ReadError() const { return readError_; }

protected:
  // Notes a read that gave got of the expected bytes, with errno as the
  // read left it.
  void NoteShortRead(int64_t got, int64_t expected, int error);

  int64_t position_ = 0; // next byte read
  int readError_ = 0;
};

// A file on disk read as a stream.
class sbinfile : public binfile {
public:
  ~sbinfile() override;
  // Opens path read-only (the only mode these streams know is
  // kStreamReadOnly); 0 done, 1 the file cannot be opened or is a folder.
  int open(const std::string &path, int mode);
  int close() override;
  int64_t read(void *buffer, int64_t len) override;
  int64_t peek(void *buffer, int64_t len) override;
  int64_t seek(int64_t pos) override;
  int64_t control(int code) override;

private:
  platform::File file_;
  int64_t length_ = 0;
};

// A window of count bytes from `first` on of another stream (not owned),
// read as a stream of its own whose byte 0 is the other's byte `first`.
class abinfile : public binfile {
public:
  ~abinfile() override;
  // The count is cut at the other stream's end. 0 done; 1 without a stream
  // or with a negative first byte or count.
  int open(binfile *under, int64_t first, int64_t count);
  int close() override;
  int64_t read(void *buffer, int64_t len) override;
  int64_t peek(void *buffer, int64_t len) override;
  int64_t seek(int64_t pos) override;
  int64_t control(int code) override;
  // Its own, or the failure of the stream under it.
  int ReadError() const override;

private:
  binfile *under_ = nullptr;
  int64_t first_ = 0;
  int64_t count_ = 0;
};
