/*
 * Hands a node to a background task of its image, which gives back the node's extents and then
 * deletes it.
 */
#include "engine/image/node_background_delete.h"

#include "engine/image/Torvekisoobject.h"
#include "engine/image/background_delete.h"
#include "engine/image/image_node.h"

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
