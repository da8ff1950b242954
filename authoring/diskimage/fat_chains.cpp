// Following cluster chains of an open FAT image and reading data along them.
// Every walk is bounded by the cluster count, whatever the table says.
#include "Torvekfatimage.h"

// A null table means the control's own table; with no table at all, every link reads as 0, which
// WalkChain treats as a bad cluster.
uint32_t OrvekFATControl::GetEntry(OrvekFATMemMgr *table, uint32_t n) {
  if (!table)
    table = FatTable;
  return table ? table->Get(n) : 0;
}

void OrvekFATControl::SetEntry(OrvekFATMemMgr *table, uint32_t n, uint32_t value) {
  if (!table)
    table = FatTable;
  if (table)
    table->Set(n, value);
}

// Data clusters run from 2 to ClusterCount + 1, and never past the table's EntryCount, which Open
// caps at ClusterCount + 2. With 2847 clusters, for example, numbers 2 to 2848 qualify.
bool OrvekFATControl::IsDataCluster(uint32_t n) const {
  return FatTable && n >= 2 && n <= ClusterCount + 1 && n < FatTable->EntryCount;
}

int OrvekFATControl::WalkChain(uint32_t first, uint32_t steps, uint32_t &out) {
  if (!IsDataCluster(first))
    return DI_ERR_BAD_CLUSTER;
  out = first;
  // A chain has at most ClusterCount clusters; a longer walk is a loop.
  if (steps > ClusterCount)
    return DI_ERR_CHAIN_END;
  // Zero steps return first itself. Each step reads the current cluster's link: 0 or 1 (free or
  // reserved) is a bad cluster, and an end mark means the chain is shorter than steps.
  for (uint32_t k = 0; k < steps; ++k) {
    const uint32_t value = GetEntry(nullptr, out);
    if (value < 2)
      return DI_ERR_BAD_CLUSTER;
    if (value >= EndMark)
      return DI_ERR_CHAIN_END;
    if (!IsDataCluster(value))
      return DI_ERR_BAD_CLUSTER;
    out = value;
  }
  return 0;
}

int OrvekFATControl::FindClusterAt(uint32_t first, uint64_t offset, uint32_t &out) {
  // With 512-byte clusters (shift 9), offset 1500 gives 2 steps, so the byte lies in the third
  // cluster, 476 bytes in.
  const uint64_t steps = offset >> ClusterShift;
  if (steps > ClusterCount)
    return DI_ERR_CHAIN_END;
  return WalkChain(first, uint32_t(steps), out);
}

uint32_t OrvekFATControl::ReadChain(uint32_t first, uint64_t offset, uint8_t *buffer, uint32_t count, uint32_t *next) {
  if (next)
    *next = first;
  if (!ImageFile || count == 0)
    return 0;
  if (first == 0) {
    // The root area: bounded by the area itself.
    if (offset >= uint64_t(RootBytes))
      return 0;
    // For a root area of 7168 bytes, offset 7000 leaves room for 168 bytes, so a larger count is
    // clipped to 168.
    const uint32_t room = uint32_t(uint64_t(RootBytes) - offset);
    const uint64_t at = uint64_t(RootOffset) + offset;
    if (ImageFile->Seek(uint32_t(at), int32_t(at >> 32), 0) != 0)
      return 0;
    return uint32_t(ImageFile->Read(buffer, count < room ? count : room));
  }
  uint32_t cluster = 0;
  if (FindClusterAt(first, offset, cluster) != 0)
    return 0;
  // The mask works because Open accepts only power-of-two sector sizes and sectors per cluster, so
  // ClusterBytes is a power of two.
  const uint32_t within = uint32_t(offset & uint64_t(ClusterBytes - 1));
  uint64_t position = ClusterOffset(cluster) + within;
  uint32_t piece = uint32_t(ClusterBytes) - within;
  uint32_t total = 0;
  // Each cluster is visited once per step; the step count bounds a loop.
  for (uint32_t steps = 0; steps <= ClusterCount + 1; ++steps) {
    const uint32_t wanted = count - total;
    // toEnd means this piece reaches the end of its cluster; only then is the link read, so the
    // next cluster is known before moving on. A read that ends inside a cluster leaves next on
    // that cluster, which holds the next unread byte.
    const bool toEnd = piece <= wanted;
    if (!toEnd)
      piece = wanted;
    uint32_t following = cluster;
    if (toEnd)
      following = GetEntry(nullptr, cluster);
    if (ImageFile->Seek(uint32_t(position), int32_t(position >> 32), 0) != 0)
      break;
    const uint32_t got = uint32_t(ImageFile->Read(buffer + total, piece));
    total += got;
    // A short read stops the walk; total counts only the bytes actually read, so the caller sees
    // fewer than count.
    if (got != piece)
      break;
    if (toEnd)
      cluster = following;
    if (next)
      *next = cluster;
    if (total >= count || !toEnd)
      break;
    // An end mark or a link outside the data clusters also ends the read early, with a partial
    // total.
    if (!IsDataCluster(cluster) || cluster >= EndMark)
      break;
    position = ClusterOffset(cluster);
    piece = uint32_t(ClusterBytes);
  }
  return total;
}

// first counts as one cluster. A chain that loops never reaches an end mark, so it runs until
// length is ClusterCount + 1, longer than any real chain can be.
uint32_t OrvekFATControl::ChainLength(uint32_t first) {
  if (!IsDataCluster(first))
    return 0;
  uint32_t length = 1;
  for (uint32_t at = first; length <= ClusterCount; ++length) {
    const uint32_t next = GetEntry(nullptr, at);
    if (next >= EndMark || !IsDataCluster(next))
      break;
    at = next;
  }
  return length;
}
