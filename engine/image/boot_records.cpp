/*
 * Builds and inspects the El Torito bytes a save writes. The boot record descriptor is made from
 * scratch around a catalog sector, and a loader's boot information table is recognised and
 * repointed at the loader's new sector.
 */
#include "engine/image/boot_records.h"

#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/iso_volume_descriptor.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

// Where a boot information table says the primary volume descriptor lies.
constexpr uint32_t kPrimaryDescriptorSector = 16;

} // namespace

void BuildBootRecordDescriptor(uint8_t *descriptor, uint32_t catalogSector) {
  static const char kSystem[] = "EL TORITO SPECIFICATION";
  std::memset(descriptor, 0, kSectorBytes);
  descriptor[kVolDescType] = 0;
  std::memcpy(descriptor + kVolDescStandardId, "CD001", 5);
  descriptor[kVolDescVersion] = 1;
  std::memcpy(descriptor + kBootRecordSystemId, kSystem, sizeof kSystem - 1);
  put_le32(descriptor + kBootRecordCatalogSector, catalogSector);
}

bool HasBootInfoTable(const uint8_t *firstSector) {
  static const uint8_t kMark[4] = {0xFA, 0xEA, 0x40, 0x7C};
  if (std::memcmp(firstSector, kMark, sizeof kMark) == 0)
    return true;
  // Without the known jump, the table counts only when it names sector 16 and a nonzero length.
  return get_le32(firstSector + kBootInfoPrimaryDescriptor) == kPrimaryDescriptorSector &&
         get_le32(firstSector + kBootInfoFileLength) != 0;
}

bool PatchBootInfoTable(uint8_t *firstSector, uint32_t imageSector, uint32_t imageSectors) {
  if (!HasBootInfoTable(firstSector))
    return false;
  const uint64_t length = get_le32(firstSector + kBootInfoFileLength);
  // The patch applies only when the table describes this image: a length of 4096 bytes needs
  // imageSectors of 2.
  if ((length + kSectorBytes - 1) / kSectorBytes != imageSectors)
    return false;
  put_le32(firstSector + kBootInfoFileLocation, imageSector);
  return true;
}

// An empty path counts as no boot file.
bool HasBootFile(const OrvekISOControl &image) { return image.BootFilePath.GetData() && image.BootFilePath[0] != 0; }
