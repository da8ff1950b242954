// OrvekCCDImageFile: a CCD image. The .ccd text copies the disc's raw table
// of contents entry by entry in INI-style sections; the .img beside it holds
// every sector from the start of track 1 on as 2352 raw bytes.
#include <cstring>
#include <string>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/descriptor_files.h"
#include "platform/text.h"
#include "engine/image/tokenizer.h"
#include "platform/sector_geometry.h"

namespace {

constexpr size_t kMaxLine = 4095;
// Real descriptors are a few kilobytes; 99 tracks with every key stay far below.
constexpr size_t kMaxCcdBytes = 1 << 20;

enum class Section { None, Disc, Entry, Track, Other };

bool Is(const char *a, const char *b) { return platform::AsciiEqualNoCase(a, b); }

// The parse state of one descriptor text.
struct CcdParse {
  std::vector<_ORVEK_TRACK_STRUCTURE> rows;
  std::vector<int64_t> pregaps; // per row; -1 when no INDEX 0 line set one
  int64_t tocEntries = -1;
  uint32_t session = 0;   // current session while entries are read
  uint32_t lastTrack = 0; // last track POINT seen
  Section section = Section::None;
  int track = -1; // row of the current [Track] section

  // The previous row's session and track number follow on from the ones before.
  bool CheckLastEntry() {
    if (rows.empty())
      return true;
    const _ORVEK_TRACK_STRUCTURE &row = rows.back();
    if (row.Session == session + 1)
      session = row.Session;
    else if (row.Session != session)
      return false;
    if (IsTrackPoint(row.Point)) {
      if (row.Point != lastTrack + 1)
        return false;
      lastTrack = row.Point;
    }
    return true;
  }

  bool Token(const char *line, size_t &pos, char *token, size_t size) {
    SkipSpaces(line, pos);
    return ParseIdentifier(line, token, size, pos) && token[0] != 0;
  }

  bool NumberToken(const char *line, size_t &pos, int64_t &value) {
    char token[64];
    return Token(line, pos, token, sizeof token) && ParseNumber(token, value);
  }

  bool SectionLine(const char *line, size_t pos) {
    char name[64];
    ++pos; // '['
    if (!Token(line, pos, name, sizeof name)) {
      section = Section::Other;
      return true;
    }
    if (Is(name, "Disc")) {
      section = Section::Disc;
    } else if (Is(name, "Entry")) {
      int64_t number;
      if (!NumberToken(line, pos, number) || number != int64_t(rows.size()) || number >= tocEntries ||
          !CheckLastEntry())
        return false;
      rows.push_back(MakeTrackRow());
      pregaps.push_back(-1);
      section = Section::Entry;
    } else if (Is(name, "Track")) {
      int64_t number;
      if (!NumberToken(line, pos, number))
        return false;
      track = -1;
      for (size_t i = 0; i < rows.size(); ++i)
        if (int64_t(rows[i].Point) == number) {
          track = int(i);
          break;
        }
      if (track < 0)
        return false;
      section = Section::Track;
    } else {
      section = Section::Other;
    }
    return true;
  }

  bool KeyLine(const char *line, size_t pos) {
    char key[64];
    if (!Token(line, pos, key, sizeof key))
      return true; // blank line or punctuation: nothing to take
    auto value = [&](int64_t &number) {
      SkipSpaces(line, pos);
      if (line[pos] != '=')
        return false;
      ++pos;
      return NumberToken(line, pos, number);
    };
    int64_t v = 0;
    if (section == Section::Disc) {
      if (Is(key, "TocEntries")) {
        if (!value(v) || v < 0)
          return false;
        tocEntries = v;
      }
      return true;
    }
    if (section == Section::Entry) {
      _ORVEK_TRACK_STRUCTURE &row = rows.back();
      static const struct {
        const char *name;
        size_t offset;
      } bytes[] = {
          {"Session", offsetof(_ORVEK_TRACK_STRUCTURE, Session)}, {"Point", offsetof(_ORVEK_TRACK_STRUCTURE, Point)},
          {"TrackNo", offsetof(_ORVEK_TRACK_STRUCTURE, Tno)},     {"AMin", offsetof(_ORVEK_TRACK_STRUCTURE, AMin)},
          {"ASec", offsetof(_ORVEK_TRACK_STRUCTURE, ASec)},       {"AFrame", offsetof(_ORVEK_TRACK_STRUCTURE, AFrame)},
          {"Zero", offsetof(_ORVEK_TRACK_STRUCTURE, Zero)},       {"PMin", offsetof(_ORVEK_TRACK_STRUCTURE, PMin)},
          {"PSec", offsetof(_ORVEK_TRACK_STRUCTURE, PSec)},       {"PFrame", offsetof(_ORVEK_TRACK_STRUCTURE, PFrame)}};
      for (const auto &b : bytes)
        if (Is(key, b.name)) {
          if (!value(v))
            return false;
          reinterpret_cast<uint8_t *>(&row)[b.offset] = uint8_t(v);
          return true;
        }
      if (Is(key, "ADR") || Is(key, "Control")) {
        if (!value(v))
          return false;
        const bool adr = Is(key, "ADR");
        row.AdrControl =
            adr ? uint8_t((row.AdrControl & 0x0F) | ((v & 0x0F) << 4)) : uint8_t((row.AdrControl & 0xF0) | (v & 0x0F));
      }
      return true;
    }
    if (section == Section::Track) {
      _ORVEK_TRACK_STRUCTURE &row = rows[size_t(track)];
      if (Is(key, "MODE")) {
        if (!value(v))
          return false;
        row.Mode = (v == 1 || v == 2) ? uint8_t(v) : kRowModeOther;
      } else if (Is(key, "INDEX")) {
        int64_t index;
        if (!NumberToken(line, pos, index) || !value(v))
          return false;
        if (index == 0) {
          const int64_t start = int64_t(GetTrackRowAddress(row)) - kTrackOnePregap;
          if (v < 0 || v > start)
            return false;
          pregaps[size_t(track)] = start - v;
        }
      }
    }
    return true;
  }

