#pragma once
// The order the image list shows a folder's rows in by name: folders before
// files, then the names as the collator orders them; descending reverses
// the whole order (folders then come last). Rows of equal names keep their
// order either way, as a stable sort would keep them.
#include <vector>

class OrvekISONodeTree;
class QCollator;

// The children's places before the sort, in the new order; empty when they
// are in that order already (writers often store records sorted by name).
std::vector<int> ListNameOrder(const OrvekISONodeTree &folder, const QCollator &collator, bool ascending);
