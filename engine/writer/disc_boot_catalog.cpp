// The El Torito records of a disc layout: the catalog as a block of the
// virtual disc's temporary file, the boot images as sources that read the
// opened image or the boot file when the burn gets there. Places are taken
// in the order the file writer takes them, so a layout from sector 0 puts
// them where a saved image file has them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/image/boot_records.h"
#include "platform/byte_order.h"
#include "engine/writer/disc_generators.h"
#include "platform/file.h"
#include "platform/sector_geometry.h"

namespace {

// The catalog and default image of a boot file.
int PlaceBootFile(OrvekISOControl &image, OrvekCDMemMgr &disc, std::vector<uint8_t> &catalog,
                  _CD_SECTOR_EXTENT **catalogExtent) {
  const std::string path = image.BootFilePath.GetData();
  platform::File file;
  if (!file.Open(path, platform::OpenMode::Read))
    return ISO_ERR_NOT_IMAGE;
  const int64_t length = file.Size();
  if (length < 0)
    return ISO_ERR_READ;
  if (length > int64_t(UINT32_MAX))
    return ISO_ERR_BAD_BOOT_IMAGE;
  // An empty boot file still gets a sector of its own.
  const uint32_t sectors = std::max<uint32_t>(1, SectorsFor(uint64_t(length)));
  _CD_SECTOR_EXTENT *bootImage = nullptr;
  int result = disc.Allocate(catalogExtent, nullptr, 1);
  if (result == 0)
    result = disc.Allocate(&bootImage, nullptr, sectors);
  if (result != 0)
    return result;
  OrvekISOControl::FillValidationEntry(catalog.data());
  OrvekISOControl::FillDefaultEntry(catalog.data() + kBootEntryBytes, image.BootMediaType, bootImage->Start,
                                    image.BootLoadSegment, image.BootSectorCount, image.BootSystemType);
  // A loader with a boot information table learns its place when it is
  // read; any other boot file is burnt as it is.
  uint8_t first[kSectorBytes] = {};
  const size_t got = file.ReadAt(0, first, sizeof first);
  if (FloppyMediaType(uint64_t(length)) == 0 && got >= 24 && HasBootInfoTable(first))
    return AttachBootFile(disc, bootImage, BootFileContext{path, uint64_t(length)});
  return disc.SetSource(bootImage, FileSource{path, uint64_t(length)});
}

// The catalog and boot images carried over from the opened image.
int PlaceImageBoot(OrvekISOControl &image, OrvekCDMemMgr &disc, std::vector<uint8_t> &catalog,
                   _CD_SECTOR_EXTENT **catalogExtent) {
  if (const int read = image.ReadSectors(image.BootCatalogSector, 1, catalog.data()))
    return read;
  image.BootImageSize = std::max<uint32_t>(1, SectorsFor(image.BootImageSize)) * kSectorBytes;
  const uint32_t sectors = image.BootImageSize / kSectorBytes;
  _CD_SECTOR_EXTENT *bootImage = nullptr;
  int result = disc.Allocate(catalogExtent, nullptr, 1);
  if (result == 0)
    result = disc.Allocate(&bootImage, nullptr, sectors);
  if (result != 0)
    return result;
  std::memset(catalog.data(), 0, kBootEntryBytes);
  OrvekISOControl::FillValidationEntry(catalog.data());
  put_le32(catalog.data() + kBootEntryBytes + kBootEntryLoadRba, bootImage->Start);
  result = AttachImageSectors(
      disc, bootImage, ImageSectorContext{&image, image.BootImageSector, sectors, uint64_t(sectors) * kSectorBytes, 1});
  for (int i = 0; result == 0 && i < image.BootEntrySectors.GetCount(); ++i) {
    const uint32_t entrySectors = std::max<uint32_t>(1, SectorsFor(image.BootEntrySizes[i]));
    _CD_SECTOR_EXTENT *entry = nullptr;
    if ((result = disc.Allocate(&entry, nullptr, entrySectors)) != 0)
      break;
    // The offsets come from the catalog as read, within its one sector.
    if (image.BootEntryOffsets[i] + 4 <= kSectorBytes)
      put_le32(catalog.data() + image.BootEntryOffsets[i], entry->Start);
    result = AttachImageSectors(
        disc, entry,
        ImageSectorContext{&image, image.BootEntrySectors[i], entrySectors, uint64_t(entrySectors) * kSectorBytes, 0});
  }
  return result;
}

} // namespace

int OrvekISOControl::WriteBootCatalogToDisc(OrvekCDOuputControl *control, uint8_t *bootRecord) {
  const bool bootFile = HasBootFile(*this);
  // A disc with earlier sessions keeps its boot record as it is.
  if (!bootFile && control && control->WriteAll == 0)
    return ReadSectors(BootRecordSector, 1, bootRecord);
  std::memset(bootRecord, 0, kSectorBytes);
  if (!control || !control->Disc)
    return ISO_ERR_FAILED;
  OrvekCDMemMgr &disc = *control->Disc;
  std::vector<uint8_t> catalog(kSectorBytes, 0);
  _CD_SECTOR_EXTENT *catalogExtent = nullptr;
  int result = bootFile ? PlaceBootFile(*this, disc, catalog, &catalogExtent)
                        : PlaceImageBoot(*this, disc, catalog, &catalogExtent);
  if (result == 0)
    result = disc.SetSource(catalogExtent, CopiedBlock{catalog.data(), kSectorBytes});
  if (result != 0)
    return result;
  BuildBootRecordDescriptor(bootRecord, catalogExtent->Start);
  return 0;
}
