#pragma once
// What the program's command line asks for: the burn dialog alone
// ("/cdburner" as the first argument, any case), an image to open, or
// nothing.
#include <QString>
#include <QStringList>

struct CommandLineRequest {
  bool CdBurner = false;
  QString ImagePath; // empty: nothing to open
};

// The longest path taken from the command line, in bytes.
inline constexpr int kMaxCommandLinePath = 1023;

// Parses a whole command line as one text (program name first): blanks and
// tabs skipped; the program name skipped (quoted: up to its closing quote,
// and without one nothing is opened); blanks skipped again; the rest is the
// path, taken whole (so blanks need no quotes) unless it starts with a quote,
// when it ends at the next quote. Paths longer than kMaxCommandLinePath
// bytes are refused rather than cut, so a cut path never opens another file.
CommandLineRequest ParseRawCommandLine(const QString &line);
// The same for the argument vector a Linux program gets (argv[0] first): the
// first argument decides "/cdburner"; otherwise the arguments are joined
// with blanks into the line above.
CommandLineRequest ParseCommandLine(const QStringList &arguments);
