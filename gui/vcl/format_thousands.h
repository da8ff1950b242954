#pragma once
// A 64-bit count as decimal text with "," before every group of three digits
// from the right ("1,234,567"; negative numbers keep their sign).
#include <QString>
#include <cstdint>

QString FormatThousands(int64_t value);
