/*
 * Builds the fixed sectors of an Xbox image into caller buffers: the two-sector volume header that
 * records the root directory's sector and byte size, and an ISO 9660 primary descriptor and set
 * terminator that share one common header. Each builder zeroes its whole buffer first, so every
 * field not set here stays 0.
 */
#include "engine/writer/xbox_volume.h"

#include <cstring>
#include <initializer_list>

#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

constexpr char kMagic[] = "MICROSOFT*XBOX*MEDIA";
// The magic without its terminating NUL; the header starts with it and also ends its first sector
// with it.
constexpr uint32_t kMagicBytes = sizeof kMagic - 1;

void DescriptorHeader(uint8_t *descriptor, uint8_t type) {
  std::memset(descriptor, 0, kSectorBytes);
  descriptor[0] = type;
  std::memcpy(descriptor + 1, "CD001", 5);
  descriptor[6] = 1;
}

} // namespace

void BuildXboxHeader(uint32_t rootSector, uint32_t rootSize, uint8_t *header) {
  std::memset(header, 0, kXboxHeaderSectors * kSectorBytes);
  std::memcpy(header, kMagic, kMagicBytes);
  put_le32(header + 20, rootSector);
  put_le32(header + 24, rootSize);
  std::memcpy(header + kSectorBytes - kMagicBytes, kMagic, kMagicBytes);
  std::memcpy(header + kSectorBytes, "QWIX001", 7);
}

void BuildXboxPrimaryDescriptor(uint32_t volumeSectors, uint8_t *descriptor) {
  DescriptorHeader(descriptor, 1);
  put_both32(descriptor + 80, volumeSectors);
  put_both16(descriptor + 120, 1);
  put_both16(descriptor + 124, 1);
  put_both16(descriptor + 128, uint16_t(kSectorBytes));
  std::memset(descriptor + 190, ' ', 813 - 190);
  // Creation, modification, expiration and effective dates: unset.
  for (const uint32_t at : {813u, 830u, 847u, 864u})
    std::memset(descriptor + at, '0', 16);
  descriptor[881] = 1;
}

void BuildSetTerminator(uint8_t *descriptor) { DescriptorHeader(descriptor, 255); }
