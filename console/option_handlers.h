#pragma once
// The actions of the options that do more than set one image setting.
#include "console/option_table.h"

// Tree options.
OptionFlow SetWorkingFolder(ConsoleRun &run, OptionCursor &cursor); // -f
OptionFlow AddOption(ConsoleRun &run, OptionCursor &cursor);        // -a
OptionFlow ExtractOption(ConsoleRun &run, OptionCursor &cursor);    // -x
OptionFlow CreateOption(ConsoleRun &run, OptionCursor &cursor);     // -c
OptionFlow DeleteOption(ConsoleRun &run, OptionCursor &cursor);     // -d
OptionFlow HideOption(ConsoleRun &run, OptionCursor &cursor);       // -h+
OptionFlow UnhideOption(ConsoleRun &run, OptionCursor &cursor);     // -h-

// Settings of the image.
OptionFlow LabelOption(ConsoleRun &run, OptionCursor &cursor);      // -l
OptionFlow BootFileOption(ConsoleRun &run, OptionCursor &cursor);   // -ab
OptionFlow RemoveBootOption(ConsoleRun &run, OptionCursor &cursor); // -rb

// Drives and discs.
OptionFlow ListDrivesOption(ConsoleRun &run, OptionCursor &cursor); // -cd
OptionFlow BurnOption(ConsoleRun &run, OptionCursor &cursor);       // -b
OptionFlow EraseOption(ConsoleRun &run, OptionCursor &cursor);      // -e
OptionFlow EraseBurnOption(ConsoleRun &run, OptionCursor &cursor);  // -be
OptionFlow ReadDiscOption(ConsoleRun &run, OptionCursor &cursor);   // -i
