/*
 * Turns the program's arguments into a CommandLineRequest. ParseCommandLine catches the /cdburner
 * switch; otherwise it rebuilds a single command-line string, which ParseRawCommandLine walks with
 * one index, stepping past the program name and taking what follows as the image path.
 */
#include "gui/main/command_line.h"

namespace {

bool IsBlank(QChar c) { return c == ' ' || c == '\t'; }

int SkipBlanks(const QString &text, int at) {
  while (at < text.size() && IsBlank(text[at]))
    ++at;
  return at;
}

} // namespace

CommandLineRequest ParseRawCommandLine(const QString &line) {
  CommandLineRequest request;
  int at = SkipBlanks(line, 0);
  if (at < line.size() && line[at] == '"') {
    const int close = line.indexOf('"', at + 1);
    if (close < 0)
      return request;
    at = close + 1;
  } else {
    while (at < line.size() && !IsBlank(line[at]))
      ++at;
  }
  at = SkipBlanks(line, at);
  QString path = line.mid(at);
  if (path.startsWith('"')) {
    const int close = path.indexOf('"', 1);
    // For example, '"a b.iso" x' gives 'a b.iso', and a lone opening quote drops only that quote,
    // so '"a b.iso' also gives 'a b.iso'.
    path = close < 0 ? path.mid(1) : path.mid(1, close - 1);
  }
  // The limit counts UTF-8 bytes, not characters, so a path of 400 three-byte characters (1200
  // bytes) is refused.
  if (path.toUtf8().size() > kMaxCommandLinePath)
    return request;
  request.ImagePath = path;
  return request;
}

CommandLineRequest ParseCommandLine(const QStringList &arguments) {
  CommandLineRequest request;
  if (arguments.size() < 2)
    return request;
  if (arguments[1].compare("/cdburner", Qt::CaseInsensitive) == 0) {
    request.CdBurner = true;
    return request;
  }
  // The program name is quoted when it holds a blank, as a shell line would.
  QString program = arguments[0];
  if (program.contains(' ') || program.contains('\t'))
    program = '"' + program + '"';
  // For example, ["/opt/my app/x", "a", "b.iso"] becomes '"/opt/my app/x" a b.iso', whose path is
  // 'a b.iso', so split arguments are joined back with single blanks.
  return ParseRawCommandLine(program + ' ' + arguments.mid(1).join(' '));
}
