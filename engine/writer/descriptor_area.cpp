// The fixed places of a saved image: the volume descriptor area behind the
// system area, and the areas the Xbox and UDF structures need at fixed
// sectors, reserved before anything else is placed.
#include "engine/writer/save_run.h"

namespace {

constexpr uint32_t kXboxAreaStart = 32;
constexpr uint32_t kXboxAreaSectors = 232; // sectors 32 to 263
constexpr uint32_t kUdfAnchor1 = 256;
constexpr uint32_t kUdfAnchor2 = 512;

_SECTOR_EXTENT *ReserveExactly(OrvekISOMemMgr &allocator, uint32_t start, uint32_t count) {
  _SECTOR_EXTENT *extent = nullptr;
  return allocator.AllocateAt(&extent, start, count, true) == 0 ? extent : nullptr;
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
    run.Udf512 = ReserveExactly(run.Allocator, kUdfAnchor2, 1);
  }
  return 0;
}
