#pragma once
// The text shown for an engine error code. The engine's fixed English text
// is the default that a loaded language may replace.
#include <QString>
#include <cstdint>
#include <string>

QString GetErrorMessage(uint32_t code);
// The code's text and, on a line of its own, the engine's own words about
// what failed (which file, and why), when it gave any: the numbered text
// alone would not say which file.
QString EngineFailureText(uint32_t code, const std::string &reason);
