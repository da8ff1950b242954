#pragma once
// The sector mapping of image files whose sectors are stored at a fixed
// spacing with the user data somewhere inside each one (raw 2352-byte
// sectors, 2336-byte sectors without sync, plain 2048-byte sectors): logical
// sector s >= 16 lies at (s - 16) x block size + the descriptor offset. The
// first 16 logical sectors (the system area) have no stored place: they read
// as zeros and writes to them are dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include "platform/sector_geometry.h"

class OrvekRAWFile;

struct BlockMapping {
  uint64_t DescriptorOffset = 0;     // file offset where logical sector 16 begins
  uint32_t BlockSize = kSectorBytes; // bytes from one stored sector to the next
};

// Logical bytes without a stored place.
inline constexpr uint64_t kSystemAreaBytes = 16 * kSectorBytes;

// File offset of a logical position at or past the system area.
uint64_t MappedFileOffset(const BlockMapping &mapping, uint64_t position);
// Index of the stored block that holds a logical position at or past the
// system area (the block of logical sector 16 is block 16 when the
// descriptor offset lies in the file's 17th block).
uint64_t MappedBlockIndex(const BlockMapping &mapping, uint64_t position);
// Logical size of a file of fileLength bytes: the system area plus every
// logical sector whose 2048 user bytes lie wholly in the file.
uint64_t MappedLogicalSize(const BlockMapping &mapping, uint64_t fileLength);

// The file's length now (it grows while an image is written), keeping its
// position; 0 for null.
uint64_t StoredFileLength(OrvekRAWFile *file);

// Moves the file to where position is stored (offset 0 for the system area).
// Returns the file's seek result (0 done).
int SeekMapped(OrvekRAWFile *file, const BlockMapping &mapping, uint64_t position);
// A container's Seek: position becomes 0, position or the logical size
// (from the file's length measured now) for whence 0, 1, 2, plus offset,
// without clamping. 1, with nothing changed, for another whence, a closed
// file or a negative result; otherwise the file's seek result.
int SeekMappedStream(OrvekRAWFile *file, const BlockMapping &mapping, uint64_t &position, int64_t offset, int whence);

// Reads count bytes from `position` in pieces that never cross a logical
// sector's end, zeros for the system area; a short piece ends the transfer.
// position advances by the bytes delivered, which are returned.
size_t ReadMapped(OrvekRAWFile *file, const BlockMapping &mapping, uint64_t &position, void *buffer, size_t count);

// Asked before bytes go into a stored block (by its index): true lets them
// in, false ends the write short. A container uses it to keep what it must
// not overwrite, and to note what it wrote.
using BlockWriteCheck = std::function<bool(uint64_t blockIndex)>;

// Writes like ReadMapped reads; bytes aimed at the system area are dropped
// but counted.
size_t WriteMapped(OrvekRAWFile *file, const BlockMapping &mapping, uint64_t &position, const void *buffer,
                   size_t count, const BlockWriteCheck &admit);
