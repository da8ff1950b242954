#include "node_background_delete.h"

#include "Torvekisoobject.h"
#include "background_delete.h"
#include "image_node.h"

void DeleteNodeInBackground(OrvekISONodeObject *node) {
  if (!node)
    return;
  RunInBackground(
      [node] {
        node->ReleaseExtents();
        delete node;
      },
      node->Image->PendingDeletions);
}
