#pragma once
// The layout audio rips keep of a hidden first track (or a long pregap
// before track 1): one BIN whose first track holds sectors before its
// INDEX 01, written by code so that every sector is known.
#include <cstdint>
#include <string>

namespace testsupport {

// Where the sheet puts things, in sectors of its BIN.
inline constexpr uint32_t kHiddenSectors = 600;   // before track 1's INDEX 01 (00:08:00)
inline constexpr uint32_t kHiddenTrackTwo = 1050; // track 2's INDEX 01 (00:14:00)
inline constexpr uint32_t kHiddenBinSectors = 1500;

// Writes folder/name.cue and folder/name.bin: TRACK 01 with INDEX 00 at
// 00:00:00 and INDEX 01 at 00:08:00, TRACK 02 AUDIO at 00:14:00, over
// 1,500 raw sectors, each run of its own pattern. Track 1 is audio when
// volume is empty; otherwise it is Mode 1, its sectors (those before INDEX
// 01 too) carrying their place in the BIN as their headers' address, never
// that place less 150 as a copy begun at -150 would, and its sectors from
// INDEX 01 holding volume (at most 450 sectors of 2048 bytes) padded with
// zeros. Returns the BIN's bytes.
std::string WriteHiddenTrackSheet(const std::string &folder, const std::string &name, const std::string &volume = "");

// The audio sheet of WriteHiddenTrackSheet over a WAV file: folder/name.cue
// names folder/name.wav as "FILE ... WAVE", whose sound holds the same
// 1,500 sectors (its times count from the sound's first byte). Returns
// those sectors' bytes.
std::string WriteHiddenTrackWaveSheet(const std::string &folder, const std::string &name);

} // namespace testsupport
