/*
 * Parses the arguments after the image name strictly from left to right: each word is looked up in
 * the option table and its handler acts on the run at once. Handlers take their values through a
 * cursor bound to the loop index, and each outcome decides whether the run is still saved.
 */
#include "console/option_parser.h"

#include <cstdio>
#include <string>

#include "console/console_state.h"
#include "engine/image/iso_error.h"
#include "console/messages.h"
#include "console/option_table.h"
#include "console/path_helpers.h"
#include "console/run_state.h"
#include "platform/text.h"

bool RunOptions(ConsoleRun &run, int argc, char **argv) {
  for (int i = 2; i < argc; ++i) {
    const char *argument = argv[i];
    if (argument[0] != '-') {
      std::printf(kMsgUnknownCommand, UnquoteArgument(argument).GetData());
      ConsoleError = 1;
      return true;
    }
    const ConsoleOption *option = FindOption(argument + 1);
    // This is checked before the unknown-option case, so after a failed open even a mistyped word
    // reports the open error. Only options marked worksWithoutImage run then, and false means
    // nothing is saved.
    if (run.openFailed && !(option && option->worksWithoutImage)) {
      // The container's own reason names what is wrong with which file.
      const std::string reason = run.openErrorText.empty()
                                     ? std::string(GetEngineErrorText(uint32_t(run.openError)).GetData())
                                     : run.openErrorText;
      std::printf(kMsgOpenError, platform::ShownText(reason).c_str());
      ConsoleError = 1;
      return false;
    }
    if (!option) {
      // Parsing stops here, but what came before still counts and is saved.
      std::printf(kMsgUnknownCommand, UnquoteArgument(argument).GetData());
      CommandLineFaulty = true;
      return true;
    }
    if (option->takesValue && i + 1 >= argc) {
      std::printf(kMsgUncompletedCommand, argument);
      ConsoleError = 1;
      return true;
    }
    // The cursor holds i by reference, so any value the handler takes is skipped by this loop.
    OptionCursor cursor{argc, argv, i};
    switch (option->handler(run, cursor)) {
    case OptionFlow::Continue: break;
    case OptionFlow::Stop: return true;
    case OptionFlow::EndRun: return false;
    }
  }
  return true;
}
