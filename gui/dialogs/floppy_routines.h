#pragma once
// The floppy disk in drive A: read whole into a file, and a disk-image file
// written onto it, sector by sector, as routines of the conversion progress
// form (run on its thread; Data points to the file's zero-terminated path).
// Each direction has the routine of the NT drive (size from the disk's
// media type, the image file's size must match exactly) and of the 9x BIOS
// calls (size from the drive's type, the file's whole sectors must match).
// Result codes: 0 done or cancelled, 1 no device (9x: the drive cannot say
// its type), 5 a sector transfer failed, 27 a disk or file size that does
// not fit, 28 the file cannot be made or opened, 29 no disk (NT).
#include <QString>

class QWidget;
class TISOConvertProgressForm;

int ReadFloppyDiskNT(TISOConvertProgressForm *form);
int ReadFloppyDisk9x(TISOConvertProgressForm *form);
int WriteFloppyDiskNT(TISOConvertProgressForm *form);
int WriteFloppyDisk9x(TISOConvertProgressForm *form);

// The platform's routine for each direction.
using FloppyRoutine = int (*)(TISOConvertProgressForm *form);
FloppyRoutine FloppyReadRoutine();
FloppyRoutine FloppyWriteRoutine();

// Runs routine over path on the progress form (owned by owner) with caption;
// a failure is shown under "ERROR", a cancel shows nothing. True when it
// ran to its end.
bool RunFloppyRoutine(QWidget *owner, FloppyRoutine routine, const QString &path, const QString &caption);
