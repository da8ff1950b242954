// Stand-ins for the image object's boot-image members, compiled into vesk
// only while the engine does not define them yet (see CMakeLists.txt): the
// console then reports -ab as refused instead of failing to link.
#include "Torvekisoobject.h"

int OrvekISOControl::SetBootImage(const char *, uint32_t, uint32_t, uint32_t) {
  LastErrorText = "El Torito boot images are not built yet";
  return ISO_ERR_FAILED;
}

void OrvekISOControl::RemoveBootImage() {}
