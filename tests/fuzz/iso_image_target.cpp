/*
 * Expands the input's sectors, opens them as an ISO image and walks its tree.
 */
#include "fuzz/fuzz_targets.h"

#include "fuzz/tree_walk.h"

int FuzzIsoImage(const uint8_t *data, size_t size) {
  OpenAndWalk(data, size);
  return 0;
}
