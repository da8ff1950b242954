#include <cstdio>

#include "Torvekisoobjtree.h"
#include "console_output.h"
#include "console_state.h"
#include "image_commands.h"
#include "iso_error.h"
#include "messages.h"

void ExtractMatching(const char *target, const char *pattern, OrvekISONodeTree *folder) {
  for (OrvekISONodeObject *entry : MatchingEntries(folder, pattern, false)) {
    std::printf(kMsgExtracting, entry->Name.GetData());
    const int code = entry->ExtractToDisk(target, 1, nullptr, 0);
    if (code != 0) {
      SetConsoleColour(kColourBrightRed);
      std::printf(kMsgErrorQuoted, GetEngineErrorText(uint32_t(code)).GetData());
      SetConsoleColour(kColourNormal);
      ConsoleError = code;
      return;
    }
    std::fputs("ok", stdout);
    std::fputs("\r\n", stdout);
  }
}
