#pragma once
// Looking through a file of raw 2352-byte sectors for what only a CD can
// hold: Mode 2 Form 2 sectors (a Video CD's MPEG files), which any image or
// disc of 2048-byte sectors would cut to their first 2048 bytes.
#include <cstdint>

class OrvekRAWFile;
class ScanWatch;

// Where the first "CD001" in a stored raw sector begins its volume
// descriptor (at the type byte in front of it), or -1 when it holds none.
int DescriptorAt(const uint8_t *sector);

// Whether the stored sectors of a raw file (2352 bytes each from its start)
// hold a Form 2 sector from the volume descriptor's sector on, in *holds. A
// volume in Mode 1 sectors has none (Form 2 is of CD-ROM XA alone), so only
// an XA image is read further, up to its first Form 2 sector; the holes of
// a sparse file (no sync, so no Form 2 sector) are passed over unread.
// Each read that fails is tried once more. False when one failed again
// before the answer could be told, with *failedSector the stored sector it
// failed at: no answer is given for a file that could not be read. A null
// file holds none. A watch, when given, is told the progress and may stop
// the look, which then gives no answer either (false).
bool RawSectorsHoldForm2(OrvekRAWFile *file, bool *holds, uint64_t *failedSector, ScanWatch *watch = nullptr);
