#pragma once
// The data file a CUE sheet names, opened for its sectors. A BIN is its
// sectors from its first byte on; a WAV file (a sheet's "FILE ... WAVE")
// holds them in its data chunk, whose first byte is the sheet's 00:00:00,
// so its header and any other chunk are never taken for sound. Every road
// that reads a sheet's sectors (the sheet's image, the burns, the checks
// before them) opens the data file here.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/image/raw_file.h"

// A read-only OrvekRAWFile that shows count bytes of a file from byte first
// on as a file of its own: position 0 is the file's byte first. Its end
// lies length bytes on (at least count); the bytes past count read as zeros,
// as the silence that fills a WAV file's last sector does.
class OrvekRAWWindowFile : public OrvekRAWFile {
public:
  OrvekRAWWindowFile(int64_t first, int64_t count, int64_t length)
      : first_(first), count_(count), length_(std::max(count, length)) {}
  int Seek(uint32_t offsetLow, int32_t offsetHigh, int whence) override;
  size_t Read(void *buffer, size_t size, size_t count) override;
  size_t Write(const void *buffer, size_t size, size_t count) override;
  int64_t Tell() override;

private:
  int64_t first_;
  int64_t count_;
  int64_t length_;
};

// Opens the sheet's data file at path "rb" for its sectors (a WAV file's as
// its data chunk, see wave_chunks.h's FindWaveSound, a last partial sector
// filled with silence), or null with why saying why, naming the file.
OrvekRAWFile *OpenSheetDataFile(const std::string &path, std::string &why);
