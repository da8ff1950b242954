/*
 * Converts medium states between the MediumState struct and the text of the state file, and checks
 * them for consistency. ParseMediumState sorts each line by its first word into a session record,
 * a track record or disc-level keys. It then requires format=1 and hands the result to
 * CheckMediumState, which checks the disc and session rules and leaves the per-track rules to
 * CheckTracks. FormatMediumState writes only keys the parsers accept, and SaveMediumState checks a
 * state before writing it. The query helpers at the end search the tracks and sessions of a state
 * that is already loaded.
 */
#include "platform/emudrive/medium_state.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/directory.h"
#include "platform/emudrive/key_value_line.h"
#include "platform/emudrive/medium_files.h"
#include "platform/emudrive/profiles.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/work_file.h"

namespace platform::emu {
namespace {

// LoadMediumState refuses a state file above 1 MiB without reading it.
constexpr int64_t kMaxStateFileBytes = 1 << 20;
constexpr uint32_t kMaxTrackNumber = 99;

// Always returns false, so a check can set its message and fail in one return statement.
bool SetError(std::string *error, const std::string &text) {
  if (error)
    *error = text;
  return false;
}

// digits is a minimum width: with 2 digits, profile 0x9 prints as 0x09 and 0x1A prints as 0x1a.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%0*x", digits, value);
  return text;
}

// Complete, and any value outside the enum, both print as complete.
const char *SessionStatusName(SessionStatus status) {
  switch (status) {
  case SessionStatus::Empty: return "empty";
  case SessionStatus::Incomplete: return "incomplete";
  case SessionStatus::Complete: break;
  }
  return "complete";
}

// Matches names without regard to case, so Appendable or BLANK both parse; the first entry that
// matches wins.
template <typename Enum, size_t N>
bool ParseName(const std::string &text, const std::pair<const char *, Enum> (&names)[N], Enum &out) {
  for (const auto &name : names) {
    if (AsciiEqualNoCase(text, name.first)) {
      out = name.second;
      return true;
    }
  }
  return false;
}

const std::pair<const char *, DiscStatus> kDiscNames[] = {
    {"blank", DiscStatus::Blank}, {"appendable", DiscStatus::Appendable}, {"complete", DiscStatus::Complete}};
const std::pair<const char *, SessionStatus> kSessionNames[] = {
    {"empty", SessionStatus::Empty}, {"incomplete", SessionStatus::Incomplete}, {"complete", SessionStatus::Complete}};
const std::pair<const char *, TrackMode> kModeNames[] = {
    {"audio", TrackMode::Audio}, {"mode1", TrackMode::Mode1}, {"mode2", TrackMode::Mode2}, {"dvd", TrackMode::Dvd}};

// Refuses anything above 0xFF, so disc_type=256 or 0x100 fails instead of wrapping.
bool ParseByte(const std::string &text, uint8_t &out) {
  uint32_t value = 0;
  if (!ParseNumber32(text, value) || value > 0xFF)
    return false;
  out = uint8_t(value);
  return true;
}

// Each key writes its field in state directly, so a key repeated later, even on another line,
// overrides the earlier value. format is accepted only with the value 1; any other value fails the
// line.
bool ParseDiscWord(const Word &w, MediumState &state, bool &format_seen) {
  const std::string key = AsciiLower(w.key);
  uint32_t value = 0;
  if (key == "format")
    return (format_seen = ParseNumber32(w.value, value) && value == 1);
  if (key == "profile") {
    if (!ParseNumber32(w.value, value) || value > 0xFFFF)
      return false;
    state.profile = uint16_t(value);
    return true;
  }
  if (key == "capacity")
    return ParseNumber32(w.value, state.capacity);
  if (key == "disc")
    return ParseName(w.value, kDiscNames, state.disc);
  if (key == "erasable")
    return ParseFlag(w, state.erasable);
  if (key == "disc_type")
    return ParseByte(w.value, state.disc_type);
  if (key == "disc_id")
    return ParseNumber32(w.value, state.disc_id);
  if (key == "next_writable")
    return ParseNumber32(w.value, state.next_writable);
  // Only the four statuses 0 to 3 are accepted.
  if (key == "format_status")
    return ParseByte(w.value, state.format_status) && state.format_status <= 3;
  return false;
}

bool ParseSessionWord(const Word &w, SessionState &session) {
  const std::string key = AsciiLower(w.key);
  if (key == "number")
    return ParseNumber32(w.value, session.number);
  if (key == "state")
    return ParseName(w.value, kSessionNames, session.status);
  if (key == "leadout")
    return ParseNumber32(w.value, session.leadout);
  return false;
}

bool ParseTrackWord(const Word &w, TrackState &track) {
  const std::string key = AsciiLower(w.key);
  if (key == "number")
    return ParseNumber32(w.value, track.number);
  if (key == "session")
    return ParseNumber32(w.value, track.session);
  if (key == "start")
    return ParseNumber32(w.value, track.start);
  if (key == "length")
    return ParseNumber32(w.value, track.length);
  // Only the low four bits may be set, as the control nibble has no more.
  if (key == "control")
    return ParseByte(w.value, track.control) && track.control <= 0x0F;
  if (key == "mode")
    return ParseName(w.value, kModeNames, track.mode);
  if (key == "recorded")
    return ParseNumber32(w.value, track.recorded);
  if (key == "closed")
    return ParseFlag(w, track.closed);
  if (key == "reserved")
    return ParseFlag(w, track.reserved);
  return false;
}

const SessionState *FindSession(const MediumState &state, uint32_t number) {
  for (const SessionState &s : state.sessions)
    if (s.number == number)
      return &s;
  return nullptr;
}

// Walks the tracks in list order. previous_end holds the end of the track before, so each track
// must start at or after it.
bool CheckTracks(const MediumState &state, const ProfileInfo &profile, std::string *error) {
  uint64_t previous_end = 0;
  uint32_t previous_session = 1;
  for (size_t i = 0; i < state.tracks.size(); ++i) {
    const TrackState &t = state.tracks[i];
    std::string name = "track " + std::to_string(t.number);
    // Tracks must be numbered exactly 1, 2, ... in list order, so a gap or a duplicate number
    // fails here before any other check.
    if (t.number != i + 1 || t.number > kMaxTrackNumber)
      return SetError(error, name + ": tracks are numbered 1, 2, ... up to 99");
    const SessionState *session = FindSession(state, t.session);
    if (!session || t.session < previous_session)
      return SetError(error, name + ": unknown session or out of session order");
    // When the walk enters a later session, previous_end is raised to the lead-out of the session
    // before. For example, with session 1 at leadout=300, the first track of session 2 may not
    // start before 300.
    if (t.session != previous_session && t.session > 1) {
      const SessionState *before = FindSession(state, t.session - 1);
      if (before)
        previous_end = std::max<uint64_t>(previous_end, before->leadout);
    }
    // The end is summed in 64 bits so start + length cannot wrap: start 4294967000 with length
    // 1000 fails as past the capacity instead of looking small.
    uint64_t end = uint64_t(t.start) + t.length;
    if (t.start < previous_end || end > state.capacity || t.length == 0)
      return SetError(error, name + ": empty, overlapping or past the capacity");
    if (t.recorded > t.length)
      return SetError(error, name + ": more recorded than its length");
    // Refuses a dvd track on a CD profile, and any other mode on a DVD profile.
    if ((t.mode == TrackMode::Dvd) == profile.cd)
      return SetError(error, name + ": mode does not suit the profile");
    // Audio tracks need control bit 0x04 clear and all other modes need it set. control=4 with
    // mode1 and control=0 with audio pass; control=4 with audio fails.
    if ((t.mode == TrackMode::Audio) == ((t.control & 0x04) != 0))
      return SetError(error, name + ": control does not suit the mode");
    if (session->status == SessionStatus::Complete && !t.closed)
      return SetError(error, name + ": open track in a complete session");
    previous_end = end;
    previous_session = t.session;
  }
  return true;
}

} // namespace

