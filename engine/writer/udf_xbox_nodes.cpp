#include "engine/writer/udf_xbox_nodes.h"

#include <algorithm>

#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"

namespace {

// Sectors below this are the system area: no file's data lies there.
constexpr uint32_t kFirstDataSector = 16;

} // namespace

void SortChildrenByName(OrvekISONodeTree *folder, bool shortNames) {
  // Children waiting for their 8.3 names get them in attach order, which
  // the sort is about to change.
  folder->NameChildren();
  // Without regard to case; stable, so equal names keep their order.
  std::stable_sort(folder->Children.begin(), folder->Children.end(),
                   [shortNames](const OrvekISONodeObject *a, const OrvekISONodeObject *b) {
                     return (shortNames ? OrvekISONodeTree::CompareShortNames(a, b)
                                        : OrvekISONodeTree::CompareLongNames(a, b)) < 0;
                   });
}

bool PlacedByRun(const OrvekISONodeFile *file, const RecordTarget &target) {
  return file->PlacedFor == target.PlacedFor && file->PlacedSector >= kFirstDataSector;
}

int EnsureDataPlaced(OrvekISONodeFile *file, RecordTarget &target) {
  if (PlacedByRun(file, target))
    return 0;
  // Only the data is wanted: without record slots the file-data writer
  // places and writes it and builds no ISO 9660 or Rock Ridge record.
  const int written = target.WriteChild(file, nullptr, nullptr);
  if (written != 0)
    return written;
  // A disk file that turned out empty needs no place of its data.
  return file->Size == 0 || PlacedByRun(file, target) ? 0 : int(ISO_ERR_FAILED);
}

int PlaceEmptyFile(OrvekISONodeFile *file, RecordTarget &target, PlacedSectors &run) {
  const int taken = target.Allocate(1, run);
  if (taken == 0)
    file->PlacedSector = run.Start;
  return taken;
}
