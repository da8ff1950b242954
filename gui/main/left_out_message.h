#pragma once
// The message that follows an add which left entries out: each entry by its
// path, with why, in the user's language.
#include <QString>
#include <string>
#include <vector>

#include "gui/dialogs/extract_notify_form.h"

class LeftOutCollector;

// The message's text; empty when the add left nothing out.
QString LeftOutMessage(const LeftOutCollector &leftOut);

// "the file cannot be read (<the system's reason>)" in the user's language.
QString FileCannotBeReadText(int error);

// The message that follows an extraction which left items out: empty when
// none failed; a single failed entry as the code's text with the engine's
// words beneath; more as their count and a line for each (what failed and
// why, then the entries a full disk kept from being tried).
QString NotExtractedMessage(const std::vector<TISOExtractNotifyForm::ItemFailure> &failures,
                            const std::vector<std::string> &notTried);
