/*
 * Defines the console's shared state. ExitStatus folds ConsoleError and CommandLineFaulty into 0
 * or 1, and QuitProcess waits for tracked threads, then exits with 1.
 */
#include "console/console_state.h"

#include <cstdio>
#include <cstdlib>

#include "platform/tracked_thread.h"

int32_t ConsoleError = 0;
bool AnswerForAll = false;
bool OverwriteAnswer = false;
uint16_t CdWriteSpeed = 704;
bool CommandLineFaulty = false;

int ExitStatus() { return ConsoleError == 0 && !CommandLineFaulty ? 0 : 1; }

void QuitProcess() {
  std::fflush(stdout);
  platform::ProcessThreads().WaitAll();
  std::exit(1);
}
