#pragma once
// Formatting and blanking rewritable media.
#include <cstdint>

#include "engine/device/cdc_records.h"
#include "engine/image/growable_array.h"
#include "engine/device/mmc_records.h"

// READ FORMAT CAPACITIES: element 0 the current/maximum capacity, then the
// formattable descriptors. The list is cleared first. False when not sent
// or the capacity list is shorter than 8 bytes.
bool ReadFormatCapacities(_CDC_HANDLE1 *drive, _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> &list);
// FORMAT UNIT with one format descriptor per row (format code 1, no
// immediate bit, so it returns when formatting has ended). True when sent;
// false without sending when the rows do not fit the list's length field.
bool FormatUnit(_CDC_HANDLE1 *drive, const _CDC_FORMAT_CAPACITY_DESCRIPTOR *rows, uint32_t count);
// BLANK, minimal blanking, with the immediate bit as given. True when sent.
bool BlankDisc(_CDC_HANDLE1 *drive, int immediate);
