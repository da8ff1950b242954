// The El Torito, Xbox and UDF passes of a save. Their writers are not part
// of the engine yet; until they are, a save that needs one of them fails
// with an explanation instead of writing an image that silently lacks the
// structures asked for.
#include "save_run.h"

namespace {

int NotBuilt(SaveRun &run, const char *what) {
  run.Image.LastErrorText = std::string("Writing ") + what + " is not available yet";
  return ISO_ERR_FAILED;
}

} // namespace

bool WantsBootRecord(const OrvekISOControl &image) {
  const bool bootFile = image.BootFilePath.GetSize() > 0 && image.BootFilePath[0] != 0;
  return bootFile || image.BootImageExtent != nullptr || image.BootEntryExtents.GetCount() > 0;
}

int WriteBootPass(SaveRun &run) { return NotBuilt(run, "El Torito boot records"); }
int WriteXboxPass(SaveRun &run) { return NotBuilt(run, "Xbox file systems"); }
int WriteUdfPass(SaveRun &run) { return NotBuilt(run, "UDF file systems"); }
int WriteXboxDescriptors(SaveRun &run) { return NotBuilt(run, "Xbox file systems"); }
