// The UDF pass of a save: the recognition sequence behind the ISO 9660
// descriptors, the file entries and directories of the whole tree, the file
// set, the two volume descriptor sequences with the closed integrity
// descriptor, and the anchors at 256, 512 (where it is not inside the
// partition) and at the end of the volume.
#include <algorithm>
#include <ctime>
#include <vector>

#include "engine/image/Torvekisoobjtree.h"
#include "platform/clock.h"
#include "engine/writer/in_place_journal.h"
#include "engine/writer/save_run.h"
#include "engine/writer/udf_pass.h"
#include "platform/sector_geometry.h"

namespace {

// The ISO 9660 descriptors in front of the recognition sequence: primary,
// boot record, Joliet, terminator.
uint32_t IsoDescriptorSectors(const SaveRun &run) {
  if (!run.Image.Iso9660)
    return 0;
  return 2 + (run.JolietWritten ? 1 : 0) + (run.BootWritten ? 1 : 0);
}

int WriteRecognitionSequence(SaveRun &run) {
  std::vector<uint8_t> sequence(3 * kSectorBytes);
  FillRecognitionDescriptor(sequence.data(), "BEA01");
  FillRecognitionDescriptor(sequence.data() + kSectorBytes, "NSR02");
  FillRecognitionDescriptor(sequence.data() + 2 * kSectorBytes, "TEA01");
  return run.WriteOrDefer(SaveRun::kDescriptorStart + IsoDescriptorSectors(run), sequence.data(), 3);
}

int WriteAnchor(SaveRun &run, uint32_t sector, uint32_t descriptorSector) {
  uint8_t anchor[kSectorBytes];
  BuildAnchor(sector, descriptorSector, anchor);
  return run.WriteOrDefer(sector, anchor, 1);
}

int WriteEndAnchors(SaveRun &run, OrvekISOMemMgr &allocator, uint32_t descriptorSector) {
  uint32_t end = 0;
  allocator.GetEndSector(&end);
  if (const int reserved = allocator.AllocateAt(nullptr, end, kUdfEndAnchors, true); reserved != 0)
    return reserved;
  std::vector<uint8_t> anchors(size_t(kUdfEndAnchors) * kSectorBytes);
  for (uint32_t i = 0; i < kUdfEndAnchors; ++i)
    BuildAnchor(end + i, descriptorSector, anchors.data() + size_t(i) * kSectorBytes);
  run.UdfEndAnchors = end;
  return run.WriteSectors(end, anchors.data(), kUdfEndAnchors);
}

// The file set of a volume whose partition starts at 16, beside a descriptor
// block that keeps its place: in front of the block where a sector is free
// (readers that scan the partition from its start for the file set stop at
// the block's terminator), else wherever one is. 0 or the allocator's code.
int PlaceFileSetInFront(OrvekISOMemMgr &allocator, uint32_t block, UdfVolumeFacts &facts) {
  uint32_t front = 0;
  allocator.ForEachExtent([&front, block](const _SECTOR_EXTENT &extent) {
    if (front == 0 && !extent.InUse && extent.Start >= kUdfPartitionStart && extent.Start < block)
      front = extent.Start;
  });
  if (front != 0 && allocator.AllocateAt(nullptr, front, 1, true) == 0) {
    facts.FileSetSector = front;
    return 0;
  }
  return allocator.Allocate(nullptr, &facts.FileSetSector, 1);
}

// The allocator's free runs that start in front of the first anchor. During
// a save in place the old volume's sectors are reserved, so it stays whole.
std::vector<FreeSectorRun> FreeRunsInFront(OrvekISOMemMgr &allocator) {
  std::vector<FreeSectorRun> runs;
  allocator.ForEachExtent([&runs](const _SECTOR_EXTENT &extent) {
    if (!extent.InUse && extent.Start < kUdfFirstAnchor)
      runs.push_back(FreeSectorRun{extent.Start, extent.Length});
  });
  return runs;
}

} // namespace

bool DescriptorBlockInFront(const std::vector<FreeSectorRun> &runs, uint32_t anchor, uint32_t *start) {
  // Best fit's choice: the first run of exactly the block's length, else the
  // first of the shortest that hold it.
  constexpr uint32_t kWanted = kUdfDescriptorBlockSectors + 1;
  const FreeSectorRun *best = nullptr;
  uint32_t bestLength = 0;
  for (const FreeSectorRun &run : runs) {
    if (run.Start >= anchor)
      continue;
    const uint32_t length = uint32_t(std::min<uint64_t>(uint64_t(run.Start) + run.Length, anchor) - run.Start);
    if (length < kWanted || (best && length >= bestLength))
      continue;
    best = &run;
    bestLength = length;
    if (length == kWanted)
      break;
  }
  if (best)
    *start = best->Start;
  return best != nullptr;
}

