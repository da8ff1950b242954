#include "engine/image/descriptor_scan.h"

#include <cstring>
#include <vector>

#include "engine/image/block_mapping.h"
#include "engine/image/raw_file.h"

namespace {

// Large windows keep the scan of a big raw file to few reads; the stream
// is the same whatever the window.
constexpr size_t kWindow = 1 << 16;

} // namespace

DescriptorProbe ProbeVolumeDescriptor(const uint8_t *p) {
  // Nearly every position fails on its first letter; a raw image of some
  // gigabytes is scanned byte by byte when it holds no descriptor.
  if (p[1] != 'C' && p[1] != 'B' && p[1] != 'T' && p[1] != 'N')
    return DescriptorProbe::None;
  const char *id = reinterpret_cast<const char *>(p + 1);
  const bool cd001 = std::memcmp(id, "CD001", 5) == 0;
  const bool candidate = cd001 || std::memcmp(id, "BEA01", 5) == 0 || std::memcmp(id, "BOOT2", 5) == 0 ||
                         std::memcmp(id, "TEA01", 5) == 0 || std::memcmp(id, "NSR0", 4) == 0;
  if (!candidate)
    return DescriptorProbe::None;
  if (p[6] != 1)
    return DescriptorProbe::OtherVersion;
  if (p[0] == 1 || (p[0] == 0 && !cd001))
    return DescriptorProbe::Opens;
  return DescriptorProbe::Other;
}

bool FindDescriptorPositions(OrvekRAWFile *file, uint64_t limit,
                             const std::function<bool(uint64_t offset, DescriptorProbe probe)> &visit) {
  if (!file || SeekRawFile(file, int64_t(0), 0) != 0)
    return false;
  const uint64_t length = StoredFileLength(file);
  std::vector<uint8_t> buffer(kWindow);
  size_t have = 0;   // valid bytes in buffer
  uint64_t base = 0; // file offset of buffer[0]
  for (;;) {
    size_t room = buffer.size() - have;
    if (limit != 0) {
      const uint64_t readEnd = base + have;
      if (readEnd >= limit)
        room = 0;
      else if (limit - readEnd < room)
        room = size_t(limit - readEnd);
    }
    const size_t got = room ? ReadRawFile(buffer.data() + have, 1, room, file) : 0;
    const bool failed = got < room && base + have + got < length;
    have += got;
    const bool last = got == 0 || failed;
    // Only positions whose 7 probe bytes are all in the buffer are tested;
    // the untested tail moves to the front, so nothing straddling two
    // windows is missed.
    const size_t positions = have >= kDescriptorProbeBytes ? have - kDescriptorProbeBytes + 1 : 0;
    for (size_t i = 0; i < positions; ++i) {
      const DescriptorProbe probe = ProbeVolumeDescriptor(buffer.data() + i);
      if (probe == DescriptorProbe::None || probe == DescriptorProbe::OtherVersion)
        continue;
      if (!visit(base + i, probe))
        return true;
    }
    if (last)
      return !failed;
    std::memmove(buffer.data(), buffer.data() + positions, have - positions);
    base += positions;
    have -= positions;
  }
}
