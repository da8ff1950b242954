#include "engine/image/cue_sheet.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/text.h"
#include "engine/image/tokenizer.h"
#include "platform/sector_geometry.h"

void SetTrackStart(_CUE_TRACK_INFO &track, uint32_t sector) {
  track.StartSector = sector;
  track.StartMinute = uint8_t(sector / 4500);
  track.StartSecond = uint8_t((sector / 75) % 60);
  track.StartFrame = uint8_t(sector % 75);
}

namespace {

// The remarks at a later session's opening, before its first track, that
// sheets of the length form carry: how long the lead-in before it is, and
// the pregap of its first track that the data file does not keep.
struct SessionOpening {
  std::optional<uint32_t> leadIn;
  std::optional<uint32_t> pregap;
};

// One sheet being parsed: the state that runs from line to line.
class SheetParser {
public:
  SheetParser(const std::string &sheetPath, std::string &dataFile, _Array<_CUE_TRACK_INFO> &tracks, std::string &error)
      : sheet_path_(sheetPath), data_file_(dataFile), tracks_(tracks), error_(error) {}

  // Per session of `sessions`: where its lead-out begins as a remark puts
  // it (0 where none does), and the sectors between its end and the next
  // session's first track as remarks of the length form give them (0 where
  // they do not). A "REM LEAD-OUT" remark followed by a "REM LEAD-IN" one
  // at the next session's opening is of that form: the lead-out's length,
  // not its place.
  void SessionEnds(size_t sessions, std::vector<uint32_t> &leadOuts, std::vector<uint32_t> &gaps) const {
    leadOuts = lead_outs_;
    leadOuts.resize(sessions, 0);
    gaps.assign(sessions, 0);
    for (size_t k = 0; k + 1 < sessions && k + 1 < openings_.size(); ++k) {
      const SessionOpening &next = openings_[k + 1];
      if (k >= lead_out_lengths_.size() || lead_out_lengths_[k] == 0 || !next.leadIn)
        continue;
      const uint64_t gap = uint64_t(lead_out_lengths_[k]) + *next.leadIn + next.pregap.value_or(0);
      if (gap > 0xFFFFFFFFu)
        continue;
      leadOuts[k] = 0;
      gaps[k] = uint32_t(gap);
    }
  }

  bool Line(const std::string &line, size_t number) {
    line_ = line.c_str();
    number_ = number;
    pos_ = 0;
    word_.assign(line.size() + 1, '\0');
    std::string command = Word();
    // REM hands its next word on as the command, so "REM SESSION 02" opens
    // a session; FILE is not taken from behind REM.
    bool after_rem = false;
    while (platform::AsciiEqualNoCase(command, "REM")) {
      command = Word();
      after_rem = true;
    }
    if (after_rem && Is(command, "LEAD"))
      return LeadRemark();
    // "REM PREGAP" where a session opens belongs to the run before the
    // session, not to the last track of the session before it.
    if (after_rem && Is(command, "PREGAP") && Opening())
      return OpeningPregap();
    if (Is(command, "FILE"))
      return after_rem || File();
    if (Is(command, "SESSION"))
      return Session();
    if (Is(command, "TRACK"))
      return Track();
    if (Is(command, "INDEX"))
      return Index();
    if (Is(command, "PREGAP"))
      return Gap(&_CUE_TRACK_INFO::Pregap);
    if (Is(command, "POSTGAP"))
      return Gap(&_CUE_TRACK_INFO::Postgap);
    if (Is(command, "FLAGS"))
      return Flags();
    return true; // CATALOG, TITLE, PERFORMER, ISRC, empty lines and the like
  }

  bool Fail(const std::string &why) {
    error_ = "CUE sheet line " + std::to_string(number_) + ": " + why;
    return false;
  }

private:
  static bool Is(const std::string &word, const char *command) { return platform::AsciiEqualNoCase(word, command); }

  std::string Word() {
    SkipSpaces(line_, pos_);
    ParseIdentifier(line_, word_.data(), word_.size(), pos_);
    return word_.data();
  }

  // A decimal number token; false when missing or not all digits.
  bool Number(uint32_t &value) {
    std::string token = Word();
    int32_t parsed = 0;
    if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos ||
        !ParseDecimal(token.c_str(), parsed))
      return false;
    value = uint32_t(parsed);
    return true;
  }

  bool Expect(char c) {
    SkipSpaces(line_, pos_);
    if (line_[pos_] != c)
      return false;
    ++pos_;
    return true;
  }

  // The three numbers of mm:ss:ff, unchecked; false when the line holds none.
  bool TimeParts(uint32_t &mm, uint32_t &ss, uint32_t &ff) {
    return Number(mm) && Expect(':') && Number(ss) && Expect(':') && Number(ff);
  }

