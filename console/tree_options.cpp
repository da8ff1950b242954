// The options that work on the tree: they take their value (unquoted) and
// hand it to the command with the run's current folder.
#include <cstdio>

#include "console/console_state.h"
#include "console/image_commands.h"
#include "console/messages.h"
#include "console/option_handlers.h"
#include "console/path_helpers.h"
#include "console/run_state.h"

namespace {

// Each handler calls this once for its value, so the cursor moves past exactly one argument; only
// ExtractOption takes a second, optional word.
_bufferPtr<char> TakeText(OptionCursor &cursor) { return UnquoteArgument(cursor.Take()); }

} // namespace

// A path that is not found stops the option run with ConsoleError set. A found folder stays
// current for every later tree option of the run until the next call.
OptionFlow SetWorkingFolder(ConsoleRun &run, OptionCursor &cursor) {
  const _bufferPtr<char> path = TakeText(cursor);
  OrvekISONodeTree *folder = FindFolderByPath(run.image, path.GetData());
  if (!folder) {
    std::printf(kMsgPathNotFound, path.GetData());
    ConsoleError = 1;
    return OptionFlow::Stop;
  }
  run.currentFolder = folder;
  return OptionFlow::Continue;
}

OptionFlow AddOption(ConsoleRun &run, OptionCursor &cursor) {
  AddDiskFiles(TakeText(cursor).GetData(), run.currentFolder);
  return OptionFlow::Continue;
}

OptionFlow ExtractOption(ConsoleRun &run, OptionCursor &cursor) {
  const _bufferPtr<char> target = TakeText(cursor);
  // When no further word follows, an empty pattern is unquoted and passed on.
  const char *word = cursor.TakeOptionalWord();
  const _bufferPtr<char> pattern = UnquoteArgument(word ? word : "");
  ExtractMatching(target.GetData(), pattern.GetData(), run.currentFolder);
  return OptionFlow::Continue;
}

OptionFlow CreateOption(ConsoleRun &run, OptionCursor &cursor) {
  CreateFolderPath(TakeText(cursor).GetData(), run.currentFolder);
  return OptionFlow::Continue;
}

OptionFlow DeleteOption(ConsoleRun &run, OptionCursor &cursor) {
  DeleteMatching(TakeText(cursor).GetData(), run.currentFolder);
  return OptionFlow::Continue;
}

OptionFlow HideOption(ConsoleRun &run, OptionCursor &cursor) {
  // The last argument selects hiding (1) here and unhiding (0) in UnhideOption; everything else
  // about the two handlers is the same.
  SetHidden(TakeText(cursor).GetData(), run.currentFolder, 1);
  return OptionFlow::Continue;
}

OptionFlow UnhideOption(ConsoleRun &run, OptionCursor &cursor) {
  SetHidden(TakeText(cursor).GetData(), run.currentFolder, 0);
  return OptionFlow::Continue;
}
