/*
 * Flattens an opened image's node tree into rows keyed by slash-joined path: ListTree starts a
 * recursive Walk at the root (an image without a root gives no rows), and each child adds its row
 * and, when a folder, is walked in turn under its own path.
 */
#include "support/tree_listing.h"

#include <cstdio>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"

namespace testsupport {
namespace {

void Walk(const OrvekISONodeTree *folder, const std::string &prefix, std::map<std::string, ListedNode> &rows,
          int depth) {
  // Recursion stops 300 levels down, so a tree nested that deep or linked back on itself cannot
  // exhaust the stack.
  if (depth > 300)
    return;
  for (const OrvekISONodeObject *child : folder->Children) {
    std::string path = prefix + "/" + child->Name.GetData();
    ListedNode row;
    row.folder = child->IsFolder();
    row.size = row.folder ? 0 : child->Size;
    char date[32];
    // The first date byte counts years from 1900, so 99 gives 1999.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", 1900 + child->Date[0], child->Date[1],
                  child->Date[2], child->Date[3], child->Date[4], child->Date[5]);
    row.date = date;
    // A later child with the same path overwrites the earlier row.
    rows[path] = row;
    if (row.folder)
      Walk(static_cast<const OrvekISONodeTree *>(child), path, rows, depth + 1);
  }
}

} // namespace

std::map<std::string, ListedNode> ListTree(const OrvekISOControl &image) {
  std::map<std::string, ListedNode> rows;
  if (image.Root)
    Walk(image.Root, "", rows, 0);
  return rows;
}

} // namespace testsupport
