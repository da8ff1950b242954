#pragma once
// The console's options: their words, the row each shows on the usage
// screen, and what each does. The table is in the order of the usage screen.
#include <cstddef>
#include <span>

struct ConsoleRun;

// What the parser does after an option.
enum class OptionFlow {
  Continue, // go on with the next argument
  Stop,     // parse no further; the save and the disc work still follow
  EndRun,   // end the run at once: nothing is saved, erased or burnt
};

// The arguments as the parser walks them. index is the option's own place;
// taking a value moves it on.
struct OptionCursor {
  int argc;
  char **argv;
  int &index;

  // The option as the user typed it.
  const char *Typed() const { return argv[index]; }
  bool HasNext() const { return index + 1 < argc; }
  const char *Peek() const { return argv[index + 1]; }
  // Consumes and returns the next argument (the caller checked HasNext).
  const char *Take() { return argv[++index]; }
  // The next argument when there is one that does not begin with '-'
  // (consumed), else null.
  const char *TakeOptionalWord();
};

using OptionHandler = OptionFlow (*)(ConsoleRun &run, OptionCursor &cursor);

struct ConsoleOption {
  const char *word;       // behind the '-', compared with case
  bool takesValue;        // the next argument is required, whatever it is
  bool worksWithoutImage; // allowed when the named file failed to open
  const char *usage;      // its row on the usage screen
  OptionHandler handler;
};

// Every option, in the order of the usage screen.
std::span<const ConsoleOption> ConsoleOptions();
// The option of that word, or null.
const ConsoleOption *FindOption(const char *word);
// A drive number as typed: its leading decimal digits, 0 when there are none.
int ParseDriveNumber(const char *text);