  // mm:ss:ff in sectors; minutes unbounded as long as the total fits.
  bool Time(uint32_t &sectors) {
    uint32_t mm, ss, ff;
    if (!TimeParts(mm, ss, ff))
      return Fail("expected a time mm:ss:ff");
    if (ss >= 60 || ff >= 75)
      return Fail("seconds must be below 60 and frames below 75");
    uint64_t total = uint64_t(mm) * 4500 + ss * 75 + ff;
    if (total > 0xFFFFFFFFu)
      return Fail("time too large");
    sectors = uint32_t(total);
    return true;
  }

  _CUE_TRACK_INFO *Current() { return tracks_.GetCount() ? &tracks_[tracks_.GetCount() - 1] : nullptr; }

  bool File() {
    SkipSpaces(line_, pos_);
    if (!ParseQuotedString(line_, word_.data(), word_.size(), pos_))
      return Fail("FILE needs a name in quotes");
    std::string name = word_.data();
    if (name.empty())
      return Fail("FILE names no file");
    // One data file holds every track; a sheet with several is refused
    // rather than read with its tracks mapped into the wrong file.
    if (have_file_)
      return Fail("the sheet names more than one data file; only one is supported");
    have_file_ = true;
    std::string path = name;
    if (name[0] != '/') {
      size_t slash = sheet_path_.rfind('/');
      path = (slash == std::string::npos ? std::string() : sheet_path_.substr(0, slash + 1)) + name;
    }
    if (path.size() > kMaxCuePathBytes)
      return Fail("data file path too long");
    data_file_ = path;
    return true;
  }

  bool Session() {
    uint32_t n;
    if (!Number(n))
      return Fail("SESSION needs a number");
    if (n != uint32_t(session_) + 1)
      return Fail("sessions must be numbered 1, 2, 3 ...");
    session_ = int32_t(n);
    return true;
  }

  bool Track() {
    uint32_t n;
    if (!Number(n))
      return Fail("TRACK needs a number");
    if (n != uint32_t(last_track_) + 1)
      return Fail("tracks must be numbered 1, 2, 3 ...");
    if (n > kMaxCueTracks)
      return Fail("a disc holds at most 99 tracks");
    std::string type = Word();
    uint32_t mode;
    if (Is(type, "AUDIO"))
      mode = CUE_MODE_AUDIO;
    else if (Is(type, "MODE0"))
      mode = CUE_MODE_0;
    else if (Is(type, "MODE1"))
      mode = CUE_MODE_1;
    else if (Is(type, "MODE2"))
      mode = CUE_MODE_2;
    else
      return Fail("unsupported track type " + type);
    if (mode != CUE_MODE_AUDIO) {
      uint32_t size;
      if (!Expect('/') || !Number(size) || size != kRawSectorBytes)
        return Fail("only 2352-byte sectors are supported");
    }
    if (session_ == 0)
      session_ = 1;
    // A track behind its session's lead-out shows the remark was no such place.
    if (lead_outs_.size() >= size_t(session_))
      lead_outs_[size_t(session_) - 1] = 0;
    if (lead_out_lengths_.size() >= size_t(session_))
      lead_out_lengths_[size_t(session_) - 1] = 0;
    _CUE_TRACK_INFO row;
    std::memset(&row, 0, sizeof row);
    row.TrackNumber = int32_t(n);
    row.Session = session_;
    row.Mode = mode;
    row.StoredSectorSize = kRawSectorBytes;
    tracks_.Add(row);
    last_track_ = int32_t(n);
    return true;
  }

  // The opening of a later session: its SESSION line read, no track of it
  // yet, the tracks of the sessions before it behind.
  SessionOpening *Opening() {
    const _CUE_TRACK_INFO *track = Current();
    if (session_ < 2 || track == nullptr || track->Session >= session_)
      return nullptr;
    openings_.resize(std::max(openings_.size(), size_t(session_)));
    return &openings_[size_t(session_) - 1];
  }

  // The time of a remark in sectors; false when it does not parse.
  bool RemarkTime(uint64_t &sectors) {
    uint32_t mm, ss, ff;
    if (!TimeParts(mm, ss, ff) || ss >= 60 || ff >= 75)
      return false;
    sectors = uint64_t(mm) * 4500 + ss * 75 + ff;
    return sectors <= 0xFFFFFFFFu;
  }

  // "REM PREGAP mm:ss:ff" at a session's opening: the pregap of its first
  // track, which the data file does not keep. Its time is read as PREGAP's.
  bool OpeningPregap() {
    uint32_t sectors = 0;
    if (!Time(sectors))
      return false;
    Opening()->pregap = sectors;
    return true;
  }

