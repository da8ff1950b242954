#pragma once
// A record target that keeps what the node writers store in memory, places
// file data by counting sectors up, and fails on request, so that the UDF
// and Xbox writers can be tested without an image file.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/writer/Torvekoutputcontrol.h"
#include "engine/writer/record_target.h"

namespace testsupport {

class MemoryTarget : public RecordTarget {
public:
  explicit MemoryTarget(OrvekOuputControl &control);

  int WriteChild(OrvekISONodeObject *child, uint8_t *isoSlot, uint8_t *jolietSlot) override;
  int BuildSystemUse(OrvekISONodeObject *, uint32_t, int, _bufferPtr<char> &, uint32_t &length) override;
  int Allocate(uint32_t sectors, PlacedSectors &out) override;
  void Release(const PlacedSectors &run) override;
  int StoreDirectory(const PlacedSectors &run, const uint8_t *bytes) override;
  ParentLink LinkInto(const PlacedSectors &run, uint32_t offset) override;
  int PatchLink(const ParentLink &link, const uint8_t *record, uint32_t length) override;
  int StoreProviderData(OrvekISONodeFile *, const PlacedSectors &, uint32_t) override { return 0; }
  int StoreDiskFile(OrvekISONodeFile *, OrvekRAWFile *, const PlacedSectors &, uint32_t) override { return 0; }
  int StoreImageSectors(OrvekISONodeFile *, const PlacedSectors &, uint32_t, uint64_t) override { return 0; }
  int StoreNodeData(OrvekISONodeFile *, const PlacedSectors &, uint64_t) override { return 0; }
  int JoinKeptData(OrvekISONodeFile *) override { return 0; }

  // The bytes of count sectors from sector (zeros where nothing was stored).
  std::vector<uint8_t> Read(uint32_t sector, uint32_t count) const;

  uint32_t NextSector = 100;                     // where the next allocation starts
  std::function<bool(uint32_t start)> FailStore; // a store at this run's start fails
  int Releases = 0;

private:
  std::map<uint32_t, std::vector<uint8_t>> sectors_;
};

} // namespace testsupport
