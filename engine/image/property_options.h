#pragma once
// Image-property options: edited by the image properties dialog, read by the
// in-place saver when it rewrites the volume serials. One record for the
// whole process; the dialog and the saver never run at the same time.
#include <cstdint>

struct PropertyOptionSet {
  bool SameTextForJoliet;      // "Also use the ISO9660 text  for Joliet"
  bool CorrectPrimarySerial;   // rewrite the primary descriptor's serial on save in place
  bool CorrectSecondarySerial; // the same for the Joliet descriptor
  bool KeepPrimaryAsOpened;    // true: the serial read at open; false: PrimarySerial
  bool KeepSecondaryAsOpened;  // the same for the Joliet descriptor
  uint32_t PrimarySerial;      // wanted primary serial when not kept
  uint32_t SecondarySerial;    // wanted Joliet serial when not kept
};

extern PropertyOptionSet PropertyOptions;

// Sets the defaults: same text for Joliet, no serial correction, both serials
// kept as opened, both wanted values 0. The main window calls it once.
void InitPropertyOptions(PropertyOptionSet *options);
