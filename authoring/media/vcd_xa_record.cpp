/*
 * Picks file nodes of an opened image whose extent holds a CD-XA Form 2 track.
 */
#include "vcd_xa_record.h"

#include "engine/image/image_node.h"

bool IsImportableTrackNode(const OrvekISONodeObject *node) {
  if (!node || node->IsFolder())
    return false;
  if (node->State & (NODE_STATE_NEW | NODE_STATE_PROVIDER))
    return false;
  return node->StartSector != 0 && node->RecordXaForm == 2;
}
