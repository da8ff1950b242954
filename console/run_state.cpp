#include "console/run_state.h"

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/reader_factory.h"
#include "platform/file.h"

#include <string>

namespace {

// Opens path into a fresh image object of the run, through the generic
// reader when generic is 1. The engine code; on failure the object holds
// an empty image, and text the reader's reason (empty when it gave none).
int OpenInto(ConsoleRun &run, const char *path, int generic, std::string &text) {
  delete run.image;
  run.image = new OrvekISOControl();
  const int code = run.image->OpenImage(path, generic, nullptr, nullptr);
  text.clear();
  if (code != 0) {
    text = run.image->LastErrorText;
    // A fresh object, so nothing of the failed open lingers in the empty image.
    delete run.image;
    run.image = new OrvekISOControl();
    run.image->NewImage();
  }
  return code;
}

} // namespace

void OpenRunImage(ConsoleRun &run) {
  DiscardRunImage(run);
  run.openFailed = false;
  run.openError = 0;
  run.openErrorText.clear();
  const char *path = run.imagePath.GetData();
  if (!platform::FileExists(path)) {
    run.image = new OrvekISOControl();
    run.image->NewImage();
    run.currentFolder = run.image->Root;
    return;
  }
  std::string why;
  int code = OpenInto(run, path, 0, why);
  // A file named .bin that holds no raw sectors (a plain ISO) opens as the
  // window opens it: through the generic reader, which finds the volume at
  // any spacing. A read that failed again is why the open failed: the
  // generic reader would meet it too and say less of it; one that fails
  // the generic reader is why that one did not open.
  if (code != 0 && code != ISO_ERR_READ && ChooseImageReader(path, 0) == ImageReaderKind::Bin) {
    std::string generic;
    code = OpenInto(run, path, 1, generic);
    if (code == ISO_ERR_READ || why.empty())
      why = generic;
  }
  if (code != 0) {
    run.openFailed = true;
    run.openError = code;
    run.openErrorText = why;
  }
  run.currentFolder = run.image->Root;
}

void DiscardRunImage(ConsoleRun &run) {
  delete run.image;
  run.image = nullptr;
  run.currentFolder = nullptr;
}
