#pragma once
// Recording: blocks, track reservation, closing, cue sheets.
#include <cstdint>

#include "engine/device/cdc_records.h"

// WRITE(10) of count blocks at lba (negative addresses of the lead-in gap
// are sent as they are). Sent again after a short pause while the drive
// reports a long write in progress, for at most about two minutes. True
// when sent without sense. burn_proof is accepted for callers that pass it
// and has no effect.
bool WriteBlocks(_CDC_HANDLE1 *drive, int32_t lba, uint32_t count, const void *data, uint32_t length,
                 int burn_proof = 0);
// RESERVE TRACK of size blocks, repeated like WriteBlocks. True when sent
// without sense.
bool ReserveTrack(_CDC_HANDLE1 *drive, uint32_t size);
// CLOSE TRACK/SESSION; flags of 1 close the track, the session. True when sent.
bool CloseTrackSession(_CDC_HANDLE1 *drive, int immediate, int close_track, int close_session, uint16_t track);
// SEND CUE SHEET of length bytes. True when sent without sense.
bool SendCueSheet(_CDC_HANDLE1 *drive, const void *sheet, uint32_t length);
