#include "console/run_state.h"

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/file.h"

void OpenRunImage(ConsoleRun &run) {
  DiscardRunImage(run);
  run.openFailed = false;
  run.openError = 0;
  run.openErrorText.clear();
  run.image = new OrvekISOControl();
  const char *path = run.imagePath.GetData();
  if (!platform::FileExists(path)) {
    run.image->NewImage();
  } else if (const int opened = run.image->OpenImage(path, 0, nullptr, nullptr); opened != 0) {
    // A fresh object, so nothing of the failed open lingers in the empty image.
    run.openErrorText = run.image->LastErrorText;
    delete run.image;
    run.image = new OrvekISOControl();
    run.image->NewImage();
    run.openFailed = true;
    run.openError = opened;
  }
  run.currentFolder = run.image->Root;
}

void DiscardRunImage(ConsoleRun &run) {
  delete run.image;
  run.image = nullptr;
  run.currentFolder = nullptr;
}
