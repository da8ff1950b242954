#include "console/key_input.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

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

// The terminal's settings while a key is awaited, so that a signal that
// ends the program then leaves the terminal as it found it.
termios g_saved{};
volatile sig_atomic_t g_switched = 0;

void RestoreAndDie(int signal) {
  if (g_switched)
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A key from a terminal: line buffering and the terminal's own echo are
// switched off for the one read and restored after it. Signals stay on, so
// Ctrl+C still ends the program. The question is shown only once the
// terminal is switched, so a key typed at the sight of it is never echoed
// twice.
int ReadTerminalKey() {
  if (tcgetattr(STDIN_FILENO, &g_saved) != 0) {
    std::fflush(stdout);
    return ReadByte();
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    std::signal(signal, RestoreAndDie);
  termios raw = g_saved;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_switched = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  std::fflush(stdout);
  const int key = ReadByte();
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  g_switched = 0;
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
  int key;
  if (isatty(STDIN_FILENO)) {
    key = ReadTerminalKey();
  } else {
    std::fflush(stdout);
    key = ReadScriptedKey();
  }
  if (key != kNoKey && std::isprint(key)) {
    std::putchar(key);
    std::fflush(stdout);
  }
  return key;
}
