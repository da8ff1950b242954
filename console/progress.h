#pragma once
// Percentages printed in place: "%3d%%" once, then four backspaces and the
// new value at every step that changes it (a save reports a step per file,
// and printing the same value again only costs the terminal).
#include <cstdint>

// Prints the first value, 0%.
void PrintFirstPercent();
// Prints done x 100 / total in place of the last value; nothing when total
// is 0 or the value is the one shown. Computed in 64 bits and capped at 100, so large images and stray
// counts never show a wrapped value.
void PrintNextPercent(uint64_t done, uint64_t total);
// Erases the value shown (four backspaces); the next step prints again.
void ErasePercent();
// The console's save callback: code 1 (progress, a of b) prints the next
// percentage; every code is answered with 0.
int PrintProgress(void *control, uintptr_t user, int code, uintptr_t a, uintptr_t b);
