#pragma once
// Runs the options of the command line strictly from left to right, each
// acting on the run at once.
struct ConsoleRun;

// Walks argv from index 2 on. Returns false when the run must end at once
// (nothing saved, erased or burnt), true when it goes on to the save.
bool RunOptions(ConsoleRun &run, int argc, char **argv);
