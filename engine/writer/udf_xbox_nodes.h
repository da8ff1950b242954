#pragma once
// What the UDF and the Xbox node writers share: the order of a folder's
// children, getting a file's data placed when the ISO 9660 pass of the same
// run did not place it, and the sector an empty file gets. Both writers run
// over a RecordTarget, so an image file and the virtual disc go through the
// same code.
#include <cstdint>

#include "engine/writer/record_target.h"

class OrvekISONodeTree;
class OrvekISONodeFile;

// Sorts the children by long name, or by 8.3 name, without regard to case
// (a prefix first). Stable, so names equal but for case keep their order
// and a save is reproducible.
void SortChildrenByName(OrvekISONodeTree *folder, bool shortNames);

// True when the file's data was placed by this run (PlacedSector is a
// sector of the output, not of the system area).
bool PlacedByRun(const OrvekISONodeFile *file, const RecordTarget &target);

// Has the data of a non-empty file placed by this run's file-data writer
// when it is not yet. 0, the writer's code, or ISO_ERR_FAILED when the data
// still has no place in this run.
int EnsureDataPlaced(OrvekISONodeFile *file, RecordTarget &target);

// Gives an empty file a sector of its own as PlacedSector. 0 or the
// allocator's code; run gets the sector.
int PlaceEmptyFile(OrvekISONodeFile *file, RecordTarget &target, PlacedSectors &run);
