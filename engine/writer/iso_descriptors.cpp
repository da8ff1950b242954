// The ISO 9660 volume descriptor set of a saved image: the primary
// descriptor at 16, then the El Torito boot record, the Joliet descriptor
// and the set terminator in the sectors that follow, each filled with what
// only the finished layout knows.
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "engine/image/iso_directory_record.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/writer/psp_layout.h"
#include "engine/writer/save_run.h"

namespace {

// Volume space size, sequence number, block size, path tables and root
// record: the fields of a descriptor that the layout decides.
void FillLayoutFields(uint8_t *descriptor, uint32_t volumeSize, const PathTablePlace &tables,
                      const uint8_t *rootRecord) {
  put_both32(descriptor + kVolDescSpaceSize, volumeSize);
  put_both16(descriptor + kVolDescSequenceNumber, 1);
  put_both16(descriptor + kVolDescBlockSize, uint16_t(SaveRun::kSectorBytes));
  put_le32(descriptor + kVolDescPathTableSize, tables.Size);
  put_be32(descriptor + kVolDescPathTableSize + 4, tables.Size);
  put_le32(descriptor + kVolDescPathTableL, tables.LSector);
  put_le32(descriptor + kVolDescOptionalPathTableL, 0);
  put_be32(descriptor + kVolDescPathTableM, tables.MSector);
  put_be32(descriptor + kVolDescOptionalPathTableM, 0);
  std::memcpy(descriptor + kVolDescRootRecord, rootRecord, kDirRecordMinimum);
}

void FillTerminator(uint8_t *descriptor) {
  std::memset(descriptor, 0, SaveRun::kSectorBytes);
  descriptor[kVolDescType] = 255;
  std::memcpy(descriptor + kVolDescStandardId, "CD001", 5);
  descriptor[kVolDescVersion] = 1;
}

} // namespace

std::vector<uint8_t> BuildIsoDescriptorSet(SaveRun &run) {
  OrvekISOControl &image = run.Image;
  std::vector<uint8_t> set;
  set.reserve(4 * SaveRun::kSectorBytes); // the descriptors filled below stay where they are
  const auto append = [&set]() {
    set.resize(set.size() + SaveRun::kSectorBytes, 0);
    return set.data() + set.size() - SaveRun::kSectorBytes;
  };

  uint8_t *primary = append();
  image.BuildPrimaryDescriptor(primary);
  if (image.Psp)
    ApplyPspLayout(primary);
  else if (image.XaRecords)
    std::memcpy(primary + kVolDescXaMarker, "CD-XA001", 8); // its records carry CD-XA fields
  image.VolumeSpaceSize = run.VolumeSize;
  FillLayoutFields(primary, run.VolumeSize, run.PrimaryTables, run.PrimaryRoot);
  if (run.BootWritten)
    std::memcpy(append(), run.BootRecord, SaveRun::kSectorBytes);
  if (run.JolietWritten) {
    uint8_t *joliet = append();
    image.BuildJolietDescriptor(joliet);
    FillLayoutFields(joliet, run.VolumeSize, run.JolietTables, run.JolietRoot);
  }
  FillTerminator(append());
  run.IsoDescriptorCount = uint32_t(set.size() / SaveRun::kSectorBytes);
  return set;
}

int WriteIsoDescriptors(SaveRun &run) {
  std::vector<uint8_t> set = BuildIsoDescriptorSet(run);
  // A waiting UDF recognition sequence right behind the set goes out in the
  // same write: what lay there may still be the old tree's.
  if (!run.Deferred.empty() && run.Deferred.front().Sector == SaveRun::kDescriptorStart + run.IsoDescriptorCount) {
    set.insert(set.end(), run.Deferred.front().Bytes.begin(), run.Deferred.front().Bytes.end());
    run.Deferred.erase(run.Deferred.begin());
  }
  if (run.Image.Psp) {
    // Sectors 14 and 15: spaces, whatever the write's outcome.
    std::vector<uint8_t> spaces(kPspSpaceBytes, ' ');
    run.Control.WriteAt(spaces.data(), uint64_t(kPspSpaceSector) * SaveRun::kSectorBytes, spaces.size());
  }
  run.Image.WrittenSectors = run.VolumeSize;
  return run.WriteSectors(SaveRun::kDescriptorStart, set.data(), uint32_t(set.size() / SaveRun::kSectorBytes));
}
