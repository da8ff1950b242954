#pragma once
// OrvekFile: the base of every CD/DVD image container. Whatever a container
// stores on disk (plain ISO, raw 2352-byte sectors, a track table, a disc in a
// drive), it presents the image as one flat stream of 2048-byte user-data
// sectors; the image object, the writers and the burn threads see only this.
#include <cstddef>
#include <cstdint>

class OrvekRAWFile;
class OrvekFile;

// Asked by a container while it opens. The only code is 1 (choose a session):
// `value` holds the proposed session number and may be changed; 0 accepts,
// anything else cancels the open.
using OpenTimeCallback = int (*)(OrvekFile *container, int code, void *data, int *value);

class OrvekFile {
public:
  OrvekFile() = default;
  OrvekFile(const OrvekFile &) = delete;
  OrvekFile &operator=(const OrvekFile &) = delete;

  // Closes the container when it is open. Containers keep this slot order.
  virtual ~OrvekFile();
  // Opens path with a stdio-style mode ("rb", "rb+", ...), closing first when
  // already open, and measures the stream length. False when it cannot open.
  virtual bool Open(const char *path, const char *mode);
  // Bytes transferred at the current position (short at the end or on error).
  virtual size_t Read(void *buffer, size_t count);
  virtual size_t Write(const void *buffer, size_t count);
  // whence 0 begin, 1 current, 2 end. 0 done, 1 for another whence, a closed
  // container or a position that would be negative.
  virtual int Seek(int64_t offset, int whence);
  // Current stream position.
  virtual uint64_t Tell();
  // Releases the file; the length becomes 0.
  virtual void Close();
  // True while a file is held.
  virtual bool IsOpen() const;
  // The 2324 user-data bytes of each of `count` Mode 2 Form 2 sectors from
  // logical sector `first` (count x 2324 bytes into out), as a Video CD's
  // MPEG files hold them. False when the container keeps no whole sectors
  // to take them from (the base keeps none), or on a short read.
  virtual bool ReadForm2Sectors(uint32_t first, uint32_t count, uint8_t *out);
  // Creates (or empties) path for writing, closing first when open. The
  // length is not set.
  virtual bool Create(const char *path);

  uint8_t ReadOnly = 0;                    // 1 for containers a save in place must not write
  OrvekRAWFile *File = nullptr;            // owned; null while closed
  uint64_t Length = 0;                     // stream length measured at Open; 0 after Close
  OpenTimeCallback OpenCallback = nullptr; // set by the image object before Open
  void *OpenCallbackData = nullptr;        // handed over with the callback
  uint8_t Cancelled = 0;                   // 1 when the callback cancelled an Open
};
