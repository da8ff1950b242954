#include "engine/image/block_mapping.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/image/raw_file.h"
#include "platform/sector_geometry.h"

namespace {

// One step of a transfer: up to the end of the current logical sector.
size_t PieceAt(uint64_t position, size_t left) {
  return size_t(std::min<uint64_t>(left, kSectorBytes - position % kSectorBytes));
}

} // namespace

uint64_t MappedFileOffset(const BlockMapping &mapping, uint64_t position) {
  const uint64_t sector = position / kSectorBytes;
  return (sector - 16) * mapping.BlockSize + mapping.DescriptorOffset + position % kSectorBytes;
}

uint64_t MappedBlockIndex(const BlockMapping &mapping, uint64_t position) {
  return position / kSectorBytes - 16 + mapping.DescriptorOffset / mapping.BlockSize;
}

uint64_t MappedLogicalSize(const BlockMapping &mapping, uint64_t fileLength) {
  // A sector counts once its user data is all there: the last stored sector
  // of a raw file ends with parity behind its data, so the bytes after the
  // descriptor offset are short of a whole block for it.
  if (fileLength < mapping.DescriptorOffset + kSectorBytes)
    return kSystemAreaBytes;
  const uint64_t sectors = (fileLength - mapping.DescriptorOffset - kSectorBytes) / mapping.BlockSize + 1;
  return kSystemAreaBytes + sectors * kSectorBytes;
}

uint64_t StoredFileLength(OrvekRAWFile *file) {
  if (!file)
    return 0;
  const int64_t keep = GetRawFilePos(file);
  SeekRawFile(file, int64_t(0), 2);
  const int64_t length = GetRawFilePos(file);
  SeekRawFile(file, keep < 0 ? 0 : keep, 0);
  return length < 0 ? 0 : uint64_t(length);
}

int SeekMapped(OrvekRAWFile *file, const BlockMapping &mapping, uint64_t position) {
  if (position < kSystemAreaBytes)
    return SeekRawFile(file, int64_t(0), 0);
  // Positions are not clamped; one whose place lies past any file offset
  // cannot be reached.
  const uint64_t index = position / kSectorBytes - 16;
  if (mapping.BlockSize == 0 || mapping.DescriptorOffset > uint64_t(INT64_MAX) - kSectorBytes ||
      index > (uint64_t(INT64_MAX) - mapping.DescriptorOffset - kSectorBytes) / mapping.BlockSize)
    return 1;
  return SeekRawFile(file, int64_t(MappedFileOffset(mapping, position)), 0);
}

int SeekMappedStream(OrvekRAWFile *file, const BlockMapping &mapping, uint64_t &position, int64_t offset, int whence) {
  if (!file)
    return 1;
  uint64_t base;
  switch (whence) {
  case 0: base = 0; break;
  case 1: base = position; break;
  case 2: base = MappedLogicalSize(mapping, StoredFileLength(file)); break;
  default: return 1;
  }
  if (offset < 0 ? uint64_t(-(offset + 1)) + 1 > base : uint64_t(offset) > UINT64_MAX - base)
    return 1;
  position = base + uint64_t(offset);
  return SeekMapped(file, mapping, position);
}

namespace {

// The transfer loop of both directions: pieces up to each logical sector's
// end; move(piece, done, systemArea) moves one piece and returns the bytes
// it moved, or -1 to stop before it. A short piece ends the transfer.
template <typename Move>
size_t TransferMapped(OrvekRAWFile *file, const BlockMapping &mapping, uint64_t &position, size_t count, Move move) {
  size_t done = 0;
  while (done < count) {
    const size_t piece = PieceAt(position, count - done);
    const bool systemArea = position < kSystemAreaBytes;
    // A position the file cannot be moved to (far past any end) moves nothing.
    if (!systemArea && SeekMapped(file, mapping, position) != 0)
      break;
    const int64_t moved = move(piece, done, systemArea);
    if (moved < 0)
      break;
    done += size_t(moved);
    position += uint64_t(moved);
    if (size_t(moved) < piece)
      break;
  }
  SeekMapped(file, mapping, position);
  return done;
}

} // namespace

size_t ReadMapped(OrvekRAWFile *file, const BlockMapping &mapping, uint64_t &position, void *buffer, size_t count) {
  uint8_t *out = static_cast<uint8_t *>(buffer);
  return TransferMapped(file, mapping, position, count, [&](size_t piece, size_t done, bool systemArea) {
    if (systemArea) {
      std::memset(out + done, 0, piece);
      return int64_t(piece);
    }
    return int64_t(ReadRawFile(out + done, 1, piece, file));
  });
}

size_t WriteMapped(OrvekRAWFile *file, const BlockMapping &mapping, uint64_t &position, const void *buffer,
                   size_t count, const BlockWriteCheck &admit) {
  const uint8_t *in = static_cast<const uint8_t *>(buffer);
  return TransferMapped(file, mapping, position, count, [&](size_t piece, size_t done, bool systemArea) {
    if (systemArea)
      return int64_t(piece);
    if (admit && !admit(MappedBlockIndex(mapping, position)))
      return int64_t(-1);
    // The check may have read the file: go back to the stored place.
    if (SeekMapped(file, mapping, position) != 0)
      return int64_t(-1);
    return int64_t(WriteRawFile(in + done, 1, piece, file));
  });
}
