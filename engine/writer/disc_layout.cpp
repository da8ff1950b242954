#include "Torvekisoobject.h"

int OrvekISOControl::WriteDiscLayout(OrvekCDMemMgr *, SaveCallback, uintptr_t) {
  LastErrorText = "Laying an image out for burning is not built yet";
  return ISO_ERR_FAILED;
}