const char *DiscStatusName(DiscStatus status) {
  for (const auto &name : kDiscNames)
    if (name.second == status)
      return name.first;
  return "complete";
}

const char *TrackModeName(TrackMode mode) {
  for (const auto &name : kModeNames)
    if (name.second == mode)
      return name.first;
  return "mode1";
}

// Writes format=1 first and control in decimal. format_status and reserved are written only when
// set; when they are missing, parsing leaves them at their defaults of 0 and false.
std::string FormatMediumState(const MediumState &state) {
  std::string text = "# emulated medium\nformat=1\n";
  text += "profile=" + Hex(state.profile, 2) + " capacity=" + std::to_string(state.capacity) +
          " disc=" + DiscStatusName(state.disc) + " erasable=" + (state.erasable ? "1" : "0") + "\n";
  text += "disc_type=" + Hex(state.disc_type, 2) + " disc_id=" + std::to_string(state.disc_id) +
          " next_writable=" + std::to_string(state.next_writable) +
          (state.format_status ? " format_status=" + std::to_string(state.format_status) : std::string()) + "\n";
  for (const SessionState &s : state.sessions)
    text += "session number=" + std::to_string(s.number) + " state=" + SessionStatusName(s.status) +
            " leadout=" + std::to_string(s.leadout) + "\n";
  for (const TrackState &t : state.tracks)
    text += "track number=" + std::to_string(t.number) + " session=" + std::to_string(t.session) +
            " start=" + std::to_string(t.start) + " length=" + std::to_string(t.length) +
            " control=" + std::to_string(t.control) + " mode=" + TrackModeName(t.mode) +
            " recorded=" + std::to_string(t.recorded) + " closed=" + (t.closed ? "1" : "0") +
            (t.reserved ? " reserved=1" : "") + "\n";
  return text;
}

