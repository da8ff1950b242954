// The options that work with drives. -cd and -i act at once; -b, -be and -e
// only record what is to be done after the save.
#include <cstdio>

#include "console/console_state.h"
#include "console/disc_commands.h"
#include "console/messages.h"
#include "console/option_handlers.h"
#include "console/run_state.h"

namespace {

// The optional drive number behind -b, -be and -e; keep stays when none.
void TakeDriveNumber(OptionCursor &cursor, int &keep) {
  if (const char *word = cursor.TakeOptionalWord())
    keep = ParseDriveNumber(word);
}

} // namespace

OptionFlow ListDrivesOption(ConsoleRun &, OptionCursor &) {
  ListDrives();
  return OptionFlow::Continue;
}

OptionFlow BurnOption(ConsoleRun &run, OptionCursor &cursor) {
  run.burnRequested = true;
  TakeDriveNumber(cursor, run.burnDrive);
  return OptionFlow::Continue;
}

OptionFlow EraseOption(ConsoleRun &run, OptionCursor &cursor) {
  run.eraseRequested = true;
  TakeDriveNumber(cursor, run.eraseDrive);
  return OptionFlow::Continue;
}

OptionFlow EraseBurnOption(ConsoleRun &run, OptionCursor &cursor) {
  run.burnRequested = true;
  run.eraseBeforeBurn = true;
  TakeDriveNumber(cursor, run.burnDrive);
  return OptionFlow::Continue;
}

OptionFlow ReadDiscOption(ConsoleRun &run, OptionCursor &cursor) {
  if (!cursor.HasNext())
    return OptionFlow::Stop; // nothing to read from: ignored
  if (cursor.Peek()[0] == '-') {
    // The next option still runs; only the exit status tells of the mistake.
    std::printf(kMsgUncompletedCommand, cursor.Typed());
    CommandLineFaulty = true;
    return OptionFlow::Continue;
  }
  const int drive = ParseDriveNumber(cursor.Take());
  run.burnDrive = drive;
  // The disc replaces the image: edits made so far are dropped unsaved.
  DiscardRunImage(run);
  // The commands behind -i are meant for the disc just read. When no image
  // was made, the file under that name is an older one (the user's), and
  // they would delete from it, save into it or extract it: the run ends.
  if (!ReadDiscToImage(run.imagePath.GetData(), drive))
    return OptionFlow::EndRun;
  OpenRunImage(run);
  return OptionFlow::Continue;
}
