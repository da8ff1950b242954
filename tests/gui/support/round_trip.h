#pragma once
// The round trip a person makes of a disc: the disc in one emulated drive is
// read through Tools > "Make ISO from CD/DVD-ROM" into an image file, the
// file is opened through File > Open, and burnt unchanged through "Burn the
// current image" onto a blank of the disc's kind in another drive. The copy
// is then laid beside the original: its sessions, its tracks and their
// bytes; or the step that refused the road is checked to have said why and
// to have left the blank blank.
#include <ostream>
#include <string>

namespace testsupport {

// The discs a pressing plant makes, each with a few hundred sectors a track.
enum class DiscKind {
  Mode1Cd,        // one Mode 1 data track
  Mode2XaCd,      // one Mode 2 Form 1 data track (an XA disc)
  DataAndAudioCd, // a Mode 1 data track followed by two audio tracks
  AudioCd,        // two audio tracks
  EnhancedCd,     // two audio tracks, then a Mode 2 data track in a second session
  VideoCd,        // a Video CD 2.0 (made by vcdimager): its volume, then an MPEG track
  DvdRom,         // one DVD track
};

// The read form's formats, and which file of the copy is opened: the ISO,
// the CUE sheet, the BIN without its sheet (the sheet left beside it), the
// NRG.
enum class ReadFormat { Iso, Cue, Bin, Nrg };

enum class RoundTripEnd {
  // The copy's sessions and tracks (numbers, modes, starts, lengths) and
  // every byte of them (audio PCM, data sectors raw) equal the original's.
  Equal,
  // An ISO image holds 2048-byte sectors of the disc's data alone: the
  // copy is one data track holding the ISO, whose data tracks' user bytes
  // equal the original's at the same addresses; the read named the tracks
  // it left out.
  DataOnly,
  // A step said why it would not go on, before anything was written: the
  // blank stays blank.
  Refused,
};

struct RoundTripCell {
  const char *name;
  DiscKind kind;
  ReadFormat format;
  RoundTripEnd end;
  // DataOnly: the tracks the read's note names ("2-3"), empty for no note.
  const char *leftOut = "";
  // Refused: how the refusing message begins.
  const char *refusal = "";
  // How the message the open shows begins (none when empty).
  const char *openSays = "";
  // Why the cell is left out for now (it is run when null).
  const char *pending = nullptr;
};

// A cell in test names and failures: its name.
inline void PrintTo(const RoundTripCell &cell, std::ostream *out) { *out << cell.name; }

// Runs the round trip of the cell's disc through the cell's format and
// checks it ends as the cell says (gtest failures otherwise).
void CheckRoundTrip(const RoundTripCell &cell);

} // namespace testsupport
