/*
 * Reads file data of a UDF volume through a SectorReader. A file entry's descriptors are found
 * with UdfFileEntryLayout. ReadUdfFileData turns them into block reads by ReadUdfBlocks, which
 * maps each block to an image sector with MapUdfBlock for physical, virtual or sparable
 * partitions. Continuation extents are checked with CheckUdfTag, which keeps its first failure
 * since the last clear in UdfDiagnostic. Every call relies on Partitions and the block-size fields
 * already describing the image.
 */
#include "engine/image/udf_volume.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "engine/image/udf_tag.h"

namespace {

// Allocation descriptor forms (ICB tag flags & 7).
constexpr uint32_t kShortAllocation = 0;
constexpr uint32_t kLongAllocation = 1;
constexpr uint32_t kEmbeddedData = 3;
// Extent types, the top two bits of an extent length.
constexpr uint32_t kRecorded = 0;
// Extent types other than these two are never read: the copy loop leaves their bytes zero.
constexpr uint32_t kNextExtent = 3;
// A file's allocation may continue through this many extents of descriptors.
constexpr int kMaxAllocationExtents = 4096;
// Largest run of blocks read at once while copying file data.
constexpr uint32_t kChunkBlocks = 64;

} // namespace

bool UdfFileEntryLayout(const uint8_t *entry, size_t available, UdfEntryLayout &layout) {
  // Checking 176 first guarantees that the tag and a plain entry's fixed part are held before
  // anything is read.
  if (available < 176)
    return false;
  uint16_t tag = get_le16(entry);
  size_t fixed = tag == kTagExtendedFileEntry ? 216 : tag == kTagFileEntry ? 176 : 0;
  if (fixed == 0 || available < fixed)
    return false;
  // The extended attribute and allocation lengths close the fixed part. Summing them in 64 bits
  // stops two huge lengths from wrapping past the check. For example, a file entry with lengths 0
  // and 16 needs 192 bytes held, with its allocation at 176.
  uint64_t ea_length = get_le32(entry + fixed - 8), ad_length = get_le32(entry + fixed - 4);
  if (fixed + ea_length + ad_length > available)
    return false;
  layout.AllocationOffset = size_t(fixed + ea_length);
  layout.AllocationLength = size_t(ad_length);
  return true;
}

void UdfVolume::Reset() { *this = UdfVolume(); }

int UdfVolume::CheckUdfTag(const uint8_t *d, size_t available, uint32_t location, int identifier, uint32_t minCrcLength,
                           uint32_t maxCrcLength) {
  // Only the first failure since ClearUdfDiagnostic is stored; later failures still return their
  // code.
  auto fail = [&](uint32_t kind, uint32_t expected, uint32_t found, int result) {
    if (UdfDiagnostic.Kind == 0)
      UdfDiagnostic = {kind, location, expected, found};
    return result;
  };
  if (d == nullptr || available < kUdfTagBytes)
    return fail(UDF_CHECK_CHECKSUM, 0, 0, ISO_ERR_UDF_WRONG_TAG);
  // The checksum is tested first, so a sector of unrelated data is reported as a checksum failure
  // rather than a wrong identifier.
  uint8_t sum = UdfTagChecksum(d);
  if (sum != d[kUdfTagChecksum])
    return fail(UDF_CHECK_CHECKSUM, sum, d[kUdfTagChecksum], ISO_ERR_UDF_WRONG_TAG);
  uint16_t id = get_le16(d + kUdfTagIdentifier);
  if (identifier != -1 && id != uint32_t(identifier))
    return fail(UDF_CHECK_IDENTIFIER, uint32_t(identifier), id, ISO_ERR_UDF_UNEXPECTED_TAG);
  // The subtraction in the range test cannot wrap, because available was checked to be at least
  // 16. That failure records maxCrcLength as the expected value.
  uint32_t crc_length = get_le16(d + kUdfTagCrcLength);
  // A CRC length beyond the bytes held cannot be checked; it counts as out of range.
  if (crc_length < minCrcLength || crc_length > maxCrcLength || crc_length > available - kUdfTagBytes)
    return fail(UDF_CHECK_CRC_LENGTH, maxCrcLength, crc_length, ISO_ERR_UDF_TAG_CRC);
  uint16_t crc = UdfCrc(d + kUdfTagBytes, crc_length);
  if (crc != get_le16(d + kUdfTagCrc))
    return fail(UDF_CHECK_CRC, crc, get_le16(d + kUdfTagCrc), ISO_ERR_UDF_WRONG_TAG);
  if (get_le32(d + kUdfTagLocation) != location)
    return fail(UDF_CHECK_LOCATION, location, get_le32(d + kUdfTagLocation), ISO_ERR_UDF_TAG_CRC);
  // A mismatch clears NsrVersionKnown, so later tags are no longer compared by version.
  if (NsrVersionKnown && get_le16(d + kUdfTagVersion) != NsrVersion) {
    NsrVersionKnown = 0;
    return fail(UDF_CHECK_VERSION, NsrVersion, get_le16(d + kUdfTagVersion), ISO_ERR_UDF_TAG_CRC);
  }
  return 0;
}

