#include <cstdio>
#include <string>

#include "engine/image/Torvekisoobjtree.h"
#include "console/console_output.h"
#include "console/console_state.h"
#include "console/image_commands.h"
#include "console/messages.h"
#include "console/path_helpers.h"

namespace {

// Names no folder can sensibly carry: an empty one (from a leading, doubled
// or trailing separator) and the two that mean this folder and its parent
// to every reader and would never extract.
bool IsFolderName(const std::string &name) { return !name.empty() && name != "." && name != ".."; }

// Walks or makes one folder per component; false at the first that fails.
bool MakeComponents(const std::string &path, OrvekISONodeTree *level) {
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type end = start;
    while (end < path.size() && !IsImagePathSeparator(path[end]))
      ++end;
    const std::string name = NormalizedNodeName(path.substr(start, end - start).c_str());
    if (!IsFolderName(name))
      return false;
    if (OrvekISONodeObject *child = level->FindChild(name.c_str())) {
      if (!child->IsFolder())
        return false;
      level = static_cast<OrvekISONodeTree *>(child);
    } else {
      OrvekISONodeTree *made = nullptr;
      if (level->NewFolder(&made, name.c_str()) != 0 || !made)
        return false;
      level = made;
    }
    if (end == path.size())
      return true;
    start = end + 1;
  }
}

} // namespace

void CreateFolderPath(const char *path, OrvekISONodeTree *folder) {
  std::printf(kMsgCreatingFolder, path);
  if (!MakeComponents(path, folder)) {
    SetConsoleColour(kColourBrightRed);
    std::fputs(kMsgCannotCreatePath, stdout);
    SetConsoleColour(kColourNormal);
    ConsoleError = 1;
    return;
  }
  std::fputs(kMsgOkLine, stdout);
}
