#pragma once
// What recording does to the medium: tracks opened, blocks stored, tracks
// and sessions closed, media blanked and formatted. The command handlers of
// write_commands.cpp check the commands and call these.
#include <cstdint>

#include "platform/emudrive/drive_context.h"

namespace platform::emu {

// Media written at random once formatted (DVD+RW, DVD-RW restricted overwrite).
bool IsOverwritable(const ProfileInfo &profile);
// Whether the disc is formatted for random writing.
bool IsFormatted(const MediumState &state);

// Opens a new track at state.next_writable in the open session (a new one
// when the last is complete); length runs to the capacity unless reserved.
TrackState &OpenNewTrack(LoadedMedium &medium, const WriteParameters &write, uint32_t reserved_length);
// Closes a track: its length becomes what was recorded (with the run-out
// blocks on CD, whole ECC blocks on DVD) unless it was reserved; the next
// track starts behind it (behind a 150-block pregap on CD).
void CloseTrack(LoadedMedium &medium, TrackState &track);
// Closes the open session: open tracks first; the disc stays appendable when
// appendable is set, else it is complete.
void CloseSession(LoadedMedium &medium, bool appendable);

// Stores count blocks sent in bytes at lba (below 0 nothing is kept), made
// into stored sectors: for CD media by the data block type of track at once
// or by the cue sheet's data forms.
bool StoreTrackAtOnce(LoadedMedium &medium, const WriteParameters &write, uint32_t lba, uint32_t count,
                      const uint8_t *bytes);
bool StoreDvd(LoadedMedium &medium, uint32_t lba, uint32_t count, const uint8_t *bytes);

// A whole Mode 2 sector at lba from its 8-byte subheader and its data: 2048
// bytes with the Form 1 codes, or 2324 with the Form 2 EDC when the
// subheader names Form 2.
void MakeMode2Sector(uint8_t *raw, uint32_t lba, const uint8_t *subheader, const uint8_t *data);

// Back to a blank medium of its kind (DVD-RW returns to sequential recording).
void BlankMedium(LoadedMedium &medium);
// Formats an overwritable medium: one track over the whole capacity.
void FormatMedium(LoadedMedium &medium, uint16_t new_profile);

// Marks the medium changed; under test write it is only simulated.
void MarkChanged(LoadedMedium &medium, const WriteParameters &write);
// Notes blocks recorded without any other change.
void MarkProgress(LoadedMedium &medium, const WriteParameters &write, uint32_t blocks);

} // namespace platform::emu
