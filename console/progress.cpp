#include "console/progress.h"

#include <cstdio>

#include "engine/writer/Torvekoutputcontrol.h"
#include "console/messages.h"

void PrintFirstPercent() { std::printf(kMsgPercentFirst, 0); }

void PrintNextPercent(uint64_t done, uint64_t total) {
  if (total == 0)
    return;
  const uint64_t percent = done >= total ? 100 : done * 100 / total;
  std::printf(kMsgPercentNext, int(percent));
}

int PrintProgress(void *, uintptr_t, int code, uintptr_t a, uintptr_t b) {
  if (code == SAVE_PROGRESS)
    PrintNextPercent(a, b);
  return 0;
}
