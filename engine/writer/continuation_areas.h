#pragma once
// Splitting a system-use area that does not fit its directory record: the
// record keeps the entries up to its limit and a "CE" entry, the rest goes
// into continuation areas. The areas of all records of a run are packed one
// after another into shared continuation blocks (sectors), each block
// keeping room for a closing "CE" of its own.
#include <cstdint>
#include <vector>

#include "engine/writer/record_fit.h"
#include "engine/writer/system_use_entries.h"
#include "platform/sector_geometry.h"

// Where the continuation blocks of a run come from and how bytes reach them:
// an image file, or the virtual disc image of a burn.
class ContinuationSink {
public:
  virtual ~ContinuationSink() = default;
  // The run's current block (0 while it has none) and the bytes used in it.
  virtual uint32_t &BlockSector() = 0;
  virtual uint32_t &BlockFill() = 0;
  // Takes a new block, zeroed, and makes it the run's current one with
  // nothing used. 0 or an error (16 when no sector is free).
  virtual int NewBlock() = 0;
  // Puts length bytes at offset in the block at sector. 0 or 1.
  virtual int WriteInBlock(uint32_t sector, uint32_t offset, const uint8_t *bytes, uint32_t length) = 0;
};

// Room kept free in every block for the "CE" that may lead on from it.
inline constexpr uint32_t kContinuationAreaLimit = kSectorBytes - kContinuationEntryBytes;

// Lays the entries out: those that fit behind recordOffset up to
// recordLimit, then (when any remain) a "CE", into `record`; the rest into
// continuation areas through the sink. Returns 0, or the sink's error (the
// record part is then incomplete and must not be used); 1 when the record
// has no room even for the "CE".
int SplitIntoContinuationAreas(const SystemUseEntries &entries, ContinuationSink &sink, uint32_t recordOffset,
                               uint32_t recordLimit, std::vector<uint8_t> &record);
