#pragma once
// The Xbox node writers: a folder writes its subtree and its directory
// stream, a file gets its data placed; each fills the entry that names it in
// its parent's directory. They run over a RecordTarget so that the image
// file and the virtual disc share one path.
#include <cstdint>

#include "engine/writer/record_target.h"

class OrvekISONodeObject;
class OrvekISONodeTree;
class OrvekISONodeFile;

// Writes folder with everything below it and fills slot (room for a whole
// entry: kXboxEntryMaxBytes) with its entry: first sector and size of its
// stream at bytes 4 and 8. 0 or an ISO_ERROR; every folder on a failing
// path reports SAVE_ERROR.
int WriteXboxFolder(OrvekISONodeTree *folder, RecordTarget &target, uint8_t *slot);
// Places a file's data when this run has not (an empty file gets a sector
// of its own) and fills slot with its entry.
int WriteXboxFile(OrvekISONodeFile *file, RecordTarget &target, uint8_t *slot);
