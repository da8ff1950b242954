// The in-memory FAT and its cluster allocator.
#include "fat_mem_mgr.h"

#include <cstring>
#include <memory>

#include "platform/byte_order.h"

// Without a table length, the table is sized for 1 MiB of clusters. With 12 bits and 512 bytes
// that is 12 * 2048 / 8 = 3072 bytes, giving EntryCount 3072 * 8 / 12 = 2048. ClusterShift counts
// halvings, so 512 gives 9.
OrvekFATMemMgr::OrvekFATMemMgr(const uint8_t *bytes, int32_t length, uint32_t entryBits, int32_t clusterBytes)
    : EntryBits(entryBits == 16 ? 16 : 12), ClusterBytes(clusterBytes > 0 ? clusterBytes : 512) {
  if (length <= 0)
    length = int32_t(EntryBits * (1048576 / ClusterBytes) / 8);
  Table = _bufferPtr<char>(length);
  TableLength = length;
  if (bytes)
    std::memcpy(Table.GetData(), bytes, size_t(length));
  for (int32_t size = ClusterBytes; size > 1; size >>= 1)
    ++ClusterShift;
  EntryCount = uint32_t(uint64_t(TableLength) * 8 / EntryBits);
  BuildBitmap();
}

// Out-of-range entries read as 0. In FAT12, entry n starts at byte n*3/2: even entries take the
// low 12 bits of the little-endian word there, odd ones the high 12. For example, entry 3 is the
// word at byte 4 shifted right by 4.
uint32_t OrvekFATMemMgr::Get(uint32_t n) const {
  if (n >= EntryCount)
    return 0;
  const uint8_t *table = reinterpret_cast<const uint8_t *>(Table.GetData());
  if (EntryBits == 16)
    return get_le16(table + size_t(n) * 2);
  const size_t at = size_t(n) * 3 / 2;
  if (at + 1 >= size_t(TableLength)) // the last entry's second byte lies past the table
    return (n & 1) ? table[at] >> 4 : table[at];
  const uint16_t word = get_le16(table + at);
  return (n & 1) ? word >> 4 : word & 0xFFF;
}

// Out-of-range entries are ignored. The FAT12 path keeps the neighbouring entry's 4 bits that
// share the word.
void OrvekFATMemMgr::Set(uint32_t n, uint32_t value) {
  if (n >= EntryCount)
    return;
  uint8_t *table = reinterpret_cast<uint8_t *>(Table.GetData());
  if (EntryBits == 16) {
    put_le16(table + size_t(n) * 2, uint16_t(value));
    return;
  }
  const size_t at = size_t(n) * 3 / 2;
  if (at + 1 >= size_t(TableLength))
    return; // an entry without its second byte is never handed out
  uint16_t word = get_le16(table + at);
  if (n & 1)
    word = uint16_t((word & 0x000F) | ((value & 0xFFF) << 4));
  else
    word = uint16_t((word & 0xF000) | (value & 0xFFF));
  put_le16(table + at, word);
}

// Bit n&7 of byte n>>3. Callers pass only n below EntryCount, which the bitmap (one byte per 8
// entries plus one) covers.
void OrvekFATMemMgr::Mark(uint32_t n, bool used) {
  if (used)
    Bitmap[int(n >> 3)] |= uint8_t(1u << (n & 7));
  else
    Bitmap[int(n >> 3)] &= uint8_t(~(1u << (n & 7)));
}

void OrvekFATMemMgr::BuildBitmap() {
  Bitmap = _bufferPtr<unsigned char>(int((EntryCount + 7) / 8) + 1);
  FreeCount = 0;
  LowestFree = -1;
  for (uint32_t n = 0; n < EntryCount; ++n) {
    // Entries 0 and 1 are never clusters, and an entry whose bytes run past
    // the table cannot be written: both count as taken.
    if (Get(n) != 0 || n < 2 || (EntryBits == 12 && size_t(n) * 3 / 2 + 1 >= size_t(TableLength))) {
      Mark(n, true);
      continue;
    }
    ++FreeCount;
    if (LowestFree == -1)
      LowestFree = int32_t(n);
  }
}

