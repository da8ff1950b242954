#pragma once
// The message that follows an add which left entries out: each entry by its
// path, with why, in the user's language.
#include <QString>

class LeftOutCollector;

// The message's text; empty when the add left nothing out.
QString LeftOutMessage(const LeftOutCollector &leftOut);

// "the file cannot be read (<the system's reason>)" in the user's language.
QString FileCannotBeReadText(int error);
