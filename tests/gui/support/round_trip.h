#pragma once
// The round trip a person makes of a disc: the disc in one emulated drive is
// read through Tools > "Make ISO from CD/DVD-ROM" into an image file, the
// file is opened through File > Open, and burnt unchanged through "Burn the
// current image" onto a blank of the disc's kind in another drive. The copy
// is then laid beside the original: its sessions, its tracks and their
// bytes; or the step that refused the road is checked to have said why and
// to have left the blank blank. A BIN may be kept otherwise than the read
// wrote it before it is opened, and be converted into ISO images first.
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
  // Data discs of two and of three sessions, as multisession burns make
  // them: a Mode 1 volume in each session, each later one at disc addresses
  // listing the files of the sessions before it (where they lie) and a file
  // of its own.
  TwoSessionDataCd,
  ThreeSessionDataCd,
};

// The read form's formats, and which file of the copy is opened: the ISO,
// the CUE sheet, the BIN with its sheet left beside it, the BIN alone (its
// sheet removed), the NRG.
enum class ReadFormat { Iso, Cue, Bin, BareBin, Nrg };

// How the BIN the read wrote (the disc from LBA 0 on, the runs between the
// sessions stored) and its sheet are kept before they are opened.
enum class KeptAs {
  Read, // as the read wrote them
  // The run stored; the sheet written anew with the remark in its length
  // form, as disc-dumping programs write it: "REM LEAD-OUT" gives how long
  // the session's lead-out is, "REM LEAD-IN" and "REM PREGAP" after the
  // next "REM SESSION" how long that session's lead-in and pregap are.
  LengthRemark,
  // The runs between the sessions cut out of the BIN, the sessions back to
  // back; the sheet gives each track's stored place, with no remark.
  BackToBack,
  // Back to back, the sheet with the remark in its length form.
  BackToBackLengthRemark,
};

enum class RoundTripEnd {
  // The copy's sessions and tracks (numbers, modes, starts, lengths) and
  // every byte of them (audio PCM, data sectors raw) equal the original's.
  Equal,
  // A BIN alone keeps no track boundaries: the copy's sessions equal the
  // original's, and every byte of them, with the sound tracks that follow
  // one another in a session joined into one track.
  SameSessions,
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
  // How the BIN and its sheet are kept before the open (Cue, Bin, BareBin).
  KeptAs kept = KeptAs::Read;
  // Before the open, the image is converted through Tools > "BIN to ISO"
  // (a BIN) and "Any format to ISO": each conversion asks only its
  // questions, answered Yes, and writes an ISO whose files, as 7z extracts
  // them, equal those of the disc's last volume.
  bool toIso = false;
  // Why the cell is left out for now (it is run when null).
  const char *pending = nullptr;
};

// A cell in test names and failures: its name.
inline void PrintTo(const RoundTripCell &cell, std::ostream *out) { *out << cell.name; }

// Runs the round trip of the cell's disc through the cell's format and
// checks it ends as the cell says (gtest failures otherwise).
void CheckRoundTrip(const RoundTripCell &cell);

} // namespace testsupport
