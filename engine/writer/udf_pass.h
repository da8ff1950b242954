#pragma once
// What the UDF pass of a save shares with the disc layout, which writes the
// same volume into the virtual disc.
#include "udf_descriptors.h"

class OrvekISOControl;
class OutputRunState;

// The facts of the volume a run has written: label, recording time (now),
// volume set number, next unique id, file and directory counts. The sectors
// (descriptor block, file set, partition length) are the caller's.
void FillUdfRunFacts(UdfVolumeFacts &facts, const OrvekISOControl &image, const OutputRunState &run);
