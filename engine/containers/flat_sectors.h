#pragma once
// A file view of 2352-byte sectors (a disc in a drive, a sector server):
// seeking within the view and reading any byte range of it, whole sectors
// straight into the caller's buffer and a partial first or last sector
// through a scratch sector.
#include <cstddef>
#include <cstdint>
#include <functional>

// Fills count whole sectors from lba into out; false when they cannot all
// be read (what out then holds is not used).
using FetchSectors = std::function<bool(uint64_t lba, uint32_t count, uint8_t *out)>;

// The position a seek by offsetHigh:offsetLow from whence (0 start, 1
// position, 2 end; others count as 0) gives, clamped to 0 .. size.
int64_t ClampedSeek(int64_t position, int64_t size, uint32_t offsetLow, int32_t offsetHigh, int whence);

// Reads size x count bytes (cut at the end of the view) from position, in
// runs of at most batch sectors; returns the bytes delivered. A failed fetch
// ends the read there, so the caller sees a short read, never zeros in
// place of sectors that could not be read.
size_t ReadFlatSectors(int64_t position, int64_t viewSize, void *buffer, size_t size, size_t count, uint32_t batch,
                       const FetchSectors &fetch);
