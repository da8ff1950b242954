#pragma once
// Pieces every burn dialog shows the same way: the writer list, the write
// speed list and the controls that follow what the chosen writer can do.
#include "engine/device/cdc_records.h"
#include "engine/device/mmc_records.h"
#include "engine/image/growable_array.h"

class QCheckBox;
class QString;
class QComboBox;
class QProgressBar;
class QPushButton;

// Refills list with "%dX" entries whose data is the speed in kB/s: one per
// write-speed descriptor the drive reported, else every even X from 2 up to
// its maximum write speed. The chosen index is kept when the new list is
// long enough, else the last entry; no choice stays no choice.
void FillSpeedList(QComboBox *list, const _CDC_CAPABILITIES &caps, const _Array<_CDC_WRITE_SPEED_DESC> &speeds);

// Fills drives with the drive list and list with the writers among them
// (CD-R or CD-RW), each entry's data its index in drives; the first one
// chosen. The number of writers.
int FillWriters(QComboBox *list, _Array<_CDC_CDROM_INFO> &drives);
// The drive of the chosen writer entry, null when none.
_CDC_HANDLE1 *SelectedWriter(const QComboBox *list, _Array<_CDC_CDROM_INFO> &drives);

// The controls that follow the chosen writer.
struct WriterControls {
  QPushButton *Erase;
  QPushButton *Burn;
  QCheckBox *TestWrite;
  QCheckBox *Proof;
  QComboBox *Speeds;
};
// Sets the controls by what drive can do: all disabled (false) when there
// is no drive, its speeds cannot be read or it writes no CD; else Erase
// for CD-RW writers, Test writing when it can, the speed list refilled and
// Burn only once a speed is chosen (true).
bool ShowWriterAbilities(_CDC_HANDLE1 *drive, const WriterControls &controls);

// What a burn takes from the dialog's controls when it starts.
struct WriterChoice {
  uint8_t TestWrite = 0;
  uint16_t WriteSpeed = 0xFFFF; // kB/s; 0xFFFF when no speed is chosen
  uint8_t BurnProof = 0;
  uint16_t DriveIndex = 0;  // the chosen writer's index in the drive list
  uint32_t MaxTransfer = 0; // that drive's maximum transfer (bytes)
};
WriterChoice TakeWriterChoice(const WriterControls &controls, const QComboBox *writers,
                              _Array<_CDC_CDROM_INFO> &drives);

// The name of a recordable DVD kind by its MMC profile ("DVD-R", "DVD-RW",
// "DVD+R", "DVD+RW"), for the disc label; null for any other profile.
const char *DvdKindName(uint16_t profile);
// The disc label's text for a recordable DVD in the writer: message 192
// "%s disc in" with the kind's name.
QString DvdDiscInText(const char *kind);

// One step of the gauge that moves while a disc is erased.
void StepGauge(QProgressBar *gauge);
