#pragma once
// Reading the El Torito boot record of an opened image: the boot record
// descriptor at sector 17, the validation and default entries of its boot
// catalog, and the section entries behind them. Everything is looked for in
// the one catalog sector; nothing outside it is read as catalog.
#include <cstdint>
#include <vector>

#include "engine/image/sector_reader.h"

class OrvekISOControl;

// One boot image named by a section entry.
struct BootSectionEntry {
  uint32_t Sector = 0; // load RBA
  uint32_t Size = 0;   // bytes
  uint32_t Offset = 0; // byte offset of the load RBA field in the catalog sector
};

// What the catalog says.
struct BootCatalogInfo {
  uint32_t CatalogSector = 0;
  uint32_t DefaultSector = 0; // load RBA of the default (initial) entry
  uint32_t DefaultSize = 0;   // bytes
  std::vector<BootSectionEntry> Sections;
};

// Bytes of a boot image by the media type of its entry (low four bits):
// no emulation counts 512-byte sectors (2048 bytes when the count is 0),
// 1 to 3 are the three floppy sizes. False for any other type.
bool BootImageBytes(uint8_t mediaType, uint16_t sectorCount, uint32_t &bytes);

// Reads the boot record descriptor at sector 17 and its catalog. Returns 0,
// ISO_ERR_BAD_BOOT_CATALOG when the record is not El Torito or the catalog is
// unusable (bad validation header, default entry or media type), or the
// read's code.
int ReadBootCatalogFrom(const SectorReader &read, BootCatalogInfo &info);