  // "REM LEAD-OUT mm:ss:ff" behind a session's last track, and "REM LEAD-IN
  // mm:ss:ff" at the next session's opening. Always true: a remark that
  // does not fit is a comment like any other.
  bool LeadRemark() {
    if (!Expect('-'))
      return true;
    const std::string word = Word();
    uint64_t sector = 0;
    if (Is(word, "IN")) {
      SessionOpening *opening = Opening();
      if (opening && !opening->leadIn && RemarkTime(sector))
        opening->leadIn = uint32_t(sector);
      return true;
    }
    const _CUE_TRACK_INFO *track = Current();
    if (!Is(word, "OUT") || !RemarkTime(sector) || track == nullptr || track->Session != session_)
      return true;
    const size_t session = size_t(session_);
    // Kept as it stands too: read as a length when the next session's
    // opening shows the remarks are of that form.
    lead_out_lengths_.resize(std::max(lead_out_lengths_.size(), session), 0);
    if (lead_out_lengths_[session - 1] == 0)
      lead_out_lengths_[session - 1] = uint32_t(sector);
    if (sector <= track->StartSector || (lead_outs_.size() >= session && lead_outs_[session - 1] != 0))
      return true;
    lead_outs_.resize(std::max(lead_outs_.size(), session), 0);
    lead_outs_[session - 1] = uint32_t(sector);
    return true;
  }

  bool Index() {
    _CUE_TRACK_INFO *track = Current();
    if (!track)
      return Fail("INDEX before the first TRACK");
    uint32_t number = 0, sectors = 0;
    if (!Number(number))
      return Fail("INDEX needs a number");
    if (!Time(sectors))
      return false;
    if (number != 1)
      return true; // only INDEX 01 places a track
    uint64_t start = uint64_t(track->StartSector) + sectors;
    if (start > 0xFFFFFFFFu)
      return Fail("track start too large");
    SetTrackStart(*track, uint32_t(start));
    return true;
  }

  bool Gap(uint32_t _CUE_TRACK_INFO::*field) {
    _CUE_TRACK_INFO *track = Current();
    if (!track)
      return Fail("gap before the first TRACK");
    uint32_t sectors = 0;
    if (!Time(sectors))
      return false;
    track->*field = sectors;
    return true;
  }

  bool Flags() {
    _CUE_TRACK_INFO *track = Current();
    if (!track)
      return Fail("FLAGS before the first TRACK");
    track->Flags = 0;
    for (std::string word = Word(); !word.empty(); word = Word()) {
      if (Is(word, "DCP"))
        track->Flags |= CUE_FLAG_DCP;
      else if (Is(word, "PRE"))
        track->Flags |= CUE_FLAG_PRE;
      else if (word == "4CH" || word == "4ch")
        track->Flags |= CUE_FLAG_4CH;
    }
    return true;
  }

  const std::string &sheet_path_;
  std::string &data_file_;
  _Array<_CUE_TRACK_INFO> &tracks_;
  std::string &error_;
  const char *line_ = "";
  size_t number_ = 0;
  size_t pos_ = 0;
  std::vector<char> word_;
  std::vector<uint32_t> lead_outs_;
  std::vector<uint32_t> lead_out_lengths_; // each session's lead-out remark as it stands
  std::vector<SessionOpening> openings_;   // per session
  int32_t session_ = 0;
  int32_t last_track_ = 0;
  bool have_file_ = false;
};

} // namespace

bool ParseCueSheet(const char *text, size_t length, const std::string &sheetPath, std::string &dataFile,
                   _Array<_CUE_TRACK_INFO> &tracks, std::string &error, std::vector<uint32_t> *leadOuts,
                   std::vector<uint32_t> *sessionGaps) {
  tracks.Clear();
  error.clear();
  if (leadOuts)
    leadOuts->clear();
  if (sessionGaps)
    sessionGaps->clear();
  // A NUL ends the text early.
  length = text ? strnlen(text, length) : 0;
  SheetParser parser(sheetPath, dataFile, tracks, error);
  if (length == 0) {
    parser.Fail("the sheet is empty");
    return false;
  }
  size_t number = 0;
  for (size_t at = 0; at < length;) {
    size_t end = at;
    while (end < length && text[end] != '\r' && text[end] != '\n')
      ++end;
    ++number;
    bool ok = end - at <= kMaxCueLineBytes ? parser.Line(std::string(text + at, end - at), number)
                                           : parser.Fail("line too long");
    if (!ok) {
      tracks.Clear();
      return false;
    }
    // CR LF, LF and CR each end a line.
    at = end;
    if (at < length && text[at] == '\r')
      ++at;
    if (at < length && text[at] == '\n')
      ++at;
  }
  // One entry for each session the tracks reach.
  std::vector<uint32_t> ends, gaps;
  parser.SessionEnds(size_t(tracks.GetCount() ? tracks[tracks.GetCount() - 1].Session : 0), ends, gaps);
  if (leadOuts)
    *leadOuts = std::move(ends);
  if (sessionGaps)
    *sessionGaps = std::move(gaps);
  return true;
}
