#pragma once
// The parameter data a burn sends to a recorder before it writes, beside the
// write parameters page (checked_commands.h): the cue sheets of
// session-at-once writing and the streaming request of DVD writing. Built here once for every burn road of
// the console and the windowed program, so each road differs only in the
// values it picks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/device/cdc_records.h"
#include "engine/containers/disc_descriptor.h"
#include "engine/device/mmc_records.h"

class OrvekCUEFile;

// Cue sheets: 8-byte entries (CTL/ADR, TNO, index, data form, SCMS, M, S, F).
inline constexpr size_t kCueEntryBytes = 8;
// At most this many tracks are described in one sheet; the sheet is built
// in a buffer of kCueSheetBytes.
inline constexpr int kMaxCueSheetTracks = 63;
inline constexpr size_t kCueSheetBytes = 1536;

// The sheet of a CUE image whose data file holds `sectors` raw sectors,
// `before` of them stored before the disc's LBA 0 (SectorsBeforeFirstTrack):
// lead-in, index 0 and 1 of each of the first 63 tracks, lead-out at
// sectors - before + 150, each track at its INDEX 01 less `before`.
// Returns the sheet's length in bytes.
size_t BuildCueFileSheet(const OrvekCUEFile &cue, uint32_t sectors, uint32_t before, uint8_t sheet[kCueSheetBytes]);

// The sheet of an audio CD sent as raw audio blocks from the lead-in gap on:
// the lead-in, index 0 and 1 of each of the first 63 tracks (lengths in
// sectors, each with its pause, total in all), every index 0 on its index 1
// but the first track's at 00:00:00, and the lead-out at lead + total + 150.
// `lead` sectors sent from LBA 0 before the first track's index 1 are that
// track's index 0 (the sound an image keeps before its track 1's INDEX 01).
// Returns the length.
size_t BuildAudioCueSheet(const std::vector<uint32_t> &lengths, uint32_t total, uint32_t lead,
                          uint8_t sheet[kCueSheetBytes]);

// The sheet of one session of a track-table image: its track rows (POINT
// 1-63, in order, at least one; only the first 63 are described) and its
// lead-out row. Times are the rows' absolute addresses. Returns the length.
size_t BuildTrackTableSheet(const std::vector<_ORVEK_TRACK_STRUCTURE> &tracks, const _ORVEK_TRACK_STRUCTURE &leadOut,
                            uint8_t sheet[kCueSheetBytes]);

// The four-entry sheet of a data session appended to a multisession CD:
// track `track` with its 150-sector pregap from LBA pregapStart, `count`
// data sectors, then the lead-out. Returns 32.
inline constexpr size_t kContinuationSheetBytes = 32;
size_t BuildContinuationSheet(uint32_t pregapStart, uint8_t track, uint32_t count,
                              uint8_t sheet[kContinuationSheetBytes]);

// The streaming request of a DVD burn from the drive's first write-speed
// descriptor: its end LBA, read speed and write speed (at most 1760 kB/s),
// 1000 ms each.
_CDC_STREAMING_DESC StreamingFromPerformance(const _CDC_PERFORMANCE &performance);
// GET PERFORMANCE, and SET STREAMING of that request when the drive answered.
void RequestDvdStreaming(_CDC_HANDLE1 *drive);
