/*
 * Keeps the percentage on screen in one value, so a step that would print the same number is
 * skipped and an erase resets it to force the next print.
 */
#include "console/progress.h"

#include <cstdio>

#include "engine/writer/Torvekoutputcontrol.h"
#include "console/messages.h"

namespace {

// The value on the screen; -1 when none is.
int g_shownPercent = -1;

} // namespace

void PrintFirstPercent() {
  std::printf(kMsgPercentFirst, 0);
  g_shownPercent = 0;
}

void PrintNextPercent(uint64_t done, uint64_t total) {
  if (total == 0)
    return;
  // For example, 3 of 8 gives 37, and done past total shows 100.
  const int percent = int(done >= total ? 100 : done * 100 / total);
  if (percent == g_shownPercent)
    return;
  std::printf(kMsgPercentNext, percent);
  g_shownPercent = percent;
}

void ErasePercent() {
  std::fputs(kMsgPercentErase, stdout);
  g_shownPercent = -1;
}

int PrintProgress(void *, uintptr_t, int code, uintptr_t a, uintptr_t b) {
  if (code == SAVE_PROGRESS)
    PrintNextPercent(a, b);
  return 0;
}
