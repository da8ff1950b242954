/*
 * Collects the direct children of a folder whose names match a wildcard, in list order. An empty
 * pattern, or "*.*" when allowed, takes every child without testing names.
 */
#include <cstring>

#include "engine/image/Torvekisoobjtree.h"
#include "console/image_commands.h"
#include "engine/image/wildcard.h"

std::vector<OrvekISONodeObject *> MatchingEntries(OrvekISONodeTree *folder, const char *pattern,
                                                  bool starDotStarIsAll) {
  const bool all = *pattern == 0 || (starDotStarIsAll && std::strcmp(pattern, "*.*") == 0);
  std::vector<OrvekISONodeObject *> found;
  for (OrvekISONodeObject *entry : folder->Children)
    if (all || MatchWildcard(pattern, entry->Name.GetData()))
      found.push_back(entry);
  return found;
}
