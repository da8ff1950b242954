#pragma once
// The recording commands whose refusal must stop a burn, shared by the
// console's and the window's burns. The device layer's routines of the same
// names report only whether a command was carried; these also count sense
// data from the drive as a refusal.
#include <cstdint>

#include "engine/device/cdc_records.h"
#include "engine/device/mmc_records.h"

bool CheckedSynchronizeCache(_CDC_HANDLE1 *drive);
bool CheckedCloseTrackSession(_CDC_HANDLE1 *drive, bool closeTrack, bool closeSession, uint16_t track);
bool CheckedFormatUnit(_CDC_HANDLE1 *drive, const _CDC_FORMAT_CAPACITY_DESCRIPTOR &row);
// Minimal blank, returning when it is done.
bool CheckedBlank(_CDC_HANDLE1 *drive);

// WRITE(10) of count blocks at lba. A drive that reports a long write in
// progress is asked again after a short pause, within an overall limit, so a
// busy drive neither spins the processor nor stalls the burn for ever.
// True when the drive took the blocks.
bool WriteBurnBlocks(_CDC_HANDLE1 *drive, int32_t lba, uint32_t count, const void *data, uint32_t length);

// Bytes of a MODE SELECT(10) parameter list holding the write parameters page.
inline constexpr uint32_t kWriteParametersLength = 60;
// Fills list with the mode header (zeros) and write parameters page 5: byte
// 10 write type and flags, byte 11 multisession and track mode, byte 12 data
// block type, byte 13 link size, audio pause 150; block type 10 (Mode 2
// Form 1) also gets the subheader 0 0 8 0 at bytes 56-59.
void BuildWriteParameters(uint8_t (&list)[kWriteParametersLength], uint8_t writeType, uint8_t trackMode,
                          uint8_t blockType, uint8_t linkSize);
