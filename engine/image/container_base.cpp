/*
 * The default container passes reads, writes and seeks straight to the raw file. Open measures
 * Length by seeking to the end and back. IsOpen is true exactly while File is non-null, and Close
 * restores that state.
 */
#include "engine/image/container_base.h"

#include "engine/image/raw_file.h"

OrvekFile::~OrvekFile() {
  // Close is virtual, but a derived part is gone by now: derived containers
  // close in their own destructors; this catches the plain base.
  if (IsOpen())
    OrvekFile::Close();
}

bool OrvekFile::Open(const char *path, const char *mode) {
  if (IsOpen())
    Close();
  File = OpenRawFile(path, mode);
  if (!File)
    return false;
  // This goes through the virtual Seek and Tell, so a derived Open calling the base measures in
  // its own terms.
  Seek(0, 2);
  Length = Tell();
  Seek(0, 0);
  return true;
}

size_t OrvekFile::Read(void *buffer, size_t count) { return ReadRawFile(buffer, 1, count, File); }

bool OrvekFile::ReadForm2Sectors(uint32_t, uint32_t, uint8_t *) { return false; }

size_t OrvekFile::Write(const void *buffer, size_t count) { return WriteRawFile(buffer, 1, count, File); }

int OrvekFile::Seek(int64_t offset, int whence) { return SeekRawFile(File, offset, whence); }

uint64_t OrvekFile::Tell() {
  const int64_t position = GetRawFilePos(File);
  // A negative raw position, which means an error, is reported as 0 instead of wrapping to a huge
  // unsigned value.
  return position < 0 ? 0 : uint64_t(position);
}

void OrvekFile::Close() {
  if (File)
    CloseRawFile(File);
  File = nullptr;
  Length = 0;
}

bool OrvekFile::IsOpen() const { return File != nullptr; }

bool OrvekFile::Create(const char *path) {
  if (IsOpen())
    Close();
  File = OpenRawFile(path, "wb");
  return File != nullptr;
}
