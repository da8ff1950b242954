#include "key_input.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

namespace {

// One byte from standard input, retried after signals; kNoKey at the end.
int ReadByte() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1)
      return byte;
    if (n < 0 && errno == EINTR)
      continue;
    return kNoKey;
  }
}

// A key from a terminal: line buffering and the terminal's own echo are
// switched off for the one read and restored after it. Signals stay on, so
// Ctrl+C still ends the program.
int ReadTerminalKey() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0)
    return ReadByte();
  termios raw = saved;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  const int key = ReadByte();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}

// A key from a pipe or a file: the line ends that scripted answers are
// written with are not keys.
int ReadScriptedKey() {
  for (;;) {
    const int key = ReadByte();
    if (key != '\r' && key != '\n')
      return key;
  }
}

} // namespace

int ReadKey() {
  std::fflush(stdout);
  const int key = isatty(STDIN_FILENO) ? ReadTerminalKey() : ReadScriptedKey();
  if (key != kNoKey && std::isprint(key)) {
    std::putchar(key);
    std::fflush(stdout);
  }
  return key;
}
