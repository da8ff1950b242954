#pragma once
// OrvekFATMemMgr: the FAT of an open image held in memory, with a free-cluster
// bitmap, a free count and a lowest-free hint, so that allocation walks the
// bitmap from the hint and never scans the table. Every walk along a chain is
// bounded by the entry count, so a looping or cross-linked table cannot hang it.
#include <cstdint>

#include "engine/image/buffer_ptr.h"

class OrvekFATMemMgr {
public:
  // With bytes, copies length of them as the table; without, a zeroed table of
  // length bytes (0: room for 1 MiB of clusters).
  OrvekFATMemMgr(const uint8_t *bytes, int32_t length, uint32_t entryBits, int32_t clusterBytes);

  // Entry n; 0 for an entry outside the table.
  uint32_t Get(uint32_t n) const;
  // Sets entry n (FAT12 keeps the neighbour's nibble); nothing outside the table.
  void Set(uint32_t n, uint32_t value);
  // The value that ends a new chain, and the smallest value that ends one.
  uint32_t ChainEnd() const { return EntryBits == 12 ? 0xFFF : 0xFFFF; }
  uint32_t EndMark() const { return EntryBits == 12 ? 0xFF0 : 0xFFF0; }

  // A new chain of n clusters (the lowest free ones, in rising order); -1
  // when fewer are free (nothing changes).
  int32_t AllocateChain(uint32_t n);
  int32_t AllocateBytes(uint64_t bytes);
  // Appends n new clusters to the chain at first; the first new one or -1.
  int32_t ExtendChain(uint32_t first, uint32_t n);
  int32_t ExtendBytes(uint32_t first, uint64_t bytes);
  // Frees the chain at first.
  void FreeChain(uint32_t first);
  // Lowest free entry above n, or -1.
  int32_t NextFree(int32_t n) const;
  // Links the chain at first to cluster added (written into its end entry).
  void AppendToChain(uint32_t first, uint32_t added);

  uint32_t EntryBits;
  _bufferPtr<char> Table{0};
  int32_t TableLength = 0;
  int32_t ClusterBytes;
  uint8_t ClusterShift = 0;
  uint32_t EntryCount = 0;
  _bufferPtr<unsigned char> Bitmap{0};
  int32_t FreeCount = 0;
  int32_t LowestFree = -1;

private:
  void BuildBitmap();
  bool InUse(uint32_t n) const { return Bitmap[int(n >> 3)] & (1u << (n & 7)); }
  void Mark(uint32_t n, bool used);
  // The last cluster of the chain at first (bounded walk).
  uint32_t LastOfChain(uint32_t first) const;
};
