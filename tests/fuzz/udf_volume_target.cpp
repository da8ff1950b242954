#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "engine/image/udf_volume.h"
#include "fuzz/memory_file.h"
#include "fuzz/tree_walk.h"
#include "support/memory_sectors.h"

int FuzzUdfVolume(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> sectors = ExpandSectors(data, size);
  // Sectors 0 to 15 read as zeros: the system area in front of the input.
  constexpr uint32_t kFront = 16;
  const SectorReader inner = testsupport::MemorySectors(sectors);
  const SectorReader read = [&inner](uint32_t first, uint32_t count, uint8_t *out) -> int {
    const uint32_t zeros = first < kFront ? std::min(count, kFront - first) : 0;
    std::memset(out, 0, size_t(zeros) * 2048);
    return count == zeros ? 0 : inner(first + zeros - kFront, count - zeros, out + size_t(zeros) * 2048);
  };
  UdfVolume volume;
  UdfVolumeInfo info;
  if (volume.ReadVolume(read, kFront + sectors.size() / 2048, info) != 0)
    return 0;
  // The root directory's entry read through the volume's block readers at
  // offsets the tree walk does not use.
  uint32_t block = get_le32(info.RootIcb + 4);
  uint16_t partition = get_le16(info.RootIcb + 8);
  std::vector<uint8_t> entry(volume.UdfBlockSize);
  if (volume.ReadUdfBlocks(read, entry.data(), block, partition, 1) == 0) {
    std::vector<uint8_t> contents(8192);
    volume.ReadUdfFileData(read, contents.data(), contents.size(), entry.data(), entry.size(), partition, 3000, 5000,
                           nullptr);
  }
  // Then the whole tree: file identifiers, allocation descriptors and every
  // file's data, as opening and extracting the image would.
  OpenAndWalkSectors(sectors);
  OpenAndSaveInPlace(sectors);
  return 0;
}
