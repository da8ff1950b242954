#include "engine/image/volume_scan.h"

#include <array>
#include <cstring>

#include "engine/image/iso_error.h"
#include "engine/image/iso_volume_descriptor.h"
#include "platform/sector_geometry.h"

namespace {

bool Signature(const uint8_t *sector, const char *text) {
  return std::memcmp(sector + 1, text, std::strlen(text)) == 0;
}

} // namespace

bool IsXboxHeader(const uint8_t *sector) {
  const size_t n = sizeof kXboxMediaMark - 1;
  return std::memcmp(sector, kXboxMediaMark, n) == 0 && std::memcmp(sector + kSectorBytes - n, kXboxMediaMark, n) == 0;
}

int ScanVolumeDescriptors(const SectorReader &read, uint64_t sectorCount, VolumeDescriptorScan &scan) {
  scan = VolumeDescriptorScan();
  std::array<uint8_t, kSectorBytes> sector{};
  uint64_t i = 16;
  for (uint32_t seen = 0; i < sectorCount && seen < kMaxVolumeDescriptors; ++seen) {
    if (read(uint32_t(i), 1, sector.data()) != 0)
      return ISO_ERR_READ;
    if (!Signature(sector.data(), "CD001"))
      break;
    uint8_t type = sector[0];
    if (type == 255) {
      scan.TerminatorSector = uint32_t(i++);
      break;
    }
    if (type == 1)
      scan.PrimarySector = uint32_t(i);
    else if (type == 2)
      scan.SupplementarySector = uint32_t(i);
    else if (type == 0)
      scan.BootRecordSector = uint32_t(i);
    ++i;
  }

  if (i >= sectorCount || read(uint32_t(i), 1, sector.data()) != 0 || !Signature(sector.data(), "BEA01"))
    return 0;
  scan.Bea01Sector = uint32_t(i);
  for (uint32_t seen = 0; ++i < sectorCount && seen < kMaxVolumeDescriptors; ++seen) {
    if (read(uint32_t(i), 1, sector.data()) != 0)
      break;
    if (std::memcmp(sector.data() + 1, "NSR0", 4) == 0) {
      scan.NsrVersion = sector[5] & 0x0F;
      scan.NsrVersionKnown = true;
      scan.NsrSector = uint32_t(i);
    } else if (Signature(sector.data(), "BOOT2")) {
      scan.Boot2Sector = uint32_t(i);
    } else if (Signature(sector.data(), "TEA01")) {
      scan.Tea01Sector = uint32_t(i);
      break;
    }
  }
  scan.Udf = scan.NsrSector != 0;
  if (!scan.Udf)
    scan.Bea01Sector = scan.Boot2Sector = scan.Tea01Sector = 0;
  return 0;
}

bool IsPspApplication(const uint8_t *primary) {
  return std::memcmp(primary + kVolDescApplicationId, "PSP GAME", 8) == 0;
}

int JolietLevel(const uint8_t *supplementary) {
  const uint8_t *e = supplementary + kVolDescEscapes;
  if (e[0] != '%' || e[1] != '/')
    return 0;
  return e[2] == '@' ? 1 : e[2] == 'C' ? 2 : e[2] == 'E' ? 3 : 0;
}
