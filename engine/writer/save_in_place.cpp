#include "Torvekisoobject.h"

int OrvekISOControl::SaveInPlace(SaveCallback, uintptr_t) {
  LastErrorText = "Saving in place is not built yet";
  return ISO_ERR_FAILED;
}
