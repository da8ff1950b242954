#pragma once
// The sector data of an emulated medium: "<folder>/sectors.bin", a sparse file
// holding sector n at n × sector size (2352 raw bytes for CD media, 2048 for
// DVD). Sectors never written read as zeros; a sector the file holds but
// cannot give (an I/O error) is an unreadable sector, as on a damaged disc.
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/sector_geometry.h"

namespace platform::emu {

constexpr const char *kSectorFile = "sectors.bin";

class SectorStore {
public:
  // Opens the folder's sector file for reading (and writing when writable;
  // then the file is created when missing). A missing file is fine for
  // reading: every sector reads as zeros; one that is there but cannot be
  // opened for reading fails every read. A refused writable open says why
  // (when given).
  bool Open(const std::string &folder, uint32_t sector_size, bool writable, std::string *why = nullptr);
  uint32_t SectorSize() const { return sector_size_; }
  // Reads count sectors from lba into out (count × sector size bytes).
  // Sectors past the end of the file read as zeros. False when the file
  // failed to give sectors it holds (out then holds zeros from there on).
  bool Read(uint32_t lba, uint32_t count, uint8_t *out) const;
  // Writes count sectors at lba. False when not opened for writing.
  bool Write(uint32_t lba, uint32_t count, const uint8_t *data);
  // Forgets every sector (a blanked or newly formatted medium).
  bool Clear();

private:
  File file_;
  bool unreadable_ = false;
  uint32_t sector_size_ = kSectorBytes;
};

} // namespace platform::emu