bool ParseMediumState(const std::string &text, MediumState &state, std::string *error) {
  // Resets state first, so a failed parse leaves a partly filled fresh state rather than the
  // caller's old one.
  state = MediumState();
  bool format_seen = false;
  size_t begin = 0;
  // Lines end at '\n'. A '\r' before it is a blank to SplitWords, and a last line without '\n' is
  // still read.
  for (int line_number = 1; begin < text.size(); ++line_number) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos)
      end = text.size();
    std::vector<Word> words;
    std::string why;
    if (!SplitWords(text.substr(begin, end - begin), words, &why))
      return SetError(error, "line " + std::to_string(line_number) + ": " + why);
    begin = end + 1;
    if (words.empty())
      continue;
    auto bad = [&](const Word &w) {
      return SetError(error, "line " + std::to_string(line_number) + ": bad or unknown " + ShownKey(w.key));
    };
    const std::string record = AsciiLower(words[0].key);
    // Only a bare first word session or track starts a record; a line that starts with session=1
    // is read as disc keys and fails there as unknown. Every word after the record name must be
    // key=value.
    if (!words[0].has_value && record == "session") {
      SessionState session;
      for (size_t i = 1; i < words.size(); ++i)
        if (!words[i].has_value || !ParseSessionWord(words[i], session))
          return bad(words[i]);
      state.sessions.push_back(session);
    } else if (!words[0].has_value && record == "track") {
      TrackState track;
      for (size_t i = 1; i < words.size(); ++i)
        if (!words[i].has_value || !ParseTrackWord(words[i], track))
          return bad(words[i]);
      state.tracks.push_back(track);
    } else {
      for (const Word &w : words)
        if (!w.has_value || !ParseDiscWord(w, state, format_seen))
          return bad(w);
    }
  }
  // Refuses a file without format=1 even when everything else is valid, so an empty file is not
  // read as a blank medium.
  if (!format_seen)
    return SetError(error, "not a medium state (format=1 missing)");
  return CheckMediumState(state, error);
}

bool CheckMediumState(const MediumState &state, std::string *error) {
  const ProfileInfo *profile = FindProfile(state.profile);
  if (!profile)
    return SetError(error, "unknown profile");
  if (state.capacity > kMaxCapacityBlocks)
    return SetError(error, "capacity too large");
  if (state.next_writable > state.capacity)
    return SetError(error, "next writable address past the capacity");
  for (size_t i = 0; i < state.sessions.size(); ++i) {
    const SessionState &s = state.sessions[i];
    bool last = i + 1 == state.sessions.size();
    // Sessions must be listed 1, 2, ... in order, and every session but the last must be complete.
    if (s.number != i + 1)
      return SetError(error, "sessions are numbered 1, 2, ...");
    if (!last && s.status != SessionStatus::Complete)
      return SetError(error, "only the last session may be open");
    if (s.leadout > state.capacity)
      return SetError(error, "session lead-out past the capacity");
  }
  // Looks only at the last session, because each earlier one was just required to be complete.
  bool all_complete = state.sessions.empty() || state.sessions.back().status == SessionStatus::Complete;
  bool any_track = !state.tracks.empty();
  switch (state.disc) {
  case DiscStatus::Blank:
    // A blank disc may hold no session, or one empty session, and no track.
    if (any_track ||
        (!state.sessions.empty() && (state.sessions.size() > 1 || state.sessions[0].status != SessionStatus::Empty)))
      return SetError(error, "a blank disc holds no session");
    break;
  case DiscStatus::Complete:
    if (state.sessions.empty() || !all_complete)
      return SetError(error, "a complete disc holds only complete sessions");
    break;
  case DiscStatus::Appendable:
    if (state.sessions.empty())
      return SetError(error, "an appendable disc holds a session");
    break;
  }
  if (!CheckTracks(state, *profile, error))
    return false;
  // For each complete session, last is its last listed track, and the lead-out may not fall before
  // that track's end. A track with start=0 and length=300 allows leadout=300 but not 299. An empty
  // or incomplete session may hold no track.
  for (const SessionState &s : state.sessions) {
    const TrackState *last = nullptr;
    for (const TrackState &t : state.tracks)
      if (t.session == s.number)
        last = &t;
    if (s.status == SessionStatus::Complete && (!last || s.leadout < uint64_t(last->start) + last->length))
      return SetError(error, "session " + std::to_string(s.number) + ": no track, or lead-out before its end");
  }
  return true;
}

