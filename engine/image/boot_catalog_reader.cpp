/*
 * Reads the El Torito boot setup of an opened image in two stages. ReadBootCatalogFrom fetches
 * sectors through a SectorReader and fills a BootCatalogInfo from the boot record at sector 17 and
 * its one catalog sector. ReadBootCatalog then places the catalog and every boot image with the
 * image's allocator and records their sectors, sizes and catalog offsets on the image, which a
 * later save uses to move and patch them.
 */
#include "engine/image/boot_catalog_reader.h"

#include <array>
#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/boot_records.h"
#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "platform/text.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kLargestFloppy = kEmulatedFloppyBytes[3];

bool IsBootIndicator(uint8_t b) { return b == 0x88 || b == 0x00; }

} // namespace

bool BootImageBytes(uint8_t mediaType, uint16_t sectorCount, uint32_t &bytes) {
  switch (mediaType & 0x0F) {
  // No emulation counts 512-byte sectors, so a count of 4 gives 2048 bytes and a count of 0 also
  // gives one 2048-byte sector.
  case 0: bytes = sectorCount == 0 ? kSectorBytes : uint32_t(sectorCount) * 512; return true;
  case 1:
  case 2:
  // The three floppy types take their size from the table, whatever the sector count says.
  case 3: bytes = kEmulatedFloppyBytes[mediaType & 0x0F]; return true;
  default: return false;
  }
}

int ReadBootCatalogFrom(const SectorReader &read, BootCatalogInfo &info) {
  // Reset first, so an error return leaves info holding only the fields read before the failure.
  info = BootCatalogInfo();
  std::array<uint8_t, kSectorBytes> record{}, catalog{}, first{};
  if (int code = read(17, 1, record.data()))
    return code;
  // The system identifier is compared up to its terminating zero, so a
  // padded or zero-filled field both match.
  std::string id(reinterpret_cast<const char *>(record.data() + kBootRecordSystemId), 32);
  id = id.substr(0, id.find('\0'));
  if (!platform::AsciiEqualNoCase(id, "EL TORITO SPECIFICATION"))
    return ISO_ERR_BAD_BOOT_CATALOG;
  info.CatalogSector = get_le32(record.data() + kBootRecordCatalogSector);
  if (int code = read(info.CatalogSector, 1, catalog.data()))
    return code;
  if (catalog[kValidationHeaderId] != 1)
    return ISO_ERR_BAD_BOOT_CATALOG;

  const uint8_t *initial = catalog.data() + kBootEntryBytes;
  if (!IsBootIndicator(initial[kBootEntryIndicator]) ||
      !BootImageBytes(initial[kBootEntryMediaType], get_le16(initial + kBootEntrySectorCount), info.DefaultSize))
    return ISO_ERR_BAD_BOOT_CATALOG;
  info.DefaultSector = get_le32(initial + kBootEntryLoadRba);
  // A no-emulation default image whose first sector carries a boot information table is sized from
  // that table instead: a length of 5000 rounds up to 6144 bytes, capped at the largest floppy
  // size. If that read fails, the size from the entry stands.
  if ((initial[kBootEntryMediaType] & 0x0F) == 0 && read(info.DefaultSector, 1, first.data()) == 0 &&
      HasBootInfoTable(first.data())) {
    uint64_t length = get_le32(first.data() + kBootInfoFileLength);
    length = (length + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    info.DefaultSize = uint32_t(length > kLargestFloppy ? kLargestFloppy : length);
  }

  // Section headers and entries, within this one sector.
  uint32_t at = 2 * kBootEntryBytes;
  // The scan starts at byte 64, past the validation and default entries, and needs room for a
  // header plus at least one more entry.
  while (at + kBootEntryBytes < kSectorBytes) {
    uint8_t header = catalog[at];
    if (header != 0x90 && header != 0x91)
      break;
    uint32_t entries = get_le16(catalog.data() + at + kSectionHeaderEntryCount);
    at += kBootEntryBytes;
    bool bad = false;
    // The header's entry count is trusted only as far as the sector's end.
    for (uint32_t e = 0; e < entries && at + kBootEntryBytes <= kSectorBytes && !bad; ++e) {
      const uint8_t *entry = catalog.data() + at;
      BootSectionEntry section;
      if (!IsBootIndicator(entry[kBootEntryIndicator]) ||
          !BootImageBytes(entry[kBootEntryMediaType], get_le16(entry + kBootEntrySectorCount), section.Size)) {
        bad = true;
        break;
      }
      section.Sector = get_le32(entry + kBootEntryLoadRba);
      // The field's byte position is kept so that a save can write a new load RBA into the copied
      // catalog.
      section.Offset = at + kBootEntryLoadRba;
      info.Sections.push_back(section);
      at += kBootEntryBytes;
      // Extension entries (0x44) follow while their "more" bit (0x20) says so.
      if (at + kBootEntryBytes <= kSectorBytes && catalog[at] == 0x44) {
        // An entry whose "more" bit promises another extension that is not there marks the section
        // bad.
        for (bool more = true; more;) {
          if (at + kBootEntryBytes > kSectorBytes || catalog[at] != 0x44) {
            bad = true;
            break;
          }
          more = catalog[at + 1] & 0x20;
          at += kBootEntryBytes;
        }
      }
    }
    // A bad entry or the final header (0x91) ends the scan, but the sections already gathered are
    // kept and the result is still 0.
    if (bad || header == 0x91)
      break;
  }
  return 0;
}

int OrvekISOControl::ReadBootCatalog() {
  OrvekISOControl &image = *this;
  if (!image.IsOpen())
    return ISO_ERR_NOT_OPENED;
  if (image.BootRecordSector == 0)
    return ISO_ERR_NO_BOOT;
  if (image.BootRecordSector != 17)
    return ISO_ERR_BOOT_RECORD_MISPLACED;
  BootCatalogInfo info;
  if (int code = ReadBootCatalogFrom(image.MakeSectorReader(), info))
    return code;

  _SECTOR_EXTENT *catalog = nullptr, *initial = nullptr;
  // The catalog and the default image must both be placed. If the image cannot be, the catalog's
  // extent is released so that nothing is left half-recorded.
  if (image.Allocator.AllocateAt(&catalog, info.CatalogSector, 1, false) != 0)
    return ISO_ERR_BAD_BOOT_CATALOG;
  if (image.Allocator.AllocateAtBytes(&initial, info.DefaultSector, info.DefaultSize) != 0) {
    image.Allocator.Release(catalog);
    return ISO_ERR_BAD_BOOT_CATALOG;
  }
  image.BootCatalogExtent = catalog;
  image.BootCatalogSector = info.CatalogSector;
  image.AddUsedSectors(1);
  image.BootImageExtent = initial;
  image.BootImageSector = info.DefaultSector;
  image.BootImageSize = info.DefaultSize;
  image.AddUsedBytes(info.DefaultSize);
  for (const BootSectionEntry &section : info.Sections) {
    _SECTOR_EXTENT *extent = nullptr;
    // An entry whose image cannot be placed is left out; the others stay.
    if (image.Allocator.AllocateAtBytes(&extent, section.Sector, section.Size) != 0)
      continue;
    image.AddUsedBytes(section.Size);
    image.BootEntryExtents.Add(extent);
    image.BootEntrySectors.Add(section.Sector);
    image.BootEntrySizes.Add(section.Size);
    image.BootEntryOffsets.Add(section.Offset);
  }
  return 0;
}