int UdfVolume::MapUdfBlock(uint32_t &sector, uint32_t block, uint32_t partition) const {
  if (partition >= Partitions.size())
    return ISO_ERR_READ;
  const _sPart_Info &p = Partitions[partition];
  uint64_t mapped = 0;
  switch (p.Kind) {
  case UDF_PARTITION_PHYSICAL:
    if (block >= p.Length)
      return ISO_ERR_UDF_BAD_ADDRESS;
    // With UdfSectorsPerBlock 1, block 10 of a partition starting at sector 257 is sector 267.
    mapped = p.Start + uint64_t(block) * UdfSectorsPerBlock;
    break;
  case UDF_PARTITION_VIRTUAL:
    // 0xFFFFFFFF marks a virtual block that is not in use.
    if (block >= p.VirtualTable.size() || p.VirtualTable[block] == 0xFFFFFFFFu)
      return ISO_ERR_UDF_BAD_ADDRESS;
    mapped = p.Start + uint64_t(p.VirtualTable[block]) * UdfSectorsPerBlock;
    break;
  case UDF_PARTITION_SPARABLE: {
    if (block >= p.Length)
      return ISO_ERR_UDF_BAD_ADDRESS;
    mapped = p.Start + uint64_t(block) * UdfSectorsPerBlock;
    // The first entry whose packet covers the block wins, and uncovered blocks keep their plain
    // position. For example, with PacketLength 32 and an entry mapping block 64 to sector 5000,
    // block 70 goes to 5006 at one sector per block.
    for (const UdfSparingEntry &e : p.Sparing.Entries)
      if (e.SourceBlock <= block && block < uint64_t(e.SourceBlock) + p.Sparing.PacketLength) {
        mapped = e.MappedSector + uint64_t(block - e.SourceBlock) * UdfSectorsPerBlock;
        break;
      }
    break;
  }
  default: return ISO_ERR_UDF_BAD_ADDRESS;
  }
  // Each form computes in 64 bits, so a sector number that no longer fits is refused here rather
  // than wrapped.
  if (mapped > 0xFFFFFFFFu)
    return ISO_ERR_UDF_BAD_ADDRESS;
  sector = uint32_t(mapped);
  return 0;
}

