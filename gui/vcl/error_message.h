#pragma once
// The text shown for an engine error code. The engine's fixed English text
// is the default that a loaded language may replace.
#include <QString>
#include <cstdint>

QString GetErrorMessage(uint32_t code);
