#include "engine/image/wildcard.h"

namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

} // namespace

bool MatchWildcard(const char *pattern, const char *name) {
  if (pattern == nullptr || name == nullptr)
    return false;
  // Greedy matching that, on a mismatch, lets the last '*' seen take one more
  // name character. Retrying only the last '*' is enough: whatever an earlier
  // '*' could take, the later one can take as well.
  const char *p = pattern, *n = name;
  const char *starPattern = nullptr, *starName = nullptr;
  while (*n != '\0') {
    if (*p == '*') {
      starPattern = ++p;
      starName = n;
      if (*p == '\0')
        return true;
    } else if (*p != '\0' && (*p == '?' || FoldCase(*p) == FoldCase(*n))) {
      ++p;
      ++n;
    } else if (starPattern != nullptr) {
      p = starPattern;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (*p == '*')
    ++p;
  return *p == '\0';
}
