// The one CUE sheet writer: the exact lines each kind of saved image gets,
// and the parser beside it reading every one of them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image/cue_sheet.h"
#include "engine/image/cue_sheet_writer.h"

namespace {

// One writer setup, the exact text it must produce, and the rows the parser must read back from
// that text.
struct WriterCase {
  const char *what;
  CueSheetWriter sheet;
  std::string text;
  std::string rows; // "number/session/mode/start" per track, ';'-joined
  // An empty list means lead-outs are not compared for that case.
  std::vector<uint32_t> leadOuts = {};
};

CueSheetWriter VideoCd() {
  CueSheetWriter sheet("disc.bin");
  sheet.Track(1, "MODE2/2352", 0);
  // 1050 frames is 14 seconds, written as 00:14:00. Track 3's start is written as 12:34:56.
  sheet.Track(2, "MODE2/2352", 1050);
  sheet.Track(3, "MODE2/2352", 4500 * 12 + 75 * 34 + 56);
  return sheet;
}

CueSheetWriter AudioCd() {
  // A file name with extra dots is quoted as given. Session(1) writes REM SESSION 01 ahead of the
  // tracks.
  CueSheetWriter sheet("party.mix.bin");
  sheet.Session(1);
  sheet.Track(1, "AUDIO", 0);
  sheet.Track(2, "AUDIO", 13650);
  return sheet;
}

CueSheetWriter TwoSessionDisc() {
  CueSheetWriter sheet("copy.bin");
  sheet.Session(1);
  sheet.Track(1, "MODE1/2352", 0);
  // 1200 frames is 00:16:00. Track 3's 20000 frames is 266 seconds and 50 frames, so it reads
  // 04:26:50.
  sheet.Track(2, "AUDIO", 1200);
  sheet.Session(2);
  sheet.Track(3, "MODE2/2352", 20000);
  return sheet;
}

// A disc read into a BIN that keeps the run between its sessions.
CueSheetWriter EnhancedCd() {
  CueSheetWriter sheet("rd.bin");
  sheet.Session(1);
  sheet.Track(1, "AUDIO", 0);
  sheet.Track(2, "AUDIO", 225);
  // 525 frames is written as REM LEAD-OUT 00:07:00. It lands after track 2 and before REM SESSION
  // 02, so the parser takes it as session 1's place.
  sheet.LeadOut(525);
  sheet.Session(2);
  sheet.Track(3, "MODE1/2352", 11925);
  return sheet;
}

CueSheetWriter Converted() {
  // With the second argument 2, the expected text indents TRACK by two spaces and INDEX by four,
  // rather than three and six.
  CueSheetWriter sheet("disc.bin", 2);
  sheet.Track(1, "MODE1/2352", 0);
  return sheet;
}

// Like the parser test's summary, but only number, session, mode and start. The writer emits no
// gaps or flags.
std::string Rows(const _Array<_CUE_TRACK_INFO> &tracks) {
  std::string s;
  for (const _CUE_TRACK_INFO &t : tracks)
    s += (s.empty() ? "" : ";") + std::to_string(t.TrackNumber) + "/" + std::to_string(t.Session) + "/" +
         std::to_string(t.Mode) + "/" + std::to_string(t.StartSector);
  return s;
}

TEST(CueSheetWriter, EachKindOfSheetHasItsLinesAndParsesBack) {
  const WriterCase cases[] = {
      {"Video CD", VideoCd(),
       "FILE \"disc.bin\" BINARY\r\n   TRACK 01 MODE2/2352\r\n      INDEX 01 00:00:00\r\n"
       "   TRACK 02 MODE2/2352\r\n      INDEX 01 00:14:00\r\n   TRACK 03 MODE2/2352\r\n      INDEX 01 12:34:56\r\n",
       "1/1/3/0;2/1/3/1050;3/1/3/56606"},
      {"audio CD", AudioCd(),
       "FILE \"party.mix.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 AUDIO\r\n      INDEX 01 00:00:00\r\n"
       "   TRACK 02 AUDIO\r\n      INDEX 01 03:02:00\r\n",
       "1/1/0/0;2/1/0/13650"},
      {"disc of two sessions", TwoSessionDisc(),
       "FILE \"copy.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n"
       "   TRACK 02 AUDIO\r\n      INDEX 01 00:16:00\r\nREM SESSION 02\r\n   TRACK 03 MODE2/2352\r\n"
       "      INDEX 01 04:26:50\r\n",
       "1/1/2/0;2/1/0/1200;3/2/3/20000"},
      {"disc of two sessions, the run between them kept",
       EnhancedCd(),
       "FILE \"rd.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 AUDIO\r\n      INDEX 01 00:00:00\r\n"
       "   TRACK 02 AUDIO\r\n      INDEX 01 00:03:00\r\nREM LEAD-OUT 00:07:00\r\nREM SESSION 02\r\n"
       "   TRACK 03 MODE1/2352\r\n      INDEX 01 02:39:00\r\n",
       "1/1/0/0;2/1/0/225;3/2/2/11925",
       {525, 0}},
      {"converted image", Converted(), "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n",
       "1/1/2/0"},
  };
  for (const WriterCase &c : cases) {
    // The text is compared byte for byte, including the CR LF line ends.
    EXPECT_EQ(c.sheet.Text(), c.text) << c.what;
    std::string dataFile, error;
    _Array<_CUE_TRACK_INFO> tracks;
    std::vector<uint32_t> leadOuts;
    // The writer's own text must parse back. The sheet path only sets the data file's folder,
    // which is not checked here.
    ASSERT_TRUE(ParseCueSheet(c.text.data(), c.text.size(), "/x/sheet.cue", dataFile, tracks, error, &leadOuts))
        << c.what << ": " << error;
    EXPECT_EQ(Rows(tracks), c.rows) << c.what;
    if (!c.leadOuts.empty()) {
      EXPECT_EQ(leadOuts, c.leadOuts) << c.what;
    }
  }
}

TEST(CueSheetWriter, ATrackOfNoKnownTypeGetsNoTypeWord) {
  CueSheetWriter sheet("d.bin");
  // An empty type gives a TRACK line with no type word. The number is still zero-padded to two
  // digits, and 75 frames is written as 00:01:00.
  sheet.Track(7, "", 75);
  EXPECT_EQ(sheet.Text(), "FILE \"d.bin\" BINARY\r\n   TRACK 07\r\n      INDEX 01 00:01:00\r\n");
}

} // namespace
