#pragma once
// Where the bytes of one extent of the virtual disc image come from. A burn
// needs no image file: each extent names its origin, and the bytes are made
// when the drive asks for them. The alternatives are kept in the order of
// their kind numbers (0 zeros, 1 disk file, 2 memory, 3 generator, 4 block in
// the temporary file), so ExtentSource::index() is the kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

struct _CD_SECTOR_EXTENT;
struct _SECTOR_EXTENT;

// Produces count bytes of extent at byte offset (inside the extent) into
// destination. 0 when every byte was delivered; anything else is a failure
// that ends the burn's read.
using ExtentDataCallback = int (*)(_CD_SECTOR_EXTENT *extent, void *context, void *destination, uint64_t offset,
                                   size_t count);

// Kind 0: the extent reads as zeros.
struct ZeroSource {};

// Kind 1: a disk file's first Size bytes, then zeros to the extent's end.
// Size is what the directory records promise; a file that holds fewer bytes
// when it is read (it shrank or vanished) is a read error, not zeros.
struct FileSource {
  std::string Path;
  uint64_t Size = 0;
};

// Kind 2: a buffer of the caller's (it must outlive the reading), then zeros.
// Not const: PatchExtent writes into it.
struct MemorySource {
  uint8_t *Data = nullptr;
  uint32_t Length = 0;
};

// Kind 3: a callback that makes the bytes; Context is handed to it unchanged.
struct GeneratorSource {
  ExtentDataCallback Callback = nullptr;
  void *Context = nullptr;
};

// Kind 4 as stored: a block of the temporary file (a u32 byte count at
// Offset, the bytes behind it), then zeros.
struct TempBlockSource {
  uint64_t Offset = 0;
  uint32_t Size = 0;
};

// Kind 4 as asked for: bytes to copy into the temporary file now, so the
// caller may free them at once.
struct CopiedBlock {
  const void *Data = nullptr;
  uint32_t Size = 0;
};

using ExtentSource = std::variant<ZeroSource, FileSource, MemorySource, GeneratorSource, TempBlockSource>;
using SourceRequest = std::variant<ZeroSource, FileSource, MemorySource, GeneratorSource, CopiedBlock>;

// One run of sectors of the virtual disc that is in use. The record lives
// from its allocation until its last reference is released; Start and
// Length never change in between.
struct _CD_SECTOR_EXTENT {
  uint32_t Start = 0;  // first sector, absolute on the disc
  uint32_t Length = 0; // sectors
  ExtentSource Source; // what the sectors hold
  // The allocator's record of these sectors (its reference count is the
  // extent's); read only.
  const _SECTOR_EXTENT *Run = nullptr;
};

// Sectors of an existing volume that a burn continuing that volume rewrites
// in place (absolute sectors), with their new content: SectorCount x 2048
// bytes kept by the virtual disc. A null Buffer is skipped.
struct _CD_FIXED_BLOCK {
  uint32_t FirstSector = 0;
  uint32_t SectorCount = 0;
  uint8_t *Buffer = nullptr;
};
