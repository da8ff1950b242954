/*
 * Gathers the track rows of the drive the open image was read from, pads a newly laid-out session
 * up to the shortest length a drive accepts, and rewrites the start of an overwritable disc so
 * that its volume descriptors describe the new session. MeasureSession runs after the layout and
 * rewinds the virtual disc. CheckDescriptorRewrite can be called before any write, and
 * RewriteDescriptors calls it again itself. The rewrite then writes zeros, then the descriptors,
 * then each fixed block, flushing the drive cache after the descriptors and after each block.
 */
#include "gui/burn/continue_session.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/checked_commands.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "gui/burn/burn_roads.h"
#include "platform/sector_geometry.h"

namespace {

// The shortest session in sectors; MeasureSession pads any shorter session up to this.
constexpr uint32_t kShortestSession = 300;
// The size of both the zero block and the descriptor block; a drive whose MaxTransfer is below it
// is refused.
constexpr uint32_t kRewriteBytes = kRewriteSectors * kSectorBytes;
// A fixed block replaces a few sectors (system area, headers, anchors);
// one larger than this is not written.
constexpr uint32_t kLargestFixedRun = 256;

} // namespace

// Yields an empty list when there is no open image or its reader is not a raw drive reader;
// otherwise it keeps only the descriptor rows whose POINT is a track.
std::vector<_ORVEK_TRACK_STRUCTURE> OpenDiscTracks(const TBurnThread &thread) {
  if (thread.Image == nullptr)
    return {};
  auto *reader = dynamic_cast<OrvekRawCDImageFile *>(thread.Image->Reader);
  if (reader == nullptr)
    return {};
  std::vector<_ORVEK_TRACK_STRUCTURE> tracks;
  for (const _ORVEK_TRACK_STRUCTURE &row : DescriptorRows(*reader))
    if (IsTrackPoint(row.Point))
      tracks.push_back(row);
  return tracks;
}

bool MeasureSession(BurnSource &source, uint32_t first, uint32_t &end) {
  OrvekCDMemMgr &disc = *source.Disc;
  disc.Seek(0, 2);
  // The virtual disc's size in whole sectors; any partial sector at the end is dropped.
  end = uint32_t(disc.Tell() / kSectorBytes);
  // Example: first 1000 and end 1100 give a 100-sector session, so 200 zero sectors are allocated
  // at 1100 and end becomes 1300. When end is not past first, nothing is padded.
  if (end > first && end - first < kShortestSession) {
    if (disc.AllocateAt(nullptr, end, kShortestSession - (end - first), true) != 0)
      return false;
    disc.Seek(0, 2);
    end = uint32_t(disc.Tell() / kSectorBytes);
  }
  // Rewinds the disc so that later reads start at offset zero.
  disc.Seek(0, 0);
  return true;
}

int CheckDescriptorRewrite(const TBurnThread &thread, const BurnSource &source) {
  if (thread.MaxTransfer < kRewriteBytes)
    return kBurnShortRead;
  // Descriptors past the 16 sectors a rewrite carries would be left out,
  // and the disc would start with a cut volume descriptor set.
  if (!source.Disc || source.Disc->DescriptorSectors > kRewriteSectors)
    return kBurnFailed;
  return 0;
}

int RewriteDescriptors(TBurnThread &thread, BurnSource &source, uint32_t first, uint32_t base) {
  if (const int code = CheckDescriptorRewrite(thread, source))
    return code;
  OrvekCDMemMgr &disc = *source.Disc;
  // Holds the image's old sectors 16-31, so a layout with fewer than 16 descriptor sectors keeps
  // the old contents behind its own descriptors.
  std::vector<uint8_t> buffer(kRewriteBytes, 0);
  if (thread.Image->ReadSectors(16, kRewriteSectors, buffer.data()) != 0)
    return kBurnShortRead;
  const std::vector<uint8_t> zeros(kRewriteBytes, 0);
  if (!thread.WriteChunk(int32_t(base), kRewriteSectors, zeros.data(), kRewriteBytes))
    return kBurnFailed;
  // The earlier check keeps this at or under kRewriteBytes, so the read fits in the buffer.
  const size_t descriptorBytes = size_t(disc.DescriptorSectors) * kSectorBytes;
  if (disc.Seek(int64_t(first + 16) * kSectorBytes, 0) != 0 ||
      disc.Read(buffer.data(), descriptorBytes) != descriptorBytes)
    return kBurnShortRead;
  if (!thread.WriteChunk(int32_t(base + 16), kRewriteSectors, buffer.data(), kRewriteBytes) ||
      !CheckedSynchronizeCache(thread.Drive))
    return kBurnFailed;

  for (int i = 0; i < disc.FixedBlocks.GetCount(); ++i) {
    const _CD_FIXED_BLOCK &block = disc.FixedBlocks[i];
    if (block.Buffer == nullptr || block.SectorCount == 0)
      continue;
    // Widens the block to 16-sector boundaries. Example: FirstSector 37 with 3 sectors gives from
    // 32, to 48 and n 16. The 64-bit sum cannot wrap near the top of the sector range.
    const uint32_t from = block.FirstSector & ~15u;
    const uint64_t to = (uint64_t(block.FirstSector) + block.SectorCount + 15) & ~uint64_t(15);
    const uint32_t n = uint32_t(to - from);
    if (n > kLargestFixedRun)
      return kBurnFailed;
    std::vector<uint8_t> sectors(size_t(n) * kSectorBytes, 0);
    if (thread.Image->ReadSectors(from, n, sectors.data()) != 0)
      return kBurnShortRead;
    // Places the block over the sectors read around it, at its offset from the rounded start.
    std::memcpy(sectors.data() + size_t(block.FirstSector - from) * kSectorBytes, block.Buffer,
                size_t(block.SectorCount) * kSectorBytes);
    // The run is written at the absolute sector from, with no base added.
    if (!thread.WriteChunk(int32_t(from), n, sectors.data(), n * kSectorBytes) ||
        !CheckedSynchronizeCache(thread.Drive))
      return kBurnFailed;
  }
  return 0;
}
