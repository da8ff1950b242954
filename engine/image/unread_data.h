#pragma once
// Naming a file whose data could not be read whole (a disc's unreadable
// sector, a damaged image file), so the user learns which file is missing
// and where the image failed, not only that a read did.
#include <cstdint>

class OrvekISOControl;
class OrvekISONodeObject;

// After a failed read of count sectors from first for node's data: reads
// them again one by one to find the first that does not read, and sets the
// image's LastErrorText to name node and that sector (the whole range when
// each reads now). Returns ISO_ERR_READ.
int NoteUnreadData(OrvekISOControl &image, const OrvekISONodeObject *node, uint32_t first, uint32_t count);
