// Whether a save lays out El Torito structures.
#include "engine/writer/save_run.h"

bool WantsBootRecord(const OrvekISOControl &image) {
  const bool bootFile = image.BootFilePath.GetSize() > 0 && image.BootFilePath[0] != 0;
  return bootFile || image.BootImageExtent != nullptr || image.BootEntryExtents.GetCount() > 0;
}
