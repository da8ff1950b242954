// The erase run: a minimal blank of the rewritable disc in the chosen
// writer. The dialog moves its gauge by its own timer meanwhile.
#include "engine/device/checked_commands.h"
#include "gui/burn/burn_thread.h"

void TBurnThread::EraseDisc() {
  TakeEraseSettings();
  Result = kBurnOk;
  // A refused blank is reported, not passed over: the disc is then not
  // blank, and a burn started on the strength of the erase would fail later.
  if (EraseAllowed && !CheckedBlank(Drive))
    Result = kBurnFailed;
}
