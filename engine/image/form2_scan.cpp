#include "engine/image/form2_scan.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "engine/image/raw_file.h"
#include "engine/image/scan_watch.h"
#include "platform/sector_encoding.h"
#include "platform/sector_geometry.h"

namespace {

// Stored sectors read at a time while raw sectors are looked through.
constexpr size_t kScanSectors = 64;
// The subheader's submode bit of a Form 2 sector (in both of its copies).
constexpr uint8_t kForm2Bit = 0x20;

// Whether the volume is taken from this stored sector: its primary
// descriptor.
bool HoldsVolumeDescriptor(const uint8_t *sector) {
  const int descriptor = DescriptorAt(sector);
  return descriptor >= 0 && sector[descriptor] == 1;
}

// Reads bytes at offset of file, a second time when the first read comes
// back short.
bool ReadTwice(OrvekRAWFile *file, uint64_t offset, uint8_t *buffer, size_t bytes) {
  for (int attempt = 0; attempt < 2; ++attempt)
    if (SeekRawFile(file, int64_t(offset), 0) == 0 && ReadRawFile(buffer, 1, bytes, file) == bytes)
      return true;
  return false;
}

// The stored sector from which the next one holding data lies, at or after
// sector: a plain file's holes read as zeros and are passed over. A file
// whose reads are mapped (a track-table image's server) is read as it is.
uint64_t NextStoredData(OrvekRAWFile *file, uint64_t sector) {
  if (typeid(*file) != typeid(OrvekRAWFile) || file->Descriptor() < 0)
    return sector;
  return std::max<uint64_t>(
      sector, uint64_t(platform::NextDataAt(file->Descriptor(), int64_t(sector * kRawSectorBytes))) / kRawSectorBytes);
}

} // namespace

int DescriptorAt(const uint8_t *sector) {
  for (size_t offset = 1; offset + 5 <= kRawSectorBytes - 1; ++offset)
    if (std::memcmp(sector + offset, "CD001", 5) == 0)
      return int(offset) - 1;
  return -1;
}

bool RawSectorsHoldForm2(OrvekRAWFile *file, bool *holds, uint64_t *failedSector, ScanWatch *watch) {
  *holds = false;
  *failedSector = 0;
  if (file == nullptr || SeekRawFile(file, int64_t(0), 2) != 0)
    return file == nullptr;
  const int64_t length = GetRawFilePos(file);
  if (length < 0)
    return false;
  const uint64_t sectors = uint64_t(length) / kRawSectorBytes;
  std::vector<uint8_t> block(kScanSectors * kRawSectorBytes);
  bool volumeFound = false;
  for (uint64_t at = 0; at < sectors;) {
    // Before the volume is found, a hole holds no descriptor either.
    at = NextStoredData(file, at);
    if (at >= sectors)
      break;
    if (watch && !watch->Going(at, sectors))
      return false;
    const size_t count = size_t(std::min<uint64_t>(kScanSectors, sectors - at));
    if (!ReadTwice(file, at * kRawSectorBytes, block.data(), count * kRawSectorBytes)) {
      *failedSector = at;
      return false;
    }
    for (size_t k = 0; k < count; ++k) {
      const uint8_t *sector = block.data() + k * kRawSectorBytes;
      if (!volumeFound) {
        if (!HoldsVolumeDescriptor(sector))
          continue;
        volumeFound = true;
        if (sector[15] != 2)
          return true;
      }
      if (std::memcmp(sector, kSectorSync, sizeof kSectorSync) == 0 && sector[15] == 2 &&
          ((sector[18] | sector[22]) & kForm2Bit) != 0) {
        *holds = true;
        return true;
      }
    }
    at += count;
  }
  return true;
}
