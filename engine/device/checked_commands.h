#pragma once
// The recording commands whose refusal must stop a burn. The device layer's
// routines of the same names report only whether a command was carried;
// these also count sense data from the drive as a refusal.
#include <cstdint>

#include "cdc_records.h"
#include "mmc_records.h"

bool CheckedSynchronizeCache(_CDC_HANDLE1 *drive);
bool CheckedCloseTrackSession(_CDC_HANDLE1 *drive, bool closeTrack, bool closeSession, uint16_t track);
bool CheckedFormatUnit(_CDC_HANDLE1 *drive, const _CDC_FORMAT_CAPACITY_DESCRIPTOR &row);
// Minimal blank, returning when it is done.
bool CheckedBlank(_CDC_HANDLE1 *drive);
