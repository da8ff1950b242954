#include "console/console_output.h"

#include <unistd.h>

#include <cstdio>

namespace {

bool g_colours = false; // standard output is a terminal

} // namespace

void InitConsoleOutput() { g_colours = isatty(STDOUT_FILENO) == 1; }

const char *AnsiColourSequence(uint16_t attribute) {
  // Indexed by the attribute's low nibble. ANSI numbers its colours with red
  // in bit 0 and blue in bit 2, the console attributes the other way round;
  // the bright bit selects the 90s range. Plain white is the terminal's
  // default, so it resets instead of forcing a colour.
  static const char *const kSequences[16] = {
      "\033[30m", "\033[34m", "\033[32m", "\033[36m", "\033[31m", "\033[35m", "\033[33m", "\033[0m",
      "\033[90m", "\033[94m", "\033[92m", "\033[96m", "\033[91m", "\033[95m", "\033[93m", "\033[97m",
  };
  return kSequences[attribute & 0x0F];
}

void SetConsoleColour(uint16_t attribute) {
  if (g_colours)
    std::fputs(AnsiColourSequence(attribute), stdout);
}
