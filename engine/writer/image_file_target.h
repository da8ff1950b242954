#pragma once
// The record writers' target for an image file: sectors come from the run's
// allocator, bytes go out through OrvekOuputControl::WriteAt, and when the
// run's allocator is the image's own (a save in place) the folders and files
// take over the places of their new directories and joined data.
#include "engine/writer/record_target.h"

class ImageFileTarget final : public RecordTarget {
public:
  explicit ImageFileTarget(OrvekOuputControl *control);

  int WriteChild(OrvekISONodeObject *child, uint8_t *isoSlot, uint8_t *jolietSlot) override;
  int BuildSystemUse(OrvekISONodeObject *node, uint32_t recordOffset, int withName, _bufferPtr<char> &area,
                     uint32_t &length) override;
  int Allocate(uint32_t sectors, PlacedSectors &out) override;
  void Release(const PlacedSectors &run) override;
  void ForgetOldDirectory(OrvekISONodeTree *folder) override;
  void AdoptDirectory(OrvekISONodeTree *folder, const PlacedSectors &run) override;
  int StoreDirectory(const PlacedSectors &run, const uint8_t *bytes) override;
  ParentLink LinkInto(const PlacedSectors &run, uint32_t offset) override;
  int PatchLink(const ParentLink &link, const uint8_t *record, uint32_t length) override;
  int StoreProviderData(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t size) override;
  int StoreDiskFile(OrvekISONodeFile *node, OrvekRAWFile *file, const PlacedSectors &run, uint32_t size) override;
  int StoreImageSectors(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t first, uint64_t size) override;
  int StoreNodeData(OrvekISONodeFile *node, const PlacedSectors &run, uint64_t size) override;
  bool TakesForm2Payloads() const override { return true; }
  int StoreForm2Payloads(OrvekISONodeFile *node, const PlacedSectors &run, uint32_t first, uint32_t size) override;
  int JoinKeptData(OrvekISONodeFile *node) override;
  int AllocateBehind(uint32_t sectors, PlacedSectors &out) override;
  int AllocateSeries(const std::vector<uint32_t> &counts, std::vector<PlacedSectors> &out) override;
  int MoveKeptDataBehind(OrvekISONodeFile *node, uint32_t sector) override;

private:
  // Copies a kept file's data into run and makes the node point at it.
  int MoveKeptData(OrvekISONodeFile *node, PlacedSectors &run);
  // True while the run lays the tree out in the image's own allocator.
  bool InPlace() const;
  // Copies size bytes that read(buffer, offset, count) delivers to the run,
  // chunk by chunk, with the last sector's tail zeroed. Progress is reported
  // per chunk unless quiet.
  // Copies size bytes through the run's buffer, from byte `from` of the data
  // on (the bytes before it are already in place).
  template <typename Read>
  int CopyChunks(const PlacedSectors &run, uint64_t size, Read read, bool quiet = false, uint64_t from = 0);

  OrvekOuputControl *control_;
};
