#include "gui/vcl/format_thousands.h"

QString FormatThousands(int64_t value) {
  const bool negative = value < 0;
  // The magnitude as unsigned, so the most negative value keeps its digits.
  uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  QString digits = QString::number(magnitude);
  for (int at = digits.size() - 3; at > 0; at -= 3)
    digits.insert(at, ',');
  return negative ? "-" + digits : digits;
}