bool LoadMediumState(const std::string &folder, MediumState &state, std::string *error) {
  std::string text;
  File file;
  // Opens the file read-only and without creating it, so a link or a non-regular file at
  // medium.state counts as no readable state.
  if (!OpenMediumFile(JoinPath(folder, kMediumStateFile), false, false, file) ||
      !ReadOpenTextFile(file, kMaxStateFileBytes, text))
    return SetError(error, "no readable medium state in " + folder);
  return ParseMediumState(text, state, error);
}

bool SaveMediumState(const std::string &folder, const MediumState &state, std::string *error) {
  // Checks before formatting, so a state that CheckMediumState refuses never replaces the file.
  if (!CheckMediumState(state, error))
    return false;
  std::string text = FormatMediumState(state);
  std::string target = JoinPath(folder, kMediumStateFile);
  // No fsync: the state is saved again and again during a burn, and a
  // killed process loses nothing the kernel already holds; only a power
  // loss could, which an emulated disc need not survive. The rename alone
  // keeps the file whole for every reader, and replaces a link standing at
  // the name instead of writing through it.
  WorkFile work;
  bool written = work.Create(target) && work.Handle().Write(text.data(), text.size()) == text.size();
  if (!written || !work.PutInPlace())
    return SetError(error, "cannot write " + target);
  return true;
}

const TrackState *FindTrackAt(const MediumState &state, uint32_t lba) {
  // Ranges are half-open and summed in 64 bits: a track with start=150 and length=300 holds LBAs
  // 150 to 449. If it is the first track, LBA 20 maps to it through the index-0 rule below.
  for (const TrackState &t : state.tracks)
    if (lba >= t.start && uint64_t(lba) < uint64_t(t.start) + t.length)
      return &t;
  // The program area starts at LBA 0 whatever the disc's first index 1:
  // what lies before it is that track's index 0 (a session-at-once burn
  // writes it before the track, a hidden first track keeps its sound
  // there), and a drive reads it as that track's.
  if (state.tracks.empty())
    return nullptr;
  const TrackState &first = state.tracks.front();
  return lba < first.start && (first.closed || first.recorded > 0) ? &first : nullptr;
}

const TrackState *FindTrack(const MediumState &state, uint32_t number) {
  for (const TrackState &t : state.tracks)
    if (t.number == number)
      return &t;
  return nullptr;
}

// The pointers point into state.tracks and stay valid only while that vector is not resized.
std::vector<const TrackState *> TocTracks(const MediumState &state) {
  std::vector<const TrackState *> tracks;
  for (const TrackState &t : state.tracks) {
    const SessionState *session = FindSession(state, t.session);
    if (session && session->status == SessionStatus::Complete)
      tracks.push_back(&t);
  }
  return tracks;
}

TrackState *LastOpenTrack(MediumState &state) {
  // Only the last track is looked at; a track before it that is not closed is never returned.
  return !state.tracks.empty() && !state.tracks.back().closed ? &state.tracks.back() : nullptr;
}

// With session 1 complete, a new track goes to session 2; with session 1 incomplete, it stays in
// 1; with no session at all, it goes to 1.
uint32_t OpenSessionNumber(const MediumState &state) {
  if (state.sessions.empty())
    return 1;
  const SessionState &last = state.sessions.back();
  return last.status == SessionStatus::Complete ? last.number + 1 : last.number;
}

uint32_t NextTrackNumber(const MediumState &state) { return state.tracks.empty() ? 1 : state.tracks.back().number + 1; }

// Keeps overwriting leadout, so the result is the last complete session in list order.
uint32_t LastLeadout(const MediumState &state) {
  uint32_t leadout = 0;
  for (const SessionState &s : state.sessions)
    if (s.status == SessionStatus::Complete)
      leadout = s.leadout;
  return leadout;
}

} // namespace platform::emu