void FillUdfRunFacts(UdfVolumeFacts &facts, const OrvekISOControl &image, const OutputRunState &run) {
  facts.Label = image.Label;
  facts.RecordingTime = platform::NowUtc();
  // The volume set identifier starts with a number unique to this save.
  facts.VolumeSetNumber = uint32_t(platform::NowSeconds());
  facts.NextUniqueId = run.UdfUniqueId;
  facts.Files = run.UdfFileCount;
  facts.Directories = run.UdfDirectoryCount;
}

int WriteUdfPass(SaveRun &run) {
  OrvekISOControl &image = run.Image;
  OrvekOuputControl &control = run.Control;
  // The control's allocator: the run's own in a save as a new file, the
  // image's in a save in place.
  OrvekISOMemMgr &allocator = *control.RunAllocator();
  InPlaceJournal *journal = control.Journal;
  // The sequence goes over whatever the old volume had there.
  if (journal)
    journal->KeepEverything(true);
  int result = WriteRecognitionSequence(run);
  if (journal)
    journal->KeepEverything(false);
  UdfVolumeFacts facts;
  _SECTOR_EXTENT *blockRun = nullptr, *fileSetRun = nullptr; // the runs stay with the allocator
  if (result == 0 && run.UdfFileSet) {
    result = PlaceInSeparatePartition(allocator, run.UdfFront, run.UdfFileSet->Start, facts, &blockRun);
    control.UdfPartitionStart = facts.PartitionStart;
  } else if (result == 0 && run.UdfPartitionApart) {
    facts.DescriptorSector = run.UdfBlockInPlace ? run.UdfBlockInPlace : run.UdfBlockApart->Start;
    facts.FileSetSector = facts.PartitionStart = control.UdfPartitionStart = run.UdfPartitionApart;
  } else if (result == 0 && run.UdfBlockInPlace) {
    facts.DescriptorSector = run.UdfBlockInPlace;
    result = PlaceFileSetInFront(allocator, run.UdfBlockInPlace, facts);
  } else if (result == 0) {
    result = PlaceUdfVolumeDescriptors(allocator, FreeRunsInFront(allocator), kUdfFirstAnchor, facts, &blockRun,
                                       &fileSetRun);
  }
  uint8_t rootIcb[16] = {};
  if (result == 0)
    result = image.Root->WriteUdfEntries(&control, rootIcb);
  if (result != 0)
    return result;
  // What follows goes over fixed places or puts the new volume in force.
  if (journal)
    journal->KeepEverything(true);

  FillUdfRunFacts(facts, image, control);
  // Readers that take the file set sequence from the partition's start
  // look for its terminator right behind it.
  const bool terminated = run.UdfFileSet || run.UdfPartitionApart;
  std::vector<uint8_t> fileSet(size_t(terminated ? 2 : 1) * kSectorBytes);
  BuildFileSetDescriptor(facts, rootIcb, fileSet.data());
  if (terminated)
    BuildTerminatingDescriptor(facts.FileSetSector + 1 - facts.PartitionStart, fileSet.data() + kSectorBytes);
  // In place over the old file set it goes last (below).
  if (!run.UdfPartitionApart &&
      (result = run.WriteSectors(facts.FileSetSector, fileSet.data(), uint32_t(fileSet.size() / kSectorBytes))) != 0)
    return result;

  uint32_t end = 0;
  allocator.GetEndSector(&end);
  facts.PartitionLength = end - facts.PartitionStart;
  std::vector<uint8_t> block(size_t(kUdfDescriptorBlockSectors) * kSectorBytes);
  BuildUdfDescriptorBlock(facts, block.data());
  // A block of a place of its own is written before anchors name it. One in
  // the old block's place is named by the old anchors too: the anchors come
  // first (naming the old volume until then), the block last, as the one
  // write that puts the new volume in force. In a save in place the fixed
  // anchors and such a block wait for the ISO 9660 descriptors (see
  // SaveRun::Deferred).
  const bool inPlace = run.UdfBlockInPlace != 0;
  if (!inPlace && (result = run.WriteSectors(facts.DescriptorSector, block.data(), kUdfDescriptorBlockSectors)) != 0)
    return result;
  if ((result = WriteEndAnchors(run, allocator, facts.DescriptorSector)) != 0)
    return result;
  // The fixed anchors exist only where the reservation got the sector.
  if (run.Udf256 && (result = WriteAnchor(run, run.Udf256->Start, facts.DescriptorSector)) != 0)
    return result;
  if (run.Udf512 && (result = WriteAnchor(run, run.Udf512->Start, facts.DescriptorSector)) != 0)
    return result;
  if (inPlace && (result = run.WriteOrDefer(facts.DescriptorSector, block.data(), kUdfDescriptorBlockSectors)) != 0)
    return result;
  // Until here the new descriptors lead to the old file set, and so to the
  // old volume, which stays held; from here on to the new one.
  if (run.UdfPartitionApart)
    return run.WriteOrDefer(facts.FileSetSector, fileSet.data(), 2);
  return 0;
}
