#pragma once
// Erasing rewritable discs and burning image files (-e, -b, -be).
#include <cstdint>

#include "engine/device/cdc_records.h"

// -e: waits for a rewritable disc and blanks it (minimal blank). False when
// the drive cannot write or refused the blank.
bool EraseDisc(_CDC_HANDLE1 *drive);
// -b, -be: waits for a disc, checks that it is blank (erasing a rewritable
// one first when eraseFirst is set; a written DVD+RW is then written over),
// and burns the image at path with the routine for the disc. False, with
// the reason printed and ConsoleError set, when nothing or not all was burnt.
bool BurnImageFile(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer, bool eraseFirst);

// One routine per disc type; each writes one session, closes it as the disc
// needs and ejects the disc. True when the whole image was burnt.
bool BurnCD(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer);
bool BurnCueSheetCD(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer);
// A CCD, MDS or NRG image raw, session by session, as the window burns it.
bool BurnTrackTableCD(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer);
// The steps of that burn for the sheet (open, or at path when null) that
// BurnCueSheetCD finds ending its sessions (SheetEndsSessions): 0 or the
// engine's code, with the percentages and the success line printed.
class OrvekCUEFile;
int SheetSessionsBurnSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer, OrvekCUEFile *open);
bool BurnDVDMinusRW(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer);
bool BurnDVDMinusR(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer);
bool BurnDVDPlusRW(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer);
bool BurnDVDPlusR(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer);

// Runs what -e, -b and -be asked for, after the save of the run.
struct ConsoleRun;
void CarryOutDiscRequests(const ConsoleRun &run);