int UdfVolume::ReadUdfBlocks(const SectorReader &read, uint8_t *buffer, uint32_t block, uint32_t partition,
                             uint32_t count) const {
  if (partition >= Partitions.size())
    return ISO_ERR_READ;
  const _sPart_Info &p = Partitions[partition];
  // A physical partition is contiguous, so the whole run is one read after a single bounds check.
  // The 64-bit sums keep block + count and the last sector from wrapping.
  if (p.Kind == UDF_PARTITION_PHYSICAL) {
    uint64_t first = p.Start + uint64_t(block) * UdfSectorsPerBlock;
    uint64_t sectors = uint64_t(count) * UdfSectorsPerBlock;
    if (uint64_t(block) + count > p.Length || first + sectors > 0xFFFFFFFFu)
      return ISO_ERR_READ;
    return read(uint32_t(first), uint32_t(sectors), buffer) == 0 ? 0 : ISO_ERR_READ;
  }
  if (p.Kind != UDF_PARTITION_VIRTUAL && p.Kind != UDF_PARTITION_SPARABLE)
    return ISO_ERR_READ;
  // Virtual and sparable blocks may lie anywhere, so each is mapped and read alone. A mapping
  // failure also becomes the read error.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t sector = 0;
    if (MapUdfBlock(sector, block + i, partition) != 0)
      return ISO_ERR_READ;
    if (read(sector, UdfSectorsPerBlock, buffer + size_t(i) * UdfBlockSize) != 0)
      return ISO_ERR_READ;
  }
  return 0;
}

