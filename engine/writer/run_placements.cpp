#include "engine/writer/run_placements.h"

#include <vector>

#include "engine/image/Torvekisoobjtree.h"

void ForgetPlacements(OrvekISONodeObject *node) {
  // A stack of its own: a tree may be deeper than the call stack likes.
  std::vector<OrvekISONodeObject *> pending;
  if (node)
    pending.push_back(node);
  while (!pending.empty()) {
    OrvekISONodeObject *next = pending.back();
    pending.pop_back();
    next->PlacedFor = nullptr;
    next->PlacedSector = 0;
    if (next->IsFolder())
      for (OrvekISONodeObject *child : static_cast<OrvekISONodeTree *>(next)->Children)
        pending.push_back(child);
  }
}
