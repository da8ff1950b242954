#pragma once
// Writing CUE sheets: the text the parser beside it (cue_sheet.h) reads.
// Every BIN/CUE pair this system saves takes its sheet from here, so that
// all of them share one form: CR LF line ends, the BIN named in quotes
// without its folder (readers look for it beside the sheet), two-digit track
// numbers, and INDEX times in minutes, seconds and frames from the start
// of the BIN.
#include <cstdint>
#include <string>
#include <string_view>

// Blanks before a TRACK line in most sheets; an INDEX line has twice as many.
inline constexpr int kCueTrackIndent = 3;

// A sector count as a sheet's time "mm:ss:ff" (75 frames a second, no
// 150-frame lead-in: a BIN starts at 0), as INDEX lines and the messages
// that name a place in a BIN or on a disc give it.
std::string SheetTime(uint32_t sector);

// The CUE sheet's path beside a BIN: the file name's extension replaced by
// "cue" (".cue" added when the name has none); dots in folder names are
// left alone.
std::string CueSheetPath(const std::string &binPath);

// The FLAGS of a track whose Q-channel CONTROL nibble is `control`, as
// CUE_FLAG_* bits: copy permitted (DCP) on any track; pre-emphasis (PRE)
// and four channels (4CH) on an audio track alone, since a data track's
// control gives those bits other meanings (recorded incrementally, reserved).
uint32_t CueFlagsOfControl(uint8_t control);

class CueSheetWriter {
public:
  // binName: the data file as the FILE line names it. trackIndent: blanks
  // before each TRACK line (the image converters write 2).
  explicit CueSheetWriter(std::string_view binName, int trackIndent = kCueTrackIndent);

  // A "REM SESSION nn" line: the tracks after it belong to that session.
  void Session(unsigned number);
  // A "REM LEAD-OUT mm:ss:ff" line after a session's last track: where that
  // session's lead-out begins in the BIN, for a BIN that keeps the run
  // between the sessions (the sheet reader ends the track there). Some
  // peers read such a remark as the lead-out's length, so it is written
  // only where the sheet reader could not tell the place otherwise.
  void LeadOut(uint32_t sector);
  // A TRACK line and its INDEX 01 line. type is "AUDIO", "MODE1/2352" and
  // the like; an empty type leaves the line without one. A track that keeps
  // sectors before its INDEX 01 (a hidden first track's sound) gets an
  // INDEX 00 line that many sectors earlier. A FLAGS line follows the TRACK
  // line when flags (CUE_FLAG_* bits) has any.
  void Track(unsigned number, std::string_view type, uint32_t startSector, uint32_t beforeIndexOne = 0,
             uint32_t flags = 0);

  const std::string &Text() const { return text_; }

private:
  std::string text_;
  int trackIndent_;
};
