#pragma once
// Naming a file whose data could not be read whole (a disc's unreadable
// sector, a damaged image file), so the user learns which file is missing
// and where the image failed, not only that a read did.
#include <cstdint>
#include <string>

struct RawReadFailure;
class OrvekISOControl;
class OrvekISONodeObject;

// After a failed read of count sectors from first for node's data: reads
// them again one by one to find the first that does not read, and sets the
// image's LastErrorText to name node and that sector (the whole range when
// each reads now). Returns ISO_ERR_READ.
int NoteUnreadData(OrvekISOControl &image, const OrvekISONodeObject *node, uint32_t first, uint32_t count);
// The same after a failed read of the Mode 2 Form 2 payloads of node's
// sectors (a Video CD's MPEG file), read again through the image's reader.
int NoteUnreadForm2Data(OrvekISOControl &image, const OrvekISONodeObject *node, uint32_t first, uint32_t count);

// The words every road uses for data it could not read: "'what' could not
// be read whole: sector N of the image could not be read".
std::string UnreadSectorText(const std::string &what, uint32_t sector);
// The same when the read failed before it could say where (a search for
// the volume through a whole file): "'what' could not be read whole".
std::string UnreadFileText(const std::string &what);

// The same for a read of a file that failed twice: the file and its
// sector, or the file alone when it holds no sectors of one size.
std::string UnreadReadText(const RawReadFailure &failure);

// The same for a sector of the opened image that a read of the image as a
// whole (a burn of it as it stands) met: it names the entry of the tree
// whose data or directory holds the sector. A sector no entry below the
// root holds is named by what holds it then: its track ("Track 2") when it
// lies in an audio track or a track behind the first, else the image file
// (the data file of a track-table image), or the drive of an opened disc.
std::string UnreadImageSectorText(const OrvekISOControl &image, uint32_t sector);
