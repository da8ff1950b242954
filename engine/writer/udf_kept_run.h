#pragma once
// Whether a file read from UDF whose data the file entry names in several
// extents still has it in one run of the image: the extents follow each
// other sector by sector, each but the last of whole sectors, all of them
// recorded. Such data can stay where it lies under records that name one
// run (or, past 4 GiB, one run cut into several extents); other data is
// joined into a new run first.
class OrvekISONodeFile;

// True when the node's data, from its StartSector on, is one run of the
// image as its file entry describes it; false when it is not, or when the
// entry cannot be read or uses forms this check does not follow (embedded
// data, continuation extents).
bool UdfDataLiesInOneRun(OrvekISONodeFile *node);