  bool Parse(const std::vector<uint8_t> &text) {
    size_t at = 0;
    std::string line;
    while (at < text.size()) {
      size_t end = at;
      // Lines end at CR (an LF after it belongs to the same break) or at a bare LF.
      while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
      if (end - at > kMaxLine)
        return false;
      line.assign(reinterpret_cast<const char *>(&text[at]), end - at);
      if (line.find('\0') != std::string::npos)
        return false;
      at = end;
      if (at < text.size() && text[at] == '\r')
        ++at;
      if (at < text.size() && text[at] == '\n')
        ++at;
      size_t pos = 0;
      SkipSpaces(line.c_str(), pos);
      if (line[pos] == '[' ? !SectionLine(line.c_str(), pos) : !KeyLine(line.c_str(), pos))
        return false;
    }
    return !rows.empty() && CheckLastEntry();
  }
};

// Lengths, data offsets and stored layouts of the tracks.
bool LayOutTracks(std::vector<_ORVEK_TRACK_STRUCTURE> &rows, const std::vector<int64_t> &pregaps, uint64_t dataLength) {
  int64_t leadOut = 0;
  _ORVEK_TRACK_STRUCTURE *pending = nullptr;
  uint8_t session = rows.front().Session;
  auto finish = [&]() {
    if (!pending)
      return true;
    const int64_t start = GetTrackRowAddress(*pending);
    if (start >= leadOut)
      return false;
    pending->Length = uint32_t(leadOut - start);
    return true;
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    _ORVEK_TRACK_STRUCTURE &row = rows[i];
    if (row.Session != session) {
      if (!finish())
        return false;
      leadOut = 0;
      pending = nullptr;
      session = row.Session;
    }
    if (IsTrackPoint(row.Point)) {
      // A session's first track keeps the 150 sectors after its lead-in. A
      // track that follows another starts at its INDEX 1 unless an INDEX 0
      // line gives it a pregap, and the .img holds that pregap's sectors
      // (every sector from track 1's start on), so they are served from it.
      if (pregaps[i] >= 0)
        row.Pregap = uint32_t(pregaps[i]);
      else if (pending)
        row.Pregap = 0;
      if (pending)
        row.PregapStored = row.Pregap;
      const int64_t start = GetTrackRowAddress(row);
      if (start == 0)
        return false;
      if (pending) {
        const int64_t previous = GetTrackRowAddress(*pending);
        if (previous >= start - int64_t(row.Pregap))
          return false;
        pending->Length = uint32_t(start - int64_t(row.Pregap) - previous);
      }
      pending = &row;
      const int64_t offset = (start - kTrackOnePregap) * kRawSectorBytes;
      if (offset < 0 || uint64_t(offset) >= dataLength)
        return false;
      row.DataOffset = uint64_t(offset);
      if (!SetStoredLayout(row))
        return false;
    } else if (row.Point == 0xA2) {
      leadOut = GetTrackRowAddress(row);
    }
  }
  return finish();
}

} // namespace

OrvekCCDImageFile::~OrvekCCDImageFile() = default;

bool OrvekCCDImageFile::Open(const char *path, const char *) {
  Close();
  ErrorText.clear();
  const std::string descriptorPath = path ? path : "";
  const std::string dataPath = ReplaceExtension(descriptorPath, ".img");
  std::vector<uint8_t> text;
  if (dataPath.size() > kMaxImagePathBytes || !ReadWholeDescriptor(descriptorPath, kMaxCcdBytes, text)) {
    ErrorText = "Cannot read the CCD descriptor " + descriptorPath;
    return false;
  }
  CcdParse parse;
  if (!parse.Parse(text)) {
    ErrorText = "The CCD descriptor " + descriptorPath + " is damaged";
    return false;
  }
  uint64_t dataLength = 0;
  if (!MeasureDataFile(dataPath, dataLength)) {
    ErrorText = "Cannot open the data file " + dataPath;
    return false;
  }
  if (!LayOutTracks(parse.rows, parse.pregaps, dataLength)) {
    ErrorText = "The tracks of " + descriptorPath + " do not fit its data file";
    return false;
  }
  return LoadRows(dataPath, descriptorPath, parse.rows);
}
