#pragma once
// One run of OrvekISOControl::SaveAs: what its passes share. The passes run
// in a fixed order (ISO 9660 with Joliet and Rock Ridge, El Torito, Xbox,
// UDF, then the volume descriptors); each is a function over this record, so
// a file system's pass plugs in without touching the others.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Torvekisomemmgr.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "platform/sector_geometry.h"

class OrvekFile;

// Where one path table went.
struct PathTablePlace {
  uint32_t Size = 0;    // bytes
  uint32_t LSector = 0; // type L
  uint32_t MSector = 0; // type M
};

struct SaveRun {
  static constexpr uint32_t kDescriptorStart = 16;
  static constexpr uint32_t kSectorBytes = ::kSectorBytes;

  SaveRun(OrvekISOControl &image, SaveCallback callback, uintptr_t user);
  ~SaveRun();
  SaveRun(const SaveRun &) = delete;
  SaveRun &operator=(const SaveRun &) = delete;

  // Writes count sectors of bytes at sector. 0 or 1.
  int WriteSectors(uint32_t sector, const void *bytes, uint32_t count);
  // WriteSectors, or with DeferSwitchWrites the write kept in Deferred
  // (always 0 then).
  int WriteOrDefer(uint32_t sector, const void *bytes, uint32_t count);
  // Makes the kept writes in order and forgets them. 0 or 1.
  int WriteDeferred();
  // Places size bytes by best fit and writes them (whole sectors, the tail
  // zeroed). 0, 16 or 1; *sector gets the place.
  int PlaceAndWrite(const void *bytes, uint32_t size, uint32_t *sector);

  OrvekISOControl &Image;
  OrvekOuputControl Control;
  OrvekISOMemMgr Allocator;    // private to the run: the image's own is not touched
  OrvekFile *Output = nullptr; // owned while open
  bool Raw = false;            // the output is a raw Mode 2 BIN image (CD-XA)

  uint8_t PrimaryRoot[34] = {}; // root records for the descriptors
  uint8_t JolietRoot[34] = {};
  uint8_t BootRecord[kSectorBytes] = {}; // filled by the El Torito pass
  bool JolietWritten = false;
  bool BootWritten = false;        // the El Torito pass made a boot record
  uint32_t IsoDescriptorCount = 0; // ISO 9660 descriptors written from sector 16 (n)
  PathTablePlace PrimaryTables, JolietTables;

  // Fixed places the UDF pass may use (0 when not reserved).
  _SECTOR_EXTENT *Udf256 = nullptr;
  _SECTOR_EXTENT *Udf512 = nullptr;
  uint32_t UdfEndAnchors = 0; // first of the anchors behind the volume's end (0 before the UDF pass)
  // A new image's partition of its own (kUdfSeparatePartitionStart): the
  // sectors between the descriptor area and the anchor at 256, kept free
  // of everything else for the descriptor block, and the file set
  // descriptor with its terminator at the partition's start. Both null
  // when the volume's space starts at sector 16.
  _SECTOR_EXTENT *UdfFront = nullptr;
  _SECTOR_EXTENT *UdfFileSet = nullptr;
  // A save in place of an image whose partition lies apart: its first
  // sector (0 otherwise), kept with the file set there, which is written
  // last so that the old volume stays whole until the new one is, and the
  // place taken for the descriptor block in front of the anchor at 256.
  uint32_t UdfPartitionApart = 0;
  _SECTOR_EXTENT *UdfBlockApart = nullptr;
  // A save in place over a descriptor block of the shape a save writes: its
  // first sector (0 otherwise). The new block goes there, in one write that
  // puts the new volume in force, and every anchor keeps naming it.
  uint32_t UdfBlockInPlace = 0;
  // A save in place: the writes that go where the old ISO 9660 tree may
  // still read (the UDF recognition sequence over its descriptor area or
  // path tables, the anchors at 256 and 512 over the old place of a file
  // moved out of the way) or that put the new UDF volume in force (a
  // descriptor block in the old one's place, a file set apart) wait here,
  // in order, until the ISO 9660 descriptors have put the new tree in
  // force. A save stopped before then leaves the old tree pointing at no
  // sector written for the new one.
  struct DeferredWrite {
    uint32_t Sector = 0;
    std::vector<uint8_t> Bytes;
  };
  bool DeferSwitchWrites = false;
  std::vector<DeferredWrite> Deferred;
  uint32_t XboxRootSector = 0, XboxRootSize = 0;

  uint32_t VolumeSize = 0; // Z: sectors of the finished image
};

// The passes of a save, in the order SaveAs runs them. Each returns 0 or an
// ISO_ERROR and stops at its first failure.
// Sectors of the volume descriptor area from 16 on.
uint32_t DescriptorAreaSectors(const OrvekISOControl &image, bool jolietWritten, bool boot);
// Places the file systems' fixed areas (Xbox header area, UDF anchors).
int ReserveFixedAreas(SaveRun &run);
// The ISO 9660 tree (with Joliet and Rock Ridge): directories, file data,
// path tables.
int WriteIsoPass(SaveRun &run);
// True when the image carries a boot image (read from it or set from a file).
bool WantsBootRecord(const OrvekISOControl &image);
// Boot catalog and boot images; fills run.BootRecord.
int WriteBootPass(SaveRun &run);
// The Xbox directories and header.
int WriteXboxPass(SaveRun &run);
// The UDF volume: recognition sequence, file entries, descriptors, anchors.
int WriteUdfPass(SaveRun &run);
// The ISO 9660 volume descriptors (primary, boot record, Joliet, terminator).
int WriteIsoDescriptors(SaveRun &run);
// The same set as bytes, from sector 16 on, for run.VolumeSize and the roots
// and path tables in run (the PSP changes applied); sets the image's volume
// size and run.IsoDescriptorCount. Writes nothing: the disc layout stores the
// set in the virtual disc.
std::vector<uint8_t> BuildIsoDescriptorSet(SaveRun &run);
// Xbox and PSP images exclude some file systems; the settled options stay
// in the image object.
void SettleOptions(OrvekISOControl &image);
// The Xbox minimal descriptor set and the padding to 32 sectors.
int WriteXboxDescriptors(SaveRun &run);
