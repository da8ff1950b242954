#pragma once
// The process-wide state of the console program, shared by the option
// parser, the image commands and the disc routines. The program runs on one
// thread, so the state is plain data.
#include <cstdint>

// 0 while no failure has been reported; 1, or the engine code of the failure,
// once one has. Decides the exit status.
extern int32_t ConsoleError;
// True once the overwrite question has a standing answer (-py, -pn, keys a, o).
extern bool AnswerForAll;
// The standing (or last) answer of the overwrite question: true overwrites.
extern bool OverwriteAnswer;
// Write speed in kB/s that CD burns ask for; nothing changes it.
extern uint16_t CdWriteSpeed;
// Set by mistakes on the command line that stop nothing and leave
// ConsoleError alone (an unknown option word, -i without its number), so
// that the caller still learns from the exit status that the command line
// was not carried out as written.
extern bool CommandLineFaulty;

// The exit status of a run that reached its end: 0 when nothing failed, else 1.
int ExitStatus();
// Ends the process at once with status 1, as the quit keys do: flushes the
// output and lets background deletions finish; nothing is saved.
[[noreturn]] void QuitProcess();
