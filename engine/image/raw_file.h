#pragma once
// OrvekRAWFile: the engine's stdio-like file with 64-bit offsets. Image
// containers, writers, extraction and the virtual disc image's temporary file
// all go through it, mostly by way of the free functions below.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"

class OrvekRAWFile {
public:
  OrvekRAWFile() = default;
  OrvekRAWFile(const OrvekRAWFile &) = delete;
  OrvekRAWFile &operator=(const OrvekRAWFile &) = delete;

  // Closes the file when one is open.
  virtual ~OrvekRAWFile();
  // Modes, compared without regard to case: "rb" read an existing file;
  // "wb" and "ww" create or empty, then read and write; "rb+" and "a+" read
  // and write an existing file from offset 0 (nothing appends by itself).
  // Any other mode fails. A file already open here is closed first.
  // Returns true when the file is open.
  virtual bool Open(const char *path, const char *mode);
  // Opens path for reading ("rb"), looked up against its folder as folders
  // holds it (for many files of one folder opened one after another).
  bool OpenForReading(platform::FolderOpener &folders, const char *path);
  virtual void Close();
  // whence 0 from the start, 1 from the current position, 2 from the end;
  // the offset is offsetHigh:offsetLow. Returns 0 when done, 1 for an
  // unknown whence, a closed file or a position that would be negative
  // (the position is then unchanged).
  virtual int Seek(uint32_t offsetLow, int32_t offsetHigh, int whence);
  // Transfer size * count bytes; return the BYTES transferred (short at the
  // end of the file or on an error, 0 when closed). Callers compare with the
  // byte count they asked for, never with the element count.
  virtual size_t Read(void *buffer, size_t size, size_t count);
  virtual size_t Write(const void *buffer, size_t size, size_t count);
  // Current position; -1 when no file is open.
  virtual int64_t Tell();
  // printf-style output; see VPrintf.
  virtual int Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
  virtual bool IsOpen() const;
  // The open file's descriptor (-1 when closed), for copies inside the kernel.
  int Descriptor() const { return Handle.Descriptor(); }
  // The open file's device and inode (invalid when closed): whether a path
  // names this very file, whatever link or spelling reached it.
  platform::FileIdentity Identity() const { return platform::IdentityOf(Handle); }
  // The open file's size now in bytes; -1 when closed or unreadable.
  int64_t Size() const { return Handle.Size(); }
  // Its size when Open opened it; -1 when unknown (see platform::File).
  int64_t SizeAtOpen() const { return Handle.SizeAtOpen(); }
  // Formats with the printf rules (into a 256 KB text buffer, a larger one
  // when the text needs it, so nothing is cut) and writes the text without
  // its terminator. Returns the formatter's character count, negative when
  // formatting failed (then nothing is written).
  virtual int VPrintf(const char *format, va_list args) __attribute__((format(printf, 2, 0)));

  // Bytes of each sector the file stores (2048 for a plain image, 2352 for
  // raw sectors), so a failed read can be named by its sector; 0 for a file
  // that is no run of sectors (a sheet, a track table) or of sectors of
  // several sizes. Set by whoever opened the file; 0 again after Close.
  uint32_t StoredSectorBytes = 0;

protected:
  platform::File Handle; // closed while no file is open

private:
  std::string path_; // as it was opened; empty while closed
};

// A read that failed twice: the file, the offset of its first byte not
// read, and the file's StoredSectorBytes then.
struct RawReadFailure {
  std::string Path;
  int64_t Offset = 0;
  uint32_t SectorBytes = 0;
};

// While one lives, every read of an OrvekRAWFile on its thread that comes
// back short of bytes the file holds is tried once more (a flaky USB stick
// or network share fails a read now and then), and the first read that
// fails again is kept: the open of an image reads its files through many
// layers, each of which takes a failed read for "no image here" or "not
// this layout", and only here is it known that a read failed, in which
// file and where. Scopes nest; the inner one keeps its own failure.
class RawReadRetry {
public:
  RawReadRetry();
  ~RawReadRetry();
  RawReadRetry(const RawReadRetry &) = delete;
  RawReadRetry &operator=(const RawReadRetry &) = delete;

  // Whether a read failed twice, and the first that did.
  bool Failed() const { return failed_; }
  const RawReadFailure &First() const { return first_; }
  // The read that failed twice last, handed out once: for a caller that
  // names what such a read cost (an entry it could not load) at once.
  bool TakeLatest(RawReadFailure &failure);

  // The scope active on this thread, or null.
  static RawReadRetry *Active();
  // While one lives, no scope is active on its thread: for what the open
  // hands to its caller (a choice the user makes, and whatever the user
  // does meanwhile).
  class Paused {
  public:
    Paused();
    ~Paused();
    Paused(const Paused &) = delete;
    Paused &operator=(const Paused &) = delete;

  private:
    RawReadRetry *active_;
  };
  // For OrvekRAWFile: a read that failed twice.
  void Note(const RawReadFailure &failure);

private:
  RawReadRetry *outer_;
  bool failed_ = false;
  bool latestTaken_ = true;
  RawReadFailure first_, latest_;
};

// A new OrvekRAWFile opened with mode, or null (nothing left behind) when
// it cannot be opened.
OrvekRAWFile *OpenRawFile(const char *path, const char *mode);
// Closes and deletes the file; nothing for null.
void CloseRawFile(OrvekRAWFile *file);
// An OrvekRAWFile owned: closed and deleted with its owner.
struct RawFileCloser {
  void operator()(OrvekRAWFile *file) const { CloseRawFile(file); }
};
using OwnedRawFile = std::unique_ptr<OrvekRAWFile, RawFileCloser>;
// As OrvekRAWFile::Seek; 1 for null.
int SeekRawFile(OrvekRAWFile *file, uint32_t offsetLow, int32_t offsetHigh, int whence);
// The same with the offset as one 64-bit value.
int SeekRawFile(OrvekRAWFile *file, int64_t offset, int whence);
// As OrvekRAWFile::Read/Write: bytes transferred; 0 for null.
size_t ReadRawFile(void *buffer, size_t size, size_t count, OrvekRAWFile *file);
size_t WriteRawFile(const void *buffer, size_t size, size_t count, OrvekRAWFile *file);
// As OrvekRAWFile::Tell; -1 for null.
int64_t GetRawFilePos(OrvekRAWFile *file);
// As OrvekRAWFile::Printf; -1 for null.
int PrintRawFile(OrvekRAWFile *file, const char *format, ...) __attribute__((format(printf, 2, 3)));
