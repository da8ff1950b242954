#pragma once
// CUE sheets: the text that names one data file of raw 2352-byte CD sectors
// and lists the tracks stored in it. This is the parser alone; the container
// that serves the data file as an image is OrvekCUEFile (cue_file.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/growable_array.h"

// Track modes of a track row.
enum : uint32_t { CUE_MODE_AUDIO = 0, CUE_MODE_0 = 1, CUE_MODE_1 = 2, CUE_MODE_2 = 3 };

// FLAGS bits, as CONTROL bits in the high nibble.
enum : uint32_t { CUE_FLAG_PRE = 0x10, CUE_FLAG_DCP = 0x20, CUE_FLAG_4CH = 0x80 };

// One track of a track-table image (CUE sheets and the descriptor-based
// readers). The audio CD model, the session chooser and the burn code read
// these fields directly.
struct _CUE_TRACK_INFO {
  int32_t TrackNumber;       // 1, 2, 3 ...
  int32_t Session;           // 1 ...
  uint32_t Mode;             // CUE_MODE_*
  int32_t FileSystemFound;   // 1 when the track's sector 16 holds an ISO 9660 primary descriptor
  char CreationDate[23];     // "YYYY-MM-DD-HH MM:SS:hh" of that descriptor, else all zero
  uint32_t StoredSectorSize; // always 2352
  uint8_t StartMinute;       // start sector / 4500
  uint8_t StartSecond;       // (start sector / 75) mod 60
  uint8_t StartFrame;        // start sector mod 75
  uint32_t StartSector;      // first stored sector of the track (its INDEX 01)
  uint32_t Pregap;           // sectors
  uint32_t Postgap;          // sectors
  uint32_t Flags;            // CUE_FLAG_*
};

// A sheet longer than this is not read (sheets are a few kilobytes).
inline constexpr size_t kMaxCueSheetBytes = 1 << 20;
// A disc holds tracks 1 to 99; a sheet listing more is refused, which also
// keeps the per-sector track lookups short.
inline constexpr uint32_t kMaxCueTracks = 99;
// Lines and paths are bounded as the containers hold them.
inline constexpr size_t kMaxCueLineBytes = 4095;
inline constexpr size_t kMaxCuePathBytes = 1023;

// The start sector and its minute/second/frame bytes.
void SetTrackStart(_CUE_TRACK_INFO &track, uint32_t sector);

// Parses a sheet (`text`, NUL-terminated or ending at `length`) read from
// `sheetPath`. Lines may end in CR LF, LF or CR. On success `dataFile` is the
// path of the one data file (a relative name is taken relative to the
// sheet's folder) and `tracks` holds one row per TRACK line, in order. On
// failure `tracks` is emptied, `dataFile` keeps what was parsed, and `error`
// says why, naming the line.
//
// leadOuts, when given, gets one entry per session: the stored sector where
// that session's lead-out begins, as a "REM LEAD-OUT mm:ss:ff" line after
// the session's last track gives it (times as INDEX gives them), or 0 when
// the sheet does not say. A sheet whose data file keeps the run between two
// sessions says so this way; a remark that cannot be such a place (no track
// of its session before it, not behind the session's last track start, a
// second one, a time that does not parse) is passed over, as peers pass
// over every remark.
//
// sessionGaps, when given, gets one entry per session too: the sectors
// between its end and the next session's first track where the sheet gives
// them in the length form, 0 where it does not. Sheets made of one file per
// track say so by remarks that measure that run: "REM LEAD-OUT mm:ss:ff"
// behind the session's last track the lead-out's length, then at the next
// session's opening "REM LEAD-IN mm:ss:ff" and "REM PREGAP mm:ss:ff" (the
// pregap of its first track, which the file does not keep). Such a
// LEAD-OUT remark places no lead-out in leadOuts; the run is their sum.
bool ParseCueSheet(const char *text, size_t length, const std::string &sheetPath, std::string &dataFile,
                   _Array<_CUE_TRACK_INFO> &tracks, std::string &error, std::vector<uint32_t> *leadOuts = nullptr,
                   std::vector<uint32_t> *sessionGaps = nullptr);
