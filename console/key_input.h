#pragma once
// Single key presses for the console's questions. From a terminal a key is
// read at once, without waiting for Enter; from a pipe or a file one byte is
// taken, line ends skipped, so that answers can be scripted. The key read is
// echoed to standard output.

// Returned when no key can come any more (end of input, a read error): the
// callers treat it as their quit key, so a run without a keyboard never hangs.
constexpr int kNoKey = -1;

// Flushes standard output, waits for one key and echoes it. Returns the
// key's byte (0-255) or kNoKey.
int ReadKey();
