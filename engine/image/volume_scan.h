#pragma once
// What an image's first sectors say about its file systems: the Xbox header
// at sector 32, the ISO 9660 volume descriptor set from sector 16, the UDF
// volume recognition sequence behind it, and the marks of the PSP layout and
// of Joliet. Pure readers over a SectorReader; the image object decides.
#include <cstdint>

#include "engine/image/sector_reader.h"

// Sector 32 of an Xbox image starts and ends with this text.
inline constexpr char kXboxMediaMark[] = "MICROSOFT*XBOX*MEDIA";

// A volume descriptor set or recognition sequence longer than this is not
// read further (real ones hold a handful of descriptors).
inline constexpr uint32_t kMaxVolumeDescriptors = 1024;

struct VolumeDescriptorScan {
  uint32_t PrimarySector = 0;       // 0: none
  uint32_t SupplementarySector = 0; // the last one found
  uint32_t BootRecordSector = 0;
  uint32_t TerminatorSector = 0;
  uint32_t Bea01Sector = 0; // the recognition sequence; all 0 unless an NSR was found
  uint32_t NsrSector = 0;
  uint32_t Boot2Sector = 0;
  uint32_t Tea01Sector = 0;
  uint32_t NsrVersion = 0; // the digit of the NSR descriptor
  bool NsrVersionKnown = false;
  bool Udf = false; // a recognition sequence with an NSR descriptor
};

// True when the 2048-byte sector carries the Xbox media mark at both ends.
bool IsXboxHeader(const uint8_t *sector);

// Scans from sector 16 of an image of `sectorCount` sectors: the volume
// descriptor set (a later descriptor of a type replaces an earlier one),
// then the recognition sequence from where the set ended. 0, or
// ISO_ERR_READ when a descriptor of the set cannot be read.
int ScanVolumeDescriptors(const SectorReader &read, uint64_t sectorCount, VolumeDescriptorScan &scan);

// True when a primary descriptor's application identifier starts "PSP GAME".
bool IsPspApplication(const uint8_t *primary);

// 1, 2 or 3 when a supplementary descriptor's escape sequences (bytes 88-90)
// are those of Joliet level 1, 2 or 3; 0 otherwise.
int JolietLevel(const uint8_t *supplementary);
