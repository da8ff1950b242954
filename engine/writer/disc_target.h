#pragma once
// The record writers' target for a burn: sectors come from the virtual disc
// image, and nothing is written: a directory becomes a block of the disc's
// temporary file (its ".." records patched there later), file data an
// extent whose source reads the disk file, the opened image or the data
// provider when the drive asks for the bytes.
#include "engine/writer/record_target.h"

class OrvekCDMemMgr;

class DiscTarget final : public RecordTarget {
public:
  explicit DiscTarget(OrvekCDOuputControl *control);

  int WriteChild(OrvekISONodeObject *child, uint8_t *isoSlot, uint8_t *jolietSlot) override;
  int BuildSystemUse(OrvekISONodeObject *node, uint32_t recordOffset, int withName, _bufferPtr<char> &area,
                     uint32_t &length) override;
  int Allocate(uint32_t sectors, PlacedSectors &out) override;
  void Release(const PlacedSectors &run) override;
  int StoreDirectory(const PlacedSectors &run, const uint8_t *bytes) override;
  ParentLink LinkInto(const PlacedSectors &run, uint32_t offset) override;
  int PatchLink(const ParentLink &link, const uint8_t *record, uint32_t length) override;
  int StoreProviderData(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t size) override;
  int StoreDiskFile(OrvekISONodeFile *node, OrvekRAWFile *file, const PlacedSectors &run, uint32_t size) override;
  int StoreImageSectors(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t first, uint64_t size) override;
  // A Form 2 file goes onto the disc as its payloads, as a save writes it.
  bool TakesForm2Payloads() const override { return true; }
  int StoreForm2Payloads(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t first, uint32_t size) override;
  int StoreNodeData(OrvekISONodeFile *node, const PlacedSectors &run, uint64_t size) override;
  int JoinKeptData(OrvekISONodeFile *node) override;

private:
  // Reports the sectors of size bytes as written (the burn reads them later).
  int Placed(int result, uint64_t size);

  OrvekCDOuputControl *control_;
  OrvekCDMemMgr *disc_;
};
