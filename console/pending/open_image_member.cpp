// Stand-in for the image object's OpenImage, compiled into vesk only while
// the engine does not define the member yet (see CMakeLists.txt). The
// engine's open routine does the whole work; the member is that routine.
#include "Torvekisoobject.h"
#include "open_image.h"

int OrvekISOControl::OpenImage(const char *path, int generic, OpenTimeCallback callback, void *userData) {
  return OpenImageInto(*this, path, generic, callback, userData);
}
