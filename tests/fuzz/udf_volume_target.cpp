#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <vector>

#include "engine/image/byte_order.h"
#include "engine/image/udf_volume.h"
#include "support/memory_sectors.h"

int FuzzUdfVolume(const uint8_t *data, size_t size) {
  std::vector<uint8_t> image(16 * 2048, 0);
  image.insert(image.end(), data, data + size);
  SectorReader read = testsupport::MemorySectors(image);
  UdfVolume volume;
  UdfVolumeInfo info;
  if (volume.ReadVolume(read, image.size() / 2048, info) != 0)
    return 0;
  // The root directory's entry and the first bytes of its data.
  uint32_t block = get_le32(info.RootIcb + 4);
  uint16_t partition = get_le16(info.RootIcb + 8);
  std::vector<uint8_t> entry(volume.UdfBlockSize);
  if (volume.ReadUdfBlocks(read, entry.data(), block, partition, 1) != 0)
    return 0;
  std::vector<uint8_t> contents(65536);
  uint32_t first = 0;
  volume.ReadUdfFileData(read, contents.data(), contents.size(), entry.data(), entry.size(), partition, 0,
                         uint32_t(contents.size()), &first);
  volume.ReadUdfFileData(read, contents.data(), contents.size(), entry.data(), entry.size(), partition, 3000, 5000,
                         nullptr);
  return 0;
}
