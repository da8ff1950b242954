// The El Torito pass of a save: the boot catalog and boot image(s) go to new
// places and the boot record descriptor is kept for the descriptor set.
#include "engine/writer/save_run.h"

int WriteBootPass(SaveRun &run) {
  if (!run.Image.HasBootImage())
    return 0;
  const int result = run.Image.WriteBootCatalog(&run.Control, run.BootRecord);
  run.BootWritten = result == 0;
  return result;
}
