#pragma once
// One run of OrvekISOControl::WriteDiscLayout: what its passes share. The
// facts the descriptors are made from (roots, path tables, boot record,
// volume size) are kept in a SaveRun, so the descriptor set is built by the
// same code as a saved file's; the places and sources go to the disc.
#include <cstdint>

#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/writer/extent_source.h"
#include "engine/writer/save_run.h"

class OrvekCDMemMgr;

struct DiscRun {
  DiscRun(OrvekISOControl &image, OrvekCDMemMgr &disc, SaveCallback callback, uintptr_t user);
  DiscRun(const DiscRun &) = delete;
  DiscRun &operator=(const DiscRun &) = delete;

  // Copies size bytes into the disc's temporary file as extent's source.
  // 0, or 1 when the extent is missing or the block cannot be stored.
  int AttachBlock(_CD_SECTOR_EXTENT *extent, const void *bytes, uint32_t size);
  // Places size bytes by best fit and attaches them. 0, 16 or 1; *sector
  // gets the place.
  int PlaceBlock(const void *bytes, uint32_t size, uint32_t *sector);

  SaveRun Facts;               // what the descriptors say; its own control and allocator stay unused
  OrvekCDOuputControl Control; // the run context handed to the node writers
  OrvekCDMemMgr &Disc;
  uint32_t F; // the disc's first sector

  uint32_t DescriptorArea = 0;              // sectors from F + 16 that the descriptors and recognition sequence take
  _CD_SECTOR_EXTENT *Descriptors = nullptr; // F + 16: the ISO 9660 (or Xbox) descriptor set
  _CD_SECTOR_EXTENT *Recognition = nullptr; // the UDF volume recognition sequence
  _CD_SECTOR_EXTENT *PspSpaces = nullptr;   // F + 14, F + 15
  _CD_SECTOR_EXTENT *XboxHeader = nullptr;  // F + 32, F + 33
  _CD_SECTOR_EXTENT *UdfAnchors[2] = {};    // F + 256, F + 512 (null when taken)
  // A blank disc's UDF partition of its own, as a saved image has it
  // (SaveRun::UdfFront and UdfFileSet); null where the partition's space
  // starts at sector 16 (later sessions and continued volumes).
  _CD_SECTOR_EXTENT *UdfFront = nullptr;
  _CD_SECTOR_EXTENT *UdfFileSet = nullptr;
  // Continue-volume mode: the fixed rows' buffers (null when there is none).
  uint8_t *PspRow = nullptr;
  uint8_t *XboxHeaderRow = nullptr;
  uint8_t *UdfAnchorRows[2] = {};
};

// The passes of the Xbox and UDF volumes on the disc, and the Xbox
// descriptors with the padding to whole 32-sector units. 0 or an ISO_ERROR.
int WriteXboxPassToDisc(DiscRun &run);
int WriteUdfPassToDisc(DiscRun &run);
int WriteXboxDescriptorsToDisc(DiscRun &run);
