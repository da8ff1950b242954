#pragma once
// The question asked before files a command writes replace files that stand
// there: the converters' output and the BIN/CUE saves name every file they
// would replace in one question.
#include <QStringList>
#include <string>

class QWidget;

// Asks whether files may be replaced: one file (message 82), or a BIN and
// its CUE sheet in that order (message 211), each named. True for Yes.
bool AskToReplaceFiles(QWidget *owner, const QStringList &files);
// Whether anything stands at path, a link (even a dangling one) included:
// whatever stands there is replaced by the write.
bool NameTaken(const std::string &path);
