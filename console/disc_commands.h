#pragma once
// The console's work with drives: listing them, choosing one, waiting for a
// disc, and copying a disc into an image file.
#include <cstdint>
#include <string>

#include "engine/device/cdc_records.h"
#include "engine/image/growable_array.h"

// Disc types WaitForDisc reports (the DVD ones equal their profile numbers).
enum : int {
  kDiscNone = 0,
  kDiscCdR = 1,
  kDiscCdRw = 2,
  kDiscDvdMinusR = 17,
  kDiscDvdMinusRw = 19,
  kDiscDvdPlusRw = 26,
  kDiscDvdPlusR = 27,
};

// A drive's name as the list holds it, control bytes shown as \xNN.
std::string DriveName(const _CDC_CDROM_INFO &drive);
// Prints one row per drive, recordable drives (CD-R or CD-RW writers) in
// red, then the note on the colour. recordable[k] tells whether drive k+1 writes.
void PrintDriveRows(const _Array<_CDC_CDROM_INFO> &drives, bool *recordable);
// -cd: lists the present drives.
void ListDrives();
// The drive numbered number (1-based); for 0 or a number beyond the list the
// user picks a recordable one (the abort key, or the end of input, ends the
// process). Null when there is no drive at all. maxTransfer (may be null)
// gets the drive's bytes per command. flag is not used.
_CDC_HANDLE1 *ChooseDrive(uint32_t number, int flag, uint32_t *maxTransfer);
// Waits until the drive holds a suitable disc: in erase mode a rewritable
// one, else any disc; in read mode it returns at once for a drive that
// cannot write. type (may be null) gets the disc type. True with a disc;
// false outside read mode for a drive that cannot write (said once).
bool WaitForDisc(_CDC_HANDLE1 *drive, bool eraseMode, int *type, bool readMode);
// -i: copies the data of the disc in the drive numbered driveNumber into the
// image file at path as 2048-byte sectors, the last session's volume
// descriptors standing at sector 16. Failures are printed and recorded in
// ConsoleError. False when no image was made: a file already under that
// name is left as it was.
bool ReadDiscToImage(const char *path, int driveNumber);
