// The Xbox pass of a save: the directory trees from the root down and the
// volume header that names the root; then, once the volume's size is known,
// the minimal descriptor set at 16 and the padding to whole 32-sector units.
#include <cstring>
#include <vector>

#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/writer/save_run.h"
#include "engine/writer/xbox_volume.h"

int WriteXboxPass(SaveRun &run) {
  std::vector<uint8_t> rootEntry(SaveRun::kSectorBytes, 0xFF);
  int result = run.Image.Root->WriteXboxEntries(&run.Control, rootEntry.data());
  if (result != 0)
    return result;
  run.XboxRootSector = get_le32(rootEntry.data() + 4);
  run.XboxRootSize = get_le32(rootEntry.data() + 8);
  uint8_t header[kXboxHeaderSectors * SaveRun::kSectorBytes];
  BuildXboxHeader(run.XboxRootSector, run.XboxRootSize, header);
  return run.WriteSectors(kXboxHeaderSector, header, kXboxHeaderSectors);
}

int WriteXboxDescriptors(SaveRun &run) {
  if (const uint32_t over = run.VolumeSize % kXboxVolumeGranule; over != 0) {
    OrvekISOMemMgr &allocator = *run.Control.RunAllocator();
    const uint32_t padding = kXboxVolumeGranule - over;
    if (allocator.AllocateAt(nullptr, run.VolumeSize, padding, true) == 0) {
      std::vector<uint8_t> zeros(size_t(padding) * SaveRun::kSectorBytes, 0);
      run.WriteSectors(run.VolumeSize, zeros.data(), padding);
    }
    allocator.GetEndSector(&run.VolumeSize);
  }
  uint8_t descriptors[2 * SaveRun::kSectorBytes];
  BuildXboxPrimaryDescriptor(run.VolumeSize, descriptors);
  BuildSetTerminator(descriptors + SaveRun::kSectorBytes);
  return run.WriteSectors(SaveRun::kDescriptorStart, descriptors, 2);
}
