// The fixed places of a saved image: the volume descriptor area behind the
// system area, and the areas the Xbox and UDF structures need at fixed
// sectors, reserved before anything else is placed.
#include "engine/writer/save_run.h"
#include "engine/writer/udf_descriptors.h"

namespace {

constexpr uint32_t kXboxAreaStart = 32;
constexpr uint32_t kXboxAreaSectors = 232; // sectors 32 to 263
constexpr uint32_t kUdfAnchor1 = 256;
constexpr uint32_t kUdfAnchor2 = 512;

_SECTOR_EXTENT *ReserveExactly(OrvekISOMemMgr &allocator, uint32_t start, uint32_t count) {
  _SECTOR_EXTENT *extent = nullptr;
  return allocator.AllocateAt(&extent, start, count, true) == 0 ? extent : nullptr;
}

// Sets the partition of a new UDF volume apart (SaveRun::UdfFront and
// UdfFileSet) before anything else is placed, so that every file and
// directory lands behind its start. Where a client's reservation took any
// of those sectors, the volume's space starts at sector 16 instead.
void ReserveSeparatePartition(SaveRun &run) {
  if (!run.Udf256)
    return;
  // The free run that ends at the anchor, behind the descriptor area.
  uint32_t front = kUdfAnchor1;
  run.Allocator.ForEachExtent([&front](const _SECTOR_EXTENT &extent) {
    if (!extent.InUse && extent.Start < kUdfAnchor1 && extent.Start + extent.Length >= kUdfAnchor1)
      front = extent.Start;
  });
  if (kUdfAnchor1 - front < kUdfDescriptorBlockSectors)
    return;
  run.UdfFront = ReserveExactly(run.Allocator, front, kUdfAnchor1 - front);
  run.UdfFileSet = run.UdfFront ? ReserveExactly(run.Allocator, kUdfSeparatePartitionStart, 2) : nullptr;
  if (run.UdfFront && !run.UdfFileSet) {
    run.Allocator.Release(run.UdfFront);
    run.UdfFront = nullptr;
  }
}

} // namespace

uint32_t DescriptorAreaSectors(const OrvekISOControl &image, bool jolietWritten, bool boot) {
  if (image.Xbox)
    return 16;
  if (!image.Udf)
    return 4; // primary, boot record, Joliet, terminator at most
  if (!image.Iso9660)
    return 8;
  // The recognition sequence follows the ISO 9660 descriptors directly and
  // one sector behind it stays zero.
  return 2 + (jolietWritten ? 1 : 0) + (boot ? 1 : 0) + 4;
}

int ReserveFixedAreas(SaveRun &run) {
  if (run.Image.Xbox && !ReserveExactly(run.Allocator, kXboxAreaStart, kXboxAreaSectors))
    return ISO_ERR_NO_SPACE;
  if (run.Image.Udf) {
    // A client's fixed reservation may already hold these; the anchors are
    // then left out there.
    run.Udf256 = ReserveExactly(run.Allocator, kUdfAnchor1, 1);
    ReserveSeparatePartition(run);
    // Inside a partition of its own the sector is the partition's.
    if (!run.UdfFileSet)
      run.Udf512 = ReserveExactly(run.Allocator, kUdfAnchor2, 1);
  }
  return 0;
}
