/*
 * Keeps a name apart from its siblings by putting "~n" before its extension and cutting the stem
 * on a character boundary so the whole fits limit, measured in the caller's units.
 */
#include "engine/image/name_counter.h"

#include <algorithm>

std::string NameWithCounter(const std::string &name, uint32_t n, size_t limit, bool eightThree,
                            const NameUnits &units) {
  const std::string counter = "~" + std::to_string(n);
  const size_t dot = name.rfind('.');
  bool hasExtension = dot != std::string::npos && dot > 0;
  if (hasExtension && units.Units(name.substr(dot)) + counter.size() >= limit)
    hasExtension = false;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  const size_t used = units.Units(extension) + counter.size();
  size_t room = limit > used ? limit - used : 0;
  // With eightThree and n = 12, "~12" takes 3 characters, leaving at most 5 for the stem.
  if (eightThree)
    room = std::min<size_t>(room, 8 > counter.size() ? 8 - counter.size() : 0);
  return stem.substr(0, units.Cut(stem, room)) + counter + extension;
}