int UdfVolume::ReadUdfFileData(const SectorReader &read, uint8_t *buffer, size_t bufferBytes, const uint8_t *fe,
                               size_t entryBytes, uint32_t partition, uint64_t offset, uint32_t count,
                               uint32_t *firstBlock) {
  // File entries keep their allocation at 176, extended file entries at 216.
  UdfEntryLayout layout;
  if (!UdfFileEntryLayout(fe, entryBytes, layout))
    return ISO_ERR_UDF_BAD_ADDRESS;
  // Zeroing the whole span first lets every early return below leave unread bytes as zeros.
  size_t wanted = std::min<size_t>(count, bufferBytes);
  std::memset(buffer, 0, wanted);
  uint64_t info_length = get_le64(fe + 56);
  if (offset >= info_length || wanted == 0)
    return 0;
  wanted = size_t(std::min<uint64_t>(wanted, info_length - offset));
  // The allocation form is the low three bits of the ICB tag flags, at byte 34 of the entry.
  uint32_t form = get_le16(fe + 34) & 7;
  const uint64_t ad_length = layout.AllocationLength;
  const uint8_t *ads = fe + layout.AllocationOffset;

  // Embedded data lies in the descriptor area itself. Only bytes within ad_length are copied, and
  // firstBlock gets 0 because no block is involved.
  if (form == kEmbeddedData) {
    if (offset < ad_length)
      std::memcpy(buffer, ads + offset, size_t(std::min<uint64_t>(wanted, ad_length - offset)));
    if (firstBlock)
      *firstBlock = 0;
    return 0;
  }
  if (form != kShortAllocation && form != kLongAllocation)
    return ISO_ERR_UDF_BAD_ADDRESS; // extended descriptors are not read
  const size_t ad_size = form == kShortAllocation ? 8 : 16;

  // The descriptors are copied because a continuation replaces them with the contents of an
  // allocation extent block.
  std::vector<uint8_t> descriptors(ads, ads + ad_length);
  std::vector<uint8_t> chunk;
  std::vector<uint8_t> extent_block(UdfBlockSize);
  uint64_t file_pos = 0; // file offset at the start of the current extent
  size_t done = 0;
  bool first = true;
  int hops = 0;
  // Keys put the partition in the high 32 bits, so the same block number in two partitions counts
  // twice.
  std::unordered_set<uint64_t> chain; // partition and block of each extent of descriptors read
  size_t at = 0;
  // file_pos never exceeds offset + done, so within below is never negative.
  while (done < wanted) {
    if (at + ad_size > descriptors.size())
      return 0; // the allocation ends before the information length: the rest stays zero
    const uint8_t *ad = descriptors.data() + at;
    at += ad_size;
    uint32_t raw_length = get_le32(ad);
    uint32_t type = raw_length >> 30;
    uint32_t length = raw_length & 0x3FFFFFFF;
    uint32_t block = get_le32(ad + 4);
    // Long descriptors name their partition at byte 8; short ones stay in the caller's partition.
    uint32_t part = ad_size == 16 ? get_le16(ad + 8) : partition;
    // A zero length ends the list, and the remaining bytes stay zero.
    if (length == 0)
      return 0;
    if (type == kNextExtent) {
      // The descriptors go on in an allocation extent descriptor.
      // A chain that comes back to a block it read would go round until
      // the bound, and again for every piece of the file that is read.
      if (++hops > kMaxAllocationExtents || !chain.insert((uint64_t(part) << 32) | block).second)
        return ISO_ERR_UDF_BAD_ADDRESS;
      if (ReadUdfBlocks(read, extent_block.data(), block, part, 1) != 0)
        return ISO_ERR_READ;
      int check =
          CheckUdfTag(extent_block.data(), extent_block.size(), block, UDF_TAG_ALLOCATION_EXTENT, 8, UdfBlockSize - 16);
      // By CheckUdfTag's codes, only a wrong identifier, checksum or CRC stops here; a wrong
      // location, CRC length or version still lets the extent be used.
      if (check >= 210)
        return check;
      // Bytes 20-23 give the length of the descriptors that start at byte 24. Capping it at the
      // block size minus 24 keeps the copy inside the block.
      uint32_t inner = get_le32(extent_block.data() + 20);
      inner = std::min<uint32_t>(inner, UdfBlockSize - 24);
      descriptors.assign(extent_block.begin() + 24, extent_block.begin() + 24 + inner);
      at = 0;
      continue;
    }
    uint64_t extent_end = file_pos + length;
    // An extent ending at or before the current position is skipped whole, and only file_pos
    // advances.
    if (extent_end > offset + done) {
      uint64_t within = offset + done - file_pos;
      size_t take = size_t(std::min<uint64_t>(wanted - done, length - within));
      if (type == kRecorded) {
        // With 2048-byte blocks, within 3000 gives first_block 1 and skip 952.
        uint32_t first_block = uint32_t(within / UdfBlockSize);
        uint32_t skip = uint32_t(within % UdfBlockSize);
        // firstBlock is written only when the first extent touched is recorded. An unrecorded one
        // still clears first below.
        if (first && firstBlock)
          *firstBlock = block + first_block;
        size_t copied = 0;
        while (copied < take) {
          // This is the blocks still needed, rounded up and capped at kChunkBlocks. With skip 952
          // and 5000 bytes left, (952 + 5000 + 2047) / 2048 = 3.
          uint32_t blocks =
              uint32_t(std::min<uint64_t>(kChunkBlocks, (skip + (take - copied) + UdfBlockSize - 1) / UdfBlockSize));
          try {
            chunk.resize(size_t(blocks) * UdfBlockSize);
          } catch (const std::bad_alloc &) {
            return ISO_ERR_NO_MEMORY;
          }
          // ReadUdfBlocks takes a 32-bit block, so a start past that range is refused rather than
          // wrapped.
          if (uint64_t(block) + first_block > 0xFFFFFFFFu)
            return ISO_ERR_UDF_BAD_ADDRESS;
          if (ReadUdfBlocks(read, chunk.data(), block + first_block, part, blocks) != 0)
            return ISO_ERR_READ;
          // Three blocks with skip 952 hold 6144 - 952 = 5192 usable bytes, so all 5000 are
          // copied.
          size_t piece = std::min<size_t>(take - copied, chunk.size() - skip);
          std::memcpy(buffer + done + copied, chunk.data() + skip, piece);
          copied += piece;
          first_block += blocks;
          // Later chunks start on a block boundary, so skip applies only to the first.
          skip = 0;
        }
      }
      // Extents allocated but not recorded, or not allocated, read as zeros.
      first = false;
      // done advances even for unrecorded extents, whose span keeps the zeros from the memset.
      done += take;
    }
    file_pos = extent_end;
  }
  return 0;
}
