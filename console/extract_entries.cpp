#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "console/console_output.h"
#include "console/console_state.h"
#include "console/image_commands.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "console/messages.h"
#include "platform/file.h"
#include "platform/text.h"

void PrintErrorDetails(const std::string &text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty())
      std::printf(kMsgErrorDetail, platform::ShownText(line).c_str());
}

void PrintEngineError(int code, const std::string &text) {
  const size_t end = text.find('\n');
  if (code != ISO_ERR_FAILED || text.empty() || end == 0) {
    std::printf(kMsgErrorQuoted, GetEngineErrorText(uint32_t(code)).GetData());
    std::fputs("\r\n", stdout);
    PrintErrorDetails(text);
    return;
  }
  std::printf(kMsgErrorQuoted, platform::ShownText(text.substr(0, end)).c_str());
  std::fputs("\r\n", stdout);
  if (end != std::string::npos)
    PrintErrorDetails(text.substr(end + 1));
}

namespace {

// The entries below folder that the image's loaders skipped: an extraction
// of that folder is missing them, which the run must not call a success.
void ReportSkippedBelow(OrvekISONodeTree *folder) {
  const OrvekISOControl *image = folder->Image;
  std::string prefix = GetNodePath(folder, false);
  if (prefix != "\\")
    prefix += "\\";
  std::string below;
  unsigned count = 0;
  for (const std::string &note : image->SkippedEntries)
    if (note.compare(0, prefix.size(), prefix) == 0) {
      below += note + "\n";
      ++count;
    }
  if (prefix == "\\")
    count = image->SkippedCount; // the notes are capped; the count is not
  if (count == 0)
    return;
  SetConsoleColour(kColourBrightRed);
  std::printf(kMsgSkippedEntries, count);
  PrintErrorDetails(below);
  SetConsoleColour(kColourNormal);
  ConsoleError = 1;
}

} // namespace

// Every matching entry is extracted, whatever failed before it, until the
// disk is full; each failure is shown with what went wrong, the entries a
// full disk kept from being tried are named, and the run ends with an error.
void ExtractMatching(const char *target, const char *pattern, OrvekISONodeTree *folder) {
  if (!platform::IsDirectory(target)) {
    SetConsoleColour(kColourBrightRed);
    std::printf(kMsgNoTargetFolder, target);
    SetConsoleColour(kColourNormal);
    ConsoleError = 1;
    return;
  }
  const std::vector<OrvekISONodeObject *> entries = MatchingEntries(folder, pattern, false);
  for (size_t i = 0; i < entries.size(); ++i) {
    OrvekISONodeObject *entry = entries[i];
    std::printf(kMsgExtracting, platform::ShownText(entry->Name.GetData()).c_str());
    entry->Image->LastErrorText.clear();
    const int code = entry->ExtractToDisk(target, 1, nullptr, 0);
    if (code != 0) {
      SetConsoleColour(kColourBrightRed);
      PrintEngineError(code, entry->Image->LastErrorText);
      if (code == ISO_ERR_DISK_FULL)
        for (size_t k = i + 1; k < entries.size(); ++k)
          PrintErrorDetails(NotTriedForFullDiskText(GetNodePath(entries[k], false)));
      SetConsoleColour(kColourNormal);
      ConsoleError = code;
      if (code == ISO_ERR_DISK_FULL)
        break;
      continue;
    }
    std::fputs("ok", stdout);
    std::fputs("\r\n", stdout);
  }
  ReportSkippedBelow(folder);
}
