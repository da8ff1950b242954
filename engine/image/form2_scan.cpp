#include "engine/image/form2_scan.h"

#include <cstring>
#include <vector>

#include "engine/image/raw_file.h"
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

} // namespace

int DescriptorAt(const uint8_t *sector) {
  for (size_t offset = 1; offset + 5 <= kRawSectorBytes - 1; ++offset)
    if (std::memcmp(sector + offset, "CD001", 5) == 0)
      return int(offset) - 1;
  return -1;
}

bool RawSectorsHoldForm2(OrvekRAWFile *file) {
  if (file == nullptr || SeekRawFile(file, int64_t(0), 0) != 0)
    return false;
  std::vector<uint8_t> block(kScanSectors * kRawSectorBytes);
  bool volumeFound = false;
  for (;;) {
    const size_t got = ReadRawFile(block.data(), 1, block.size(), file);
    for (size_t k = 0; k + kRawSectorBytes <= got; k += kRawSectorBytes) {
      const uint8_t *sector = block.data() + k;
      if (!volumeFound) {
        if (!HoldsVolumeDescriptor(sector))
          continue;
        volumeFound = true;
        if (sector[15] != 2)
          return false;
      }
      if (std::memcmp(sector, kSectorSync, sizeof kSectorSync) == 0 && sector[15] == 2 &&
          ((sector[18] | sector[22]) & kForm2Bit) != 0)
        return true;
    }
    if (got < block.size())
      return false;
  }
}
