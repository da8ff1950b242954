#include <cctype>
#include <cstdio>
#include <string>

#include "engine/image/Torvekisoobjtree.h"
#include "console/console_output.h"
#include "console/console_state.h"
#include "console/image_commands.h"
#include "engine/image/iso_error.h"
#include "engine/image/left_out_entries.h"
#include "console/key_input.h"
#include "console/messages.h"
#include "console/path_helpers.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

// A single path and a wildcard's matches are reported a little differently:
// the line ends around the question, and the colour of an add that fails.
enum class AddKind { Single, Wildcard };

// Asks whether the entry name is to be replaced and records the answer. The
// quit key, and the end of input, end the process without saving.
void AskOverwrite(const char *name, AddKind kind) {
  SetConsoleColour(kColourBrightGreen);
  std::printf(kMsgOverwriteQuery, platform::ShownText(name).c_str());
  const int key = ReadKey();
  switch (key == kNoKey ? 'Q' : std::toupper(key)) {
  case 'Y': OverwriteAnswer = true; break;
  case 'N': OverwriteAnswer = false; break;
  case 'A':
    OverwriteAnswer = true;
    AnswerForAll = true;
    break;
  case 'O':
    OverwriteAnswer = false;
    AnswerForAll = true;
    break;
  case 'Q':
    SetConsoleColour(kColourNormal);
    std::fputs(kind == AddKind::Single ? "\n\n" : "\n", stdout);
    QuitProcess();
  default: break; // the last answer stands
  }
  std::fputs(kind == AddKind::Single ? "\n" : "\n\n", stdout);
}

// Adds the disk entry at path under name, replacing or keeping an entry of
// that name as the answers say.
void AddEntry(OrvekISONodeTree *folder, const std::string &name, const std::string &path, AddKind kind) {
  std::printf(kMsgAdding, platform::ShownText(name).c_str());
  // The name a node would carry, so that a clash is found however the disk
  // name is cut.
  const std::string nodeName = DiskNodeName(name.c_str());
  if (OrvekISONodeObject *existing = folder->FindChild(nodeName.c_str())) {
    if (!AnswerForAll)
      AskOverwrite(name.c_str(), kind);
    if (OverwriteAnswer) {
      folder->RemoveChild(existing);
    } else {
      SetConsoleColour(kColourBrightRed);
      std::printf(kMsgAlreadyExists, platform::ShownText(name).c_str());
      ConsoleError = 1;
    }
    if (kind == AddKind::Single)
      SetConsoleColour(kColourNormal);
  }
  if (!folder->FindChild(nodeName.c_str())) {
    LeftOutCollector leftOut;
    const int code = folder->AddPath(path.c_str(), nullptr);
    if (code != 0) {
      if (kind == AddKind::Wildcard)
        SetConsoleColour(kColourBrightRed);
      std::printf("%s%s\r\n", kMsgErrorPrefix, GetEngineErrorText(uint32_t(code)).GetData());
      ConsoleError = code;
    } else {
      std::fputs(kMsgOkLine, stdout);
    }
    // The add went through, but the user asked for these too.
    for (const LeftOutEntry &entry : leftOut.Entries)
      std::printf(kMsgLeftOut, platform::ShownText(entry.Path).c_str(), platform::ShownText(entry.Why).c_str());
    if (leftOut.Count > leftOut.Entries.size())
      std::printf(kMsgMoreLeftOut, unsigned(leftOut.Count - leftOut.Entries.size()));
    // Data the user asked for is missing from the image: the rest is saved,
    // but the run does not end as a success.
    if (leftOut.HoldingData != 0)
      ConsoleError = 1;
  }
  if (kind == AddKind::Wildcard)
    SetConsoleColour(kColourNormal);
}

} // namespace

void AddDiskFiles(const char *path, OrvekISONodeTree *folder) {
  if (platform::FileExists(path)) {
    AddEntry(folder, LocalEntryName(path), path, AddKind::Single);
    return;
  }
  // Not an entry of its own: a wildcard path. No match is no error.
  const LocalMatches matches = FindLocalMatches(path);
  for (const std::string &name : matches.names)
    AddEntry(folder, name, matches.prefix + name, AddKind::Wildcard);
}
