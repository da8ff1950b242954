// The file under a disk image: a thin layer over the engine's raw file that
// remembers the file's length when it was opened.
#include "Torvekdiskimage.h"

#include "engine/image/raw_file.h"

OrvekDIRawFile::~OrvekDIRawFile() { Close(); }

bool OrvekDIRawFile::Open(const char *path, const char *mode) {
  // Closing first lets one object be reopened without leaking the previous file.
  Close();
  File = OpenRawFile(path, mode);
  if (!File)
    return false;
  // The length comes from seeking to the end and reading the position, then the file goes back to
  // the start. The seek results are not checked, and a negative position counts as length 0.
  SeekRawFile(File, int64_t(0), 2);
  const int64_t end = GetRawFilePos(File);
  Length = end > 0 ? uint64_t(end) : 0;
  SeekRawFile(File, int64_t(0), 0);
  return true;
}

size_t OrvekDIRawFile::Read(void *buffer, size_t n) { return ReadRawFile(buffer, 1, n, File); }

size_t OrvekDIRawFile::Write(const void *buffer, size_t n) { return WriteRawFile(buffer, 1, n, File); }

// The 64-bit offset reaches the raw file split into its low and high halves.
int OrvekDIRawFile::Seek(uint32_t offsetLow, int32_t offsetHigh, int whence) {
  return SeekRawFile(File, offsetLow, offsetHigh, whence);
}

int64_t OrvekDIRawFile::Tell() { return GetRawFilePos(File); }

// Length is reset too, so a closed file reports 0.
void OrvekDIRawFile::Close() {
  CloseRawFile(File);
  File = nullptr;
  Length = 0;
}

bool OrvekDIRawFile::IsOpen() { return File != nullptr; }

int OrvekDIRawFile::Descriptor() const { return File ? File->Descriptor() : -1; }

bool OrvekDIRawFile::Create(const char *path) {
  // Length stays at the 0 that Close left, so a check against Length treats a created file as
  // empty.
  Close();
  File = OpenRawFile(path, "wb");
  return File != nullptr;
}
