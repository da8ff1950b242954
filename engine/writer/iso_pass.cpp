// The ISO 9660 pass of a save: the tree (directories, file data, Joliet and
// Rock Ridge records) from the root down, then the path tables of the
// primary and the Joliet tree, each type L and type M in sectors of its own.
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/save_run.h"

namespace {

int WritePathTables(SaveRun &run, const PathLevels &levels, PathTablePlace &place) {
  for (int type = 0; type < 2; ++type) {
    _bufferPtr<char> table(0);
    uint32_t size = 0;
    int result = run.Image.BuildPathTable(levels, table, size, type);
    if (result != 0)
      return result;
    if ((result = run.PlaceAndWrite(table.GetData(), size, type == 0 ? &place.LSector : &place.MSector)) != 0)
      return result;
    place.Size = size;
  }
  run.Control.ReportProgress((place.Size + SaveRun::kSectorBytes - 1) / SaveRun::kSectorBytes);
  return 0;
}

} // namespace

int WriteIsoPass(SaveRun &run) {
  OrvekOuputControl &control = run.Control;
  int result = run.Image.Root->WriteIsoRecords(&control, run.PrimaryRoot, run.JolietWritten ? run.JolietRoot : nullptr);
  if (result != 0)
    return result;
  control.ReportStage(nullptr);
  if ((result = WritePathTables(run, control.PrimaryPathLevels, run.PrimaryTables)) != 0)
    return result;
  if (run.JolietWritten)
    result = WritePathTables(run, control.JolietPathLevels, run.JolietTables);
  return result;
}
