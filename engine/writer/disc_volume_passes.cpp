// The Xbox and UDF volumes of a disc layout: the node writers place their
// entries on the disc; the volume structures (header, recognition sequence,
// descriptors, file set, anchors) become blocks of the disc's temporary
// file, taken in the order a saved file takes them.
#include <cstring>
#include <vector>

#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/writer/disc_layout.h"
#include "engine/writer/udf_descriptors.h"
#include "engine/writer/udf_pass.h"
#include "engine/writer/xbox_volume.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kEndAnchors = 300;
constexpr uint32_t kUdfAnchorSectors[2] = {256, 512};

int AttachRecognitionSequence(DiscRun &run) {
  std::vector<uint8_t> sequence(3 * kSectorBytes);
  FillRecognitionDescriptor(sequence.data(), "BEA01");
  FillRecognitionDescriptor(sequence.data() + kSectorBytes, "NSR02");
  FillRecognitionDescriptor(sequence.data() + 2 * kSectorBytes, "TEA01");
  return run.AttachBlock(run.Recognition, sequence.data(), uint32_t(sequence.size()));
}

int AttachEndAnchors(DiscRun &run, uint32_t descriptorSector) {
  uint32_t end = 0;
  run.Disc.GetEndSector(&end);
  _CD_SECTOR_EXTENT *extent = nullptr;
  if (const int reserved = run.Disc.AllocateAt(&extent, end, kEndAnchors, true); reserved != 0)
    return reserved;
  std::vector<uint8_t> anchors(size_t(kEndAnchors) * kSectorBytes);
  for (uint32_t i = 0; i < kEndAnchors; ++i)
    BuildAnchor(end + i, descriptorSector, anchors.data() + size_t(i) * kSectorBytes);
  return run.AttachBlock(extent, anchors.data(), uint32_t(anchors.size()));
}

// The anchors at 256 and 512 of the session, and of the volume a continued
// disc rewrites in place.
int AttachFixedAnchors(DiscRun &run, uint32_t descriptorSector) {
  for (int k = 0; k < 2; ++k) {
    uint8_t anchor[kSectorBytes];
    if (run.UdfAnchors[k]) {
      BuildAnchor(run.UdfAnchors[k]->Start, descriptorSector, anchor);
      if (const int attached = run.AttachBlock(run.UdfAnchors[k], anchor, kSectorBytes))
        return attached;
    }
    if (run.UdfAnchorRows[k])
      BuildAnchor(kUdfAnchorSectors[k], descriptorSector, run.UdfAnchorRows[k]);
  }
  return 0;
}

// The disc's free runs in front of the session's first anchor. The disc
// answers sector by sector, which over 256 sectors is cheap.
std::vector<FreeSectorRun> FreeRunsInFront(DiscRun &run, uint32_t anchor) {
  std::vector<FreeSectorRun> runs;
  for (uint32_t sector = run.F; sector < anchor; ++sector) {
    if (run.Disc.FindExtent(sector))
      continue;
    if (runs.empty() || runs.back().Start + runs.back().Length != sector)
      runs.push_back(FreeSectorRun{sector, 0});
    ++runs.back().Length;
  }
  return runs;
}

} // namespace

int WriteUdfPassToDisc(DiscRun &run) {
  OrvekISOControl &image = run.Facts.Image;
  OrvekCDOuputControl &control = run.Control;
  int result = AttachRecognitionSequence(run);
  UdfVolumeFacts facts;
  _CD_SECTOR_EXTENT *descriptorBlock = nullptr, *fileSet = nullptr;
  if (result == 0 && run.UdfFileSet) {
    result = PlaceInSeparatePartition(run.Disc, run.UdfFront, run.UdfFileSet->Start, facts, &descriptorBlock);
    run.Control.UdfPartitionStart = facts.PartitionStart;
  } else if (result == 0) {
    const uint32_t anchor = run.F + kUdfFirstAnchor;
    result =
        PlaceUdfVolumeDescriptors(run.Disc, FreeRunsInFront(run, anchor), anchor, facts, &descriptorBlock, &fileSet);
  }
  uint8_t rootIcb[16] = {};
  if (result == 0)
    result = image.Root->WriteUdfToDisc(&control, rootIcb);
  if (result != 0)
    return result;

  // Without an extent of its own the file set is the block's last sector.
  const bool fileSetInBlock = !fileSet && !run.UdfFileSet;
  const uint32_t blockSectors = kUdfDescriptorBlockSectors + (fileSetInBlock ? 1 : 0);
  std::vector<uint8_t> block(size_t(blockSectors) * kSectorBytes);
  uint8_t fileSetBytes[kSectorBytes];
  FillUdfRunFacts(facts, image, control);
  if (!run.UdfFileSet)
    BuildFileSetDescriptor(facts, rootIcb,
                           fileSet ? fileSetBytes : block.data() + size_t(kUdfDescriptorBlockSectors) * kSectorBytes);
  if (fileSet && (result = run.AttachBlock(fileSet, fileSetBytes, kSectorBytes)) != 0)
    return result;
  if (run.UdfFileSet) {
    // The file set and its terminator, as a saved image has them.
    std::vector<uint8_t> sequence(2 * kSectorBytes);
    BuildFileSetDescriptor(facts, rootIcb, sequence.data());
    BuildTerminatingDescriptor(1, sequence.data() + kSectorBytes);
    if ((result = run.AttachBlock(run.UdfFileSet, sequence.data(), uint32_t(sequence.size()))) != 0)
      return result;
  }

  // Without a partition of its own the partition starts at sector 16 of the
  // disc whatever the session's first sector, so the addresses it gives are
  // the disc's own.
  uint32_t end = 0;
  run.Disc.GetEndSector(&end);
  facts.PartitionLength = end - facts.PartitionStart;
  BuildUdfDescriptorBlock(facts, block.data());
  if ((result = run.AttachBlock(descriptorBlock, block.data(), uint32_t(block.size()))) != 0 ||
      (result = AttachEndAnchors(run, facts.DescriptorSector)) != 0)
    return result;
  return AttachFixedAnchors(run, facts.DescriptorSector);
}

int WriteXboxPassToDisc(DiscRun &run) {
  std::vector<uint8_t> rootEntry(kSectorBytes, 0xFF);
  int result = run.Facts.Image.Root->WriteXboxToDisc(&run.Control, rootEntry.data());
  if (result != 0)
    return result;
  run.Facts.XboxRootSector = get_le32(rootEntry.data() + 4);
  run.Facts.XboxRootSize = get_le32(rootEntry.data() + 8);
  uint8_t header[kXboxHeaderSectors * kSectorBytes];
  BuildXboxHeader(run.Facts.XboxRootSector, run.Facts.XboxRootSize, header);
  if (run.XboxHeaderRow)
    std::memcpy(run.XboxHeaderRow, header, sizeof header);
  return run.AttachBlock(run.XboxHeader, header, sizeof header);
}

int WriteXboxDescriptorsToDisc(DiscRun &run) {
  uint32_t &size = run.Facts.VolumeSize;
  if (const uint32_t over = size % kXboxVolumeGranule; over != 0) {
    // Zero extents: they read as zeros without a source.
    run.Disc.AllocateAt(nullptr, size, kXboxVolumeGranule - over, true);
    run.Disc.GetEndSector(&size);
  }
  uint8_t descriptors[2 * kSectorBytes];
  BuildXboxPrimaryDescriptor(size, descriptors);
  BuildSetTerminator(descriptors + kSectorBytes);
  return run.AttachBlock(run.Descriptors, descriptors, sizeof descriptors);
}
