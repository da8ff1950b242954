#pragma once
// READ DISC INFORMATION and READ TRACK INFORMATION.
#include <cstdint>

#include "engine/device/cdc_records.h"
#include "engine/device/mmc_records.h"

// Address types of READ TRACK INFORMATION.
enum : uint8_t { kTrackByLba = 0, kTrackByNumber = 1, kTrackBySession = 2 };
// The track number that names the invisible (next writable) track.
constexpr uint32_t kInvisibleTrack = 0xFF;

// READ DISC INFORMATION into a zeroed record. False when not sent or the
// answer is empty. Sends nothing before the layer starts.
bool ReadDiscInformation(_CDC_HANDLE1 *drive, _CDC_DISC_INFO &info);
// READ TRACK INFORMATION into the caller's buffer (zeroed first). False
// when not sent, or sent without sense and the answer's length is 0; true
// otherwise, also with sense (the buffer then stays zeroed).
bool ReadTrackInformation(_CDC_HANDLE1 *drive, uint32_t number, uint8_t type, void *buffer, uint32_t length);
// READ TRACK INFORMATION into a zeroed record. False when not sent or the
// answer is empty; true with the record left zeroed when the drive answers
// with sense; else the record is filled and true.
bool ReadTrackInfo(_CDC_HANDLE1 *drive, uint32_t number, uint8_t type, _CDC_TRACK_INFO &info);
// ReadTrackInfo of the invisible track.
bool ReadInvisibleTrackInfo(_CDC_HANDLE1 *drive, _CDC_TRACK_INFO &info);
