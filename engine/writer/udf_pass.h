#pragma once
// What the UDF pass of a save shares with the disc layout, which writes the
// same volume into the virtual disc.
#include <cstdint>
#include <vector>

#include "engine/writer/udf_descriptors.h"

class OrvekISOControl;
class OutputRunState;

// The first anchor of a volume, counted from the volume's first sector.
inline constexpr uint32_t kUdfFirstAnchor = 256;
// Anchors at the end of the volume: readers look at the last sector and at
// 256 before it, so the run covers both whatever the volume's size.
inline constexpr uint32_t kUdfEndAnchors = 300;

// The facts of the volume a run has written: label, recording time (now),
// volume set number, next unique id, file and directory counts. The sectors
// (descriptor block, file set, partition length) are the caller's.
void FillUdfRunFacts(UdfVolumeFacts &facts, const OrvekISOControl &image, const OutputRunState &run);

// A run of free sectors.
struct FreeSectorRun {
  uint32_t Start = 0;
  uint32_t Length = 0;
};
// Where the file set and the descriptor block behind it go in front of the
// first anchor (at `anchor`): among the free runs (address order), the part
// of each in front of the anchor counted, the one best fit would take.
// False when none holds both.
bool DescriptorBlockInFront(const std::vector<FreeSectorRun> &runs, uint32_t anchor, uint32_t *start);

// Places the descriptor block and the file set descriptor and sets their
// sectors in facts. Some readers take a volume to end at the furthest
// structure they visit (the anchor at 256 among them, the integrity
// sequence not) and refuse one with data between that end and the next
// anchor, as an integrity sequence behind everything else would be. So the
// file set and the block behind it take a free run in front of the anchor
// when one of `runs` (the free runs there) holds both. The file set comes
// first: DVD players' reading libraries find it by scanning the partition
// from its start and give up at the first terminating descriptor, which the
// block holds. Otherwise block and file set take one run by best fit, the
// file set behind the integrity sequence, and *fileSet is null: the block's
// extent holds both. 0 or the allocator's code. Allocator is an image's
// allocator or a virtual disc; both take sectors by the same rules.
template <typename Allocator, typename Extent>
int PlaceUdfVolumeDescriptors(Allocator &allocator, const std::vector<FreeSectorRun> &runs, uint32_t anchor,
                              UdfVolumeFacts &facts, Extent **block, Extent **fileSet) {
  uint32_t front = 0;
  if (DescriptorBlockInFront(runs, anchor, &front) && allocator.AllocateAt(fileSet, front, 1, true) == 0) {
    if (allocator.AllocateAt(block, front + 1, kUdfDescriptorBlockSectors, true) == 0) {
      facts.FileSetSector = front;
      facts.DescriptorSector = front + 1;
      return 0;
    }
    allocator.Release(*fileSet);
  }
  *fileSet = nullptr;
  const int placed = allocator.Allocate(block, &facts.DescriptorSector, kUdfDescriptorBlockSectors + 1);
  facts.FileSetSector = facts.DescriptorSector + kUdfDescriptorBlockSectors;
  return placed;
}

// A new volume with a partition of its own: the descriptor block goes at the
// start of the front area set apart for it (front, released here), the rest
// of that area up to the first anchor stays reserved so that no file entry
// lands in front of the partition, and the file set descriptor takes the
// partition's first block, fileSetSector. The same for the image file's
// allocator and the virtual disc's. 0 or the allocator's code.
template <typename Allocator, typename Extent>
int PlaceInSeparatePartition(Allocator &allocator, Extent *&front, uint32_t fileSetSector, UdfVolumeFacts &facts,
                             Extent **block) {
  const uint32_t start = front->Start;
  allocator.Release(front);
  front = nullptr;
  if (const int placed = allocator.AllocateAt(block, start, kUdfDescriptorBlockSectors, true); placed != 0)
    return placed;
  const uint32_t rest = start + kUdfDescriptorBlockSectors;
  if (rest < kUdfFirstAnchor) {
    if (const int kept = allocator.AllocateAt(nullptr, rest, kUdfFirstAnchor - rest, true); kept != 0)
      return kept;
  }
  facts.DescriptorSector = start;
  facts.FileSetSector = fileSetSector;
  facts.PartitionStart = fileSetSector;
  return 0;
}
