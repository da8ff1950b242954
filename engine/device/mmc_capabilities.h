#pragma once
// MODE SENSE page 0x2A: what the drive reads and writes, and its speeds.
#include <cstdint>

#include "engine/device/cdc_records.h"
#include "engine/image/growable_array.h"
#include "engine/device/mmc_records.h"

// The capabilities page without the DVD flags. False when not sent or the
// page is not in the answer. Sends nothing before the layer starts.
bool GetDriveCapabilities(_CDC_HANDLE1 *drive, _CDC_CAPABILITIES &caps);
// The same page with the DVD flags, and its write-speed descriptors (at
// most 55, none when the page is 20 bytes long or shorter) in the drive's
// order. The list is cleared first.
bool GetWriteSpeeds(_CDC_HANDLE1 *drive, _CDC_CAPABILITIES &caps, _Array<_CDC_WRITE_SPEED_DESC> &speeds);