// Returns the lowest free entry strictly after n, so -1 starts the search at 0. Bits below start
// are forced to taken. A free bit past EntryCount in the last byte gives -1.
int32_t OrvekFATMemMgr::NextFree(int32_t n) const {
  uint32_t start = uint32_t(n + 1);
  if (n < -1 || start >= EntryCount)
    return -1;
  uint32_t byte = start >> 3;
  uint8_t bits = uint8_t(Bitmap[int(byte)] | ((1u << (start & 7)) - 1));
  const uint32_t bytes = (EntryCount + 7) / 8;
  while (true) {
    if (bits != 0xFF) {
      for (uint32_t bit = 0; bit < 8; ++bit) {
        const uint32_t entry = byte * 8 + bit;
        if (!(bits & (1u << bit)))
          return entry < EntryCount ? int32_t(entry) : -1;
      }
    }
    if (++byte >= bytes)
      return -1;
    bits = Bitmap[int(byte)];
  }
}

// Takes the n lowest free clusters in ascending order and links them in that order. For example,
// with 5, 6 and 9 free and n 3: 5→6, 6→9, 9→end, and it returns 5. If too few are found, nothing
// is changed.
int32_t OrvekFATMemMgr::AllocateChain(uint32_t n) {
  if (n == 0 || FreeCount < 0 || uint32_t(FreeCount) < n || LowestFree == -1)
    return -1;
  // Collect first, change nothing until all n are found.
  std::unique_ptr<uint32_t[]> clusters(new uint32_t[n]);
  int32_t at = LowestFree;
  for (uint32_t k = 0; k < n; ++k) {
    if (at < 0)
      return -1;
    clusters[k] = uint32_t(at);
    at = NextFree(at);
  }
  // LowestFree becomes the next free cluster after the last one taken, or -1 when none remain.
  LowestFree = at;
  for (uint32_t k = 0; k < n; ++k) {
    Set(clusters[k], k + 1 < n ? clusters[k + 1] : ChainEnd());
    Mark(clusters[k], true);
  }
  FreeCount -= int32_t(n);
  return int32_t(clusters[0]);
}

// Bytes round up to whole clusters, so 1000 bytes at 512 per cluster take 2. Zero bytes ask for 0
// clusters, which AllocateChain refuses with -1.
int32_t OrvekFATMemMgr::AllocateBytes(uint64_t bytes) {
  const uint64_t clusters = (bytes + uint64_t(ClusterBytes) - 1) / uint64_t(ClusterBytes);
  return clusters > EntryCount ? -1 : AllocateChain(uint32_t(clusters));
}

// Follows links until a value below 2, an end mark, or an out-of-range value. The walk is bounded
// by EntryCount steps, so a looped chain still ends.
uint32_t OrvekFATMemMgr::LastOfChain(uint32_t first) const {
  uint32_t at = first;
  for (uint32_t steps = 0; steps < EntryCount; ++steps) {
    const uint32_t next = Get(at);
    if (next < 2 || next >= EndMark() || next >= EntryCount)
      break;
    at = next;
  }
  return at;
}

void OrvekFATMemMgr::AppendToChain(uint32_t first, uint32_t added) { Set(LastOfChain(first), added); }

// The new clusters are linked after the chain's current last cluster. If allocation fails, the
// chain is left as it was.
int32_t OrvekFATMemMgr::ExtendChain(uint32_t first, uint32_t n) {
  if (first < 2 || first >= EntryCount)
    return -1;
  const int32_t added = AllocateChain(n);
  if (added >= 0)
    AppendToChain(first, uint32_t(added));
  return added;
}

int32_t OrvekFATMemMgr::ExtendBytes(uint32_t first, uint64_t bytes) {
  const uint64_t clusters = (bytes + uint64_t(ClusterBytes) - 1) / uint64_t(ClusterBytes);
  return clusters > EntryCount ? -1 : ExtendChain(first, uint32_t(clusters));
}

// Each freed cluster lowers LowestFree if it is below it. The end mark stops the walk after its
// cluster is freed.
void OrvekFATMemMgr::FreeChain(uint32_t first) {
  uint32_t at = first;
  // Each step frees one entry, so a loop ends at the first freed cluster it
  // meets again (its value is 0 by then); the count bounds it besides.
  for (uint32_t steps = 0; steps < EntryCount && at >= 2 && at < EntryCount; ++steps) {
    const uint32_t next = Get(at);
    if (next == 0 && !InUse(at))
      break;
    Set(at, 0);
    if (InUse(at)) {
      Mark(at, false);
      ++FreeCount;
    }
    if (LowestFree == -1 || int32_t(at) < LowestFree)
      LowestFree = int32_t(at);
    if (next >= EndMark())
      break;
    at = next;
  }
}
