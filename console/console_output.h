#pragma once
// Colours of the console's text. The program names colours as console text
// attributes (low nibble: blue 1, green 2, red 4, bright 8); on a terminal
// they become ANSI colour sequences, anywhere else nothing is written, so
// piped output stays plain text.
#include <cstdint>

enum : uint16_t {
  kColourGreen = 0x02,       // the banner
  kColourNormal = 0x07,      // everything else; every colour ends with it
  kColourBrightBlue = 0x09,  // a disc detected while waiting
  kColourBrightGreen = 0x0A, // the overwrite question
  kColourBrightRed = 0x0C,   // errors, examples, recordable drives
  kColourYellow = 0x0E,      // usage headings
};

// Decides once, from standard output, whether colours are written.
void InitConsoleOutput();
// Switches the colour of the text that follows.
void SetConsoleColour(uint16_t attribute);
// The ANSI sequence for an attribute ("\033[0m" for normal white).
const char *AnsiColourSequence(uint16_t attribute);
