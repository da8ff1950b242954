#pragma once
// The state of an emulated medium, kept in "<folder>/medium.state" in the word
// format of key_value_line.h and rewritten whole (temp file + rename):
//
//   format=1
//   profile=0x09 capacity=359849 disc=appendable erasable=0 disc_type=0x00
//   disc_id=0 next_writable=11550
//   session number=1 state=complete leadout=300
//   track number=1 session=1 start=0 length=300 control=4 mode=mode1 recorded=300 closed=1
//
// Disc-level keys may share lines or stand on lines of their own. Addresses
// and lengths are in blocks (LBA 0 is disc time 00:02:00). A track's length
// runs from its start (index 1) to the next track's start in its session, or
// to the session's lead-out, so pregaps belong to the track before them;
// the first track's, from LBA 0 to its start, belongs to it.
// Sessions and tracks are listed in order; the medium's sector data lives
// beside the state in the sector file (sector_store.h).
//
// Written media carry what recording needs: the open session (state
// incomplete), the tracks' recorded block counts, whether they are closed or
// reserved (reserved=1), the disc's next writable address (where the next
// new track's first block goes) and, on DVD+RW, format_status.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sector_geometry.h"

namespace platform::emu {

enum class DiscStatus { Blank = 0, Appendable = 1, Complete = 2 };
enum class SessionStatus { Empty = 0, Incomplete = 1, Complete = 3 };
// How a track's sectors are stored and read: CD audio and CD data sectors are
// raw 2352 bytes (mode2 covers formless and both XA forms, told apart by the
// sector's own bytes); DVD tracks hold 2048-byte blocks.
enum class TrackMode { Audio, Mode1, Mode2, Dvd };

struct SessionState {
  uint32_t number = 1;
  SessionStatus status = SessionStatus::Complete;
  uint32_t leadout = 0; // start of the session's lead-out (complete sessions)
};

struct TrackState {
  uint32_t number = 1;
  uint32_t session = 1;
  uint32_t start = 0;  // LBA of index 1
  uint32_t length = 0; // blocks
  uint8_t control = 4; // Q-channel control nibble: 4 data, 0 audio (+1 pre-emphasis, +2 copy)
  TrackMode mode = TrackMode::Mode1;
  uint32_t recorded = 0; // blocks written from start (overwritable media: the end of the furthest write)
  bool closed = true;
  bool reserved = false; // length set by RESERVE TRACK rather than by closing
};

struct MediumState {
  uint16_t profile = 0x08;
  uint32_t capacity = 0; // blocks the medium holds (lead-out limit)
  DiscStatus disc = DiscStatus::Complete;
  bool erasable = false;
  uint8_t disc_type = 0x00; // CD: 0x00 CD-DA or CD-ROM, 0x10 CD-I, 0x20 CD-ROM XA
  uint32_t disc_id = 0;
  uint32_t next_writable = 0;
  // DVD+RW background format status as READ DISC INFORMATION reports it:
  // 0 none, 1 started and stopped, 2 running, 3 complete.
  uint8_t format_status = 0;
  std::vector<SessionState> sessions;
  std::vector<TrackState> tracks;
};

constexpr const char *kMediumStateFile = "medium.state";
// Present while the tray of the drive holding the medium is open. The tray
// state lives with the medium, not in the process whose drive opened it, so
// another process can close the tray (orvek-emudisc insert, or a program
// that opens the drive, as the system's driver closes a tray on open) and
// the drive that opened it sees the disc again.
constexpr const char *kTrayOpenFile = "tray.open";
// A cap on capacity: larger media are refused as malformed.
constexpr uint32_t kMaxCapacityBlocks = 1u << 24;

// Text of the state file for state.
std::string FormatMediumState(const MediumState &state);
// Parses and checks (CheckMediumState) a state file's text.
bool ParseMediumState(const std::string &text, MediumState &state, std::string *error);
// Consistency: a known profile; capacity within the cap; sessions numbered
// 1, 2, ...; tracks numbered on from the first, in session order, ascending,
// not overlapping, within capacity, recorded not past length; each session
// holds at least one track unless it is the last and not complete; a complete
// session's lead-out lies at or after its last track's end; DVD profiles hold
// only dvd tracks and CD profiles none.
bool CheckMediumState(const MediumState &state, std::string *error);

// Reads "<folder>/medium.state". False (error set) when missing or malformed.
bool LoadMediumState(const std::string &folder, MediumState &state, std::string *error);
// Writes it through a temp file in the folder and a rename, so readers see
// either the old state or the new one (not flushed to the disk: it survives
// a killed process, not a power loss).
bool SaveMediumState(const std::string &folder, const MediumState &state, std::string *error);

// The track holding lba (the disc's first track, once written to, for any
// lba before its start: its index 0), or null.
const TrackState *FindTrackAt(const MediumState &state, uint32_t lba);
// The track with that number, or null.
const TrackState *FindTrack(const MediumState &state, uint32_t number);
// Tracks of complete sessions, which a TOC lists.
std::vector<const TrackState *> TocTracks(const MediumState &state);
// The lead-out start of the last complete session (0 when none).
uint32_t LastLeadout(const MediumState &state);

// Blocks between a session's lead-out start and the next session's first
// track: lead-out, lead-in and pregap, longer after the first session.
constexpr uint32_t kFirstSessionGap = kCdFirstSessionGap;
constexpr uint32_t kLaterSessionGap = kCdLaterSessionGap;
// Border-out and border-in between DVD±R sessions (a fixed 32 MiB here).
constexpr uint32_t kDvdSessionGap = 16384;

// The last track when it is still open, or null.
TrackState *LastOpenTrack(MediumState &state);
// The session a new track would go to.
uint32_t OpenSessionNumber(const MediumState &state);
// The number the next new track gets.
uint32_t NextTrackNumber(const MediumState &state);

const char *DiscStatusName(DiscStatus status);
const char *TrackModeName(TrackMode mode);

} // namespace platform::emu
