// The CUE sheet grammar: what parses into which track rows, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image/cue_sheet.h"

namespace {

// "number/session/mode/start/pregap/postgap/flags" per row, ';'-joined.
std::string Summary(const _Array<_CUE_TRACK_INFO> &tracks) {
  std::string s;
  for (const _CUE_TRACK_INFO &t : tracks) {
    if (!s.empty())
      s += ';';
    s += std::to_string(t.TrackNumber) + "/" + std::to_string(t.Session) + "/" + std::to_string(t.Mode) + "/" +
         std::to_string(t.StartSector) + "/" + std::to_string(t.Pregap) + "/" + std::to_string(t.Postgap) + "/" +
         std::to_string(t.Flags);
  }
  return s;
}

// One row of the table test. The expected summary and data file are checked only when ok is true;
// error_part is checked only when it is false.
struct SheetCase {
  const char *what;
  std::string sheet;
  bool ok;
  std::string tracks;     // Summary() when ok
  std::string data_file;  // expected path when ok
  std::string error_part; // a piece of the error text when refused
};

// A single MODE1/2352 track at 00:00:00. Other cases append lines to it, so their first row always
// reads "1/1/2/0/0/0/0".
const std::string kOne = "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n";

// A sheet of `count` audio tracks numbered from 1.
std::string AudioTracks(int count) {
  // No INDEX lines are written, so every track starts at sector 0. Only the track count matters
  // here.
  std::string sheet = "FILE \"a.bin\" BINARY\n";
  for (int n = 1; n <= count; ++n)
    sheet += "TRACK " + std::to_string(n) + " AUDIO\n";
  return sheet;
}

// Modes in the summaries read AUDIO as 0, MODE1/2352 as 2 and MODE2/2352 as 3. Times are mm:ss:ff,
// with 75 frames a second and 4500 a minute. For example, 0:2:0 gives start 150 and 01:00:00 gives
// 4500.
TEST(ParseCueSheet, AcceptsTheGrammarAndRefusesWhatItCannotMap) {
  // In "two INDEX 01 add up", 00:01:00 is 75 and 00:00:05 is 5, so the start is 80. PREGAP
  // 00:02:00 gives 150 and POSTGAP 00:00:10 gives 10. The four flag words together yield 176.
  const SheetCase cases[] = {
      {"LF line ends", kOne, true, "1/1/2/0/0/0/0", "/discs/a.bin", ""},
      {"CR LF line ends", "FILE \"a.bin\" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n", true,
       "1/1/2/0/0/0/0", "/discs/a.bin", ""},
      {"CR line ends", "FILE \"a.bin\" BINARY\rTRACK 01 MODE1/2352\rINDEX 01 00:00:00\r", true, "1/1/2/0/0/0/0",
       "/discs/a.bin", ""},
      {"indented, lower case, tabs", "\tfile 'a.bin' binary\n  track 1 mode2 / 2352\n\tindex 1 0:2:0\n", true,
       "1/1/3/150/0/0/0", "/discs/a.bin", ""},
      {"REM hands on its word", kOne + "REM TRACK 02 AUDIO\nINDEX 01 00:04:00\n", true, "1/1/2/0/0/0/0;2/1/0/300/0/0/0",
       "/discs/a.bin", ""},
      {"REM SESSION opens session 2", kOne + "REM SESSION 02\nTRACK 02 MODE1/2352\nINDEX 01 01:00:00\n", true,
       "1/1/2/0/0/0/0;2/2/2/4500/0/0/0", "/discs/a.bin", ""},
      {"unknown REM words and commands ignored", "REM GENRE Rock\nCATALOG 0000\nTITLE \"x\"\n" + kOne, true,
       "1/1/2/0/0/0/0", "/discs/a.bin", ""},
      {"INDEX 00 ignored, two INDEX 01 add up",
       "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:01:00\nINDEX 01 00:00:05\n", true,
       "1/1/0/80/0/0/0", "/discs/a.bin", ""},
      {"gaps and flags",
       "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nFLAGS DCP PRE 4CH SCMS\nPREGAP 00:02:00\nPOSTGAP 00:00:10\n", true,
       "1/1/0/0/150/10/176", "/discs/a.bin", ""},
      {"absolute data file", "FILE \"/elsewhere/x.bin\" BINARY\nTRACK 01 AUDIO\n", true, "1/1/0/0/0/0/0",
       "/elsewhere/x.bin", ""},
      {"backslash escapes the next character", "FILE \"sub\\x.bin\" BINARY\nTRACK 01 AUDIO\n", true, "1/1/0/0/0/0/0",
       "/discs/subx.bin", ""},
      {"a second FILE", kOne + "FILE \"b.bin\" BINARY\nTRACK 02 AUDIO\n", false, "", "", "more than one data file"},
      {"MODE1/2048", "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2048\n", false, "", "", "2352"},
      {"MODE2/2336", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2336\n", false, "", "", "2352"},
      {"unknown type", "FILE \"a.bin\" BINARY\nTRACK 01 CDG\n", false, "", "", "CDG"},
      {"first track 02", "FILE \"a.bin\" BINARY\nTRACK 02 AUDIO\n", false, "", "", "numbered"},
      {"skipped track number", kOne + "TRACK 03 AUDIO\n", false, "", "", "numbered"},
      {"SESSION 1 after a track", kOne + "SESSION 1\n", false, "", "", "sessions"},
      {"INDEX before TRACK", "FILE \"a.bin\" BINARY\nINDEX 01 00:00:00\n", false, "", "", "before the first TRACK"},
      {"seconds of 60", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", false, "", "", "below 60"},
      {"frames of 75", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", false, "", "", "below 75"},
      {"time too large", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 99999999:00:00\n", false, "", "",
       "too large"},
      {"number with letters", "FILE \"a.bin\" BINARY\nTRACK 1x AUDIO\n", false, "", "", "TRACK needs a number"},
      {"unquoted file", "FILE a.bin BINARY\nTRACK 01 AUDIO\n", false, "", "", "quotes"},
      {"unterminated quote", "FILE \"a.bin BINARY\nTRACK 01 AUDIO\n", false, "", "", "quotes"},
      {"line too long", "REM " + std::string(5000, 'x') + "\n" + kOne, false, "", "", "too long"},
      {"empty sheet", "", false, "", "", "empty"},
  };
  // Each case starts from an empty data_file, error and track list, so nothing carries over from
  // the case before.
  for (const SheetCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::string data_file, error;
    _Array<_CUE_TRACK_INFO> tracks(28);
    // The sheet path's folder, "/discs", is joined to a relative FILE name, so "a.bin" becomes
    // "/discs/a.bin". An absolute FILE name is kept unchanged.
    bool ok = ParseCueSheet(c.sheet.c_str(), c.sheet.size(), "/discs/disc.cue", data_file, tracks, error);
    EXPECT_EQ(ok, c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(Summary(tracks), c.tracks);
      EXPECT_EQ(data_file, c.data_file);
      // Every accepted track, whatever its mode, is stored as 2352-byte sectors. The 2048- and
      // 2336-byte modes are refused above.
      for (const _CUE_TRACK_INFO &t : tracks)
        EXPECT_EQ(t.StoredSectorSize, 2352u);
    } else {
      // A refused sheet leaves no partial rows behind, even when earlier lines parsed. The error
      // only has to contain error_part, not equal it.
      EXPECT_EQ(tracks.GetCount(), 0);
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
  }
}

TEST(ParseCueSheet, NinetyNineTracksAndNoMore) {
  // 99 is the last accepted count and 100 the first refused, which pins the limit from both sides.
  for (int count : {99, 100}) {
    SCOPED_TRACE(count);
    const std::string sheet = AudioTracks(count);
    std::string data_file, error;
    _Array<_CUE_TRACK_INFO> tracks(28);
    const bool ok = ParseCueSheet(sheet.c_str(), sheet.size(), "/discs/disc.cue", data_file, tracks, error);
    EXPECT_EQ(ok, count == 99) << error;
    // At the limit all 99 rows come back. Past it the list is emptied rather than cut at 99.
    EXPECT_EQ(tracks.GetCount(), ok ? 99 : 0);
    if (!ok) {
      EXPECT_NE(error.find("at most 99 tracks"), std::string::npos) << error;
    }
  }
}

TEST(ParseCueSheet, StartTimeBytesFollowTheStartSector) {
  // The test uses a start with minutes, seconds and frames all non-zero, so each part of the time
  // is checked on its own.
  std::string sheet = "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 12:34:56\n";
  std::string data_file, error;
  _Array<_CUE_TRACK_INFO> tracks(28);
  // Without a folder in the sheet path, the FILE name is returned as written.
  ASSERT_TRUE(ParseCueSheet(sheet.c_str(), sheet.size(), "disc.cue", data_file, tracks, error));
  EXPECT_EQ(data_file, "a.bin"); // a sheet path without a folder
  const _CUE_TRACK_INFO &t = tracks[0];
  // 12*4500 + 34*75 + 56 = 54000 + 2550 + 56 = 56606. The minute, second and frame fields keep the
  // time as written.
  EXPECT_EQ(t.StartSector, 12u * 4500 + 34 * 75 + 56);
  EXPECT_EQ(t.StartMinute, 12);
  EXPECT_EQ(t.StartSecond, 34);
  EXPECT_EQ(t.StartFrame, 56);
}

TEST(ParseCueSheet, ANulEndsTheText) {
  // data() and the full size are passed, so the parser sees bytes past the NUL. Only the first
  // track is expected, which shows the text stops at the NUL rather than at the given size.
  std::string sheet = kOne + std::string(1, '\0') + "TRACK 02 AUDIO\n";
  std::string data_file, error;
  _Array<_CUE_TRACK_INFO> tracks(28);
  ASSERT_TRUE(ParseCueSheet(sheet.data(), sheet.size(), "/d/x.cue", data_file, tracks, error));
  EXPECT_EQ(tracks.GetCount(), 1);
  // An empty sheet file gives no text at all.
  EXPECT_FALSE(ParseCueSheet(nullptr, 0, "/d/x.cue", data_file, tracks, error));
}

} // namespace

// "REM LEAD-OUT mm:ss:ff" after a session's last track says where that
// session ends in the data file; a remark that cannot be such a place is a
// comment, as any other remark, and the sheet reads as it would without it.
TEST(ParseCueSheet, LeadOutRemarkEndsItsSessionOrIsPassedOver) {
  // Two audio tracks in session 1, the second starting at 00:04:00, which is sector 300.
  const std::string two = "FILE \"a.bin\" BINARY\nREM SESSION 01\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                          "TRACK 02 AUDIO\nINDEX 01 00:04:00\n";
  // Session 2 opens at 02:39:00, which is 11925. Lead-outs are expected one per session, with 0
  // where no remark places one.
  const std::string next = "REM SESSION 02\nTRACK 03 MODE1/2352\nINDEX 01 02:39:00\n";
  struct Case {
    const char *what;
    std::string sheet;
    std::vector<uint32_t> leadOuts;
  } cases[] = {
      {"behind the session's last track", two + "REM LEAD-OUT 00:07:00\n" + next, {525, 0}},
      {"lower case, CR LF", two + "rem lead-out 00:07:00\r\n" + next, {525, 0}},
      {"in both sessions", two + "REM LEAD-OUT 00:07:00\n" + next + "REM LEAD-OUT 02:50:00\n", {525, 12750}},
      {"none", two + next, {0, 0}},
      {"one session", two + "REM LEAD-OUT 00:07:00\n", {525}},
      {"at the last track's start", two + "REM LEAD-OUT 00:04:00\n" + next, {0, 0}},
      {"before the last track's start", two + "REM LEAD-OUT 00:01:00\n" + next, {0, 0}},
      {"before any track", "REM LEAD-OUT 00:07:00\n" + two + next, {0, 0}},
      {"after the next session's line", two + "REM SESSION 02\nREM LEAD-OUT 00:07:00\n" + next.substr(15), {0, 0}},
      {"a track of the session behind it", two + "REM LEAD-OUT 00:05:00\nTRACK 03 AUDIO\nINDEX 01 00:06:00\n", {0}},
      {"a second one kept out", two + "REM LEAD-OUT 00:07:00\nREM LEAD-OUT 00:09:00\n" + next, {525, 0}},
      {"seconds of 60", two + "REM LEAD-OUT 00:60:00\n" + next, {0, 0}},
      {"frames of 75", two + "REM LEAD-OUT 00:07:75\n" + next, {0, 0}},
      {"no time", two + "REM LEAD-OUT\n" + next, {0, 0}},
      {"letters in the time", two + "REM LEAD-OUT 00:0x:00\n" + next, {0, 0}},
      {"a time past 32 bits", two + "REM LEAD-OUT 999999999:00:00\n" + next, {0, 0}},
      {"another word", two + "REM LEAD-IN 00:07:00\n" + next, {0, 0}},
  };
  // A LEAD-OUT remark counts only after a session's last track, strictly after its start and
  // before the next session's line. For example, 00:07:00 gives 525, but 00:04:00 equals track 2's
  // start and is passed over.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string data_file, error;
    _Array<_CUE_TRACK_INFO> tracks(28);
    // The vector starts with a stray 7, so the checks show the parser replaces its contents rather
    // than appending to them.
    std::vector<uint32_t> leadOuts{7};
    // Only accepted sheets are checked here. A remark that is not a valid place never refuses the
    // sheet; it just leaves that session's entry at 0.
    ASSERT_TRUE(ParseCueSheet(c.sheet.c_str(), c.sheet.size(), "/discs/disc.cue", data_file, tracks, error, &leadOuts))
        << error;
    EXPECT_EQ(leadOuts, c.leadOuts);
  }
  // A refused sheet gives no lead-outs.
  const std::string bad = two + "REM LEAD-OUT 00:07:00\nTRACK 05 AUDIO\n";
  std::string data_file, error;
  _Array<_CUE_TRACK_INFO> tracks(28);
  std::vector<uint32_t> leadOuts{7};
  // Track 05 follows track 02, so numbering refuses the sheet even though its lead-out remark
  // would count.
  EXPECT_FALSE(ParseCueSheet(bad.c_str(), bad.size(), "/discs/disc.cue", data_file, tracks, error, &leadOuts));
  // On refusal the lead-out vector is emptied, not left holding the starting 7 or partial entries.
  EXPECT_TRUE(leadOuts.empty());
}

// Sheets made of one file per track measure the run between two sessions
// by remarks: the lead-out's length behind a session's last track, the
// next session's lead-in and its first track's pregap at its opening. The
// run is their sum, whatever the first remark would be as a place, and no
// track takes the pregap remark for its own; a LEAD-OUT remark without a
// LEAD-IN one behind it is a place, as this program's own sheets give it.
TEST(ParseCueSheet, LengthFormRemarksMeasureTheRunBetweenSessions) {
  // Session 1 again ends with track 2 at sector 300. Session 2's track 3 is written at 00:07:00,
  // which is 525.
  const std::string two = "FILE \"a.bin\" BINARY\nREM SESSION 01\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                          "TRACK 02 AUDIO\nINDEX 01 00:04:00\n";
  const std::string next = "TRACK 03 MODE1/2352\nINDEX 01 00:07:00\n";
  // Lead-in 01:00:00 is 4500 and the pregap remark 00:02:00 is 150. With a lead-out of 01:30:00
  // (6750), the run is 6750 + 4500 + 150 = 11400.
  const std::string opening = "REM SESSION 02\nREM LEAD-IN 01:00:00\nREM PREGAP 00:02:00\n";
  struct Case {
    const char *what;
    std::string sheet;
    // gaps holds one entry per session for the run after it. When the length form applies, the
    // lead-out entry stays 0.
    std::vector<uint32_t> leadOuts, gaps;
  } cases[] = {
      {"the length form", two + "REM LEAD-OUT 01:30:00\n" + opening + next, {0, 0}, {11400, 0}},
      {"CR LF, lower case",
       two +
           "rem lead-out 01:30:00\r\nrem session 02\r\nrem lead-in 01:00:00\r\n"
           "rem pregap 00:02:00\r\n" +
           next,
       {0, 0},
       {11400, 0}},
      // As a place it would lie before the last track's start.
      {"a session longer than its lead-out",
       "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 30:00:00\n"
       "REM LEAD-OUT 01:30:00\n" +
           opening + "TRACK 03 MODE1/2352\nINDEX 01 31:00:00\n",
       {0, 0},
       {11400, 0}},
      {"no pregap remark",
       two + "REM LEAD-OUT 01:30:00\nREM SESSION 02\nREM LEAD-IN 01:00:00\n" + next,
       {0, 0},
       {11250, 0}},
      {"a later session's shorter run",
       two + "REM LEAD-OUT 01:30:00\n" + opening + next +
           "REM LEAD-OUT 00:30:00\nREM SESSION 03\n"
           "REM LEAD-IN 01:00:00\nREM PREGAP 00:02:00\nTRACK 04 MODE1/2352\nINDEX 01 00:08:00\n",
       {0, 0, 0},
       {11400, 6900, 0}},
      {"the place form", two + "REM LEAD-OUT 00:07:00\nREM SESSION 02\n" + next, {525, 0}, {0, 0}},
      {"a lead-in remark behind the session's first track",
       two + "REM LEAD-OUT 00:07:00\nREM SESSION 02\n" + next + "REM LEAD-IN 01:00:00\n",
       {525, 0},
       {0, 0}},
      {"a lead-in remark alone", two + opening + next, {0, 0}, {0, 0}},
      {"a lead-in remark of no time",
       two + "REM LEAD-OUT 00:07:00\nREM SESSION 02\nREM LEAD-IN 01:00\n" + next,
       {525, 0},
       {0, 0}},
      {"a lead-out remark a track of its session follows",
       two + "REM LEAD-OUT 01:30:00\nTRACK 03 AUDIO\nINDEX 01 00:06:00\n" + opening +
           "TRACK 04 MODE1/2352\nINDEX 01 00:07:00\n",
       {0, 0},
       {0, 0}},
  };
  // For "a later session's shorter run", 00:30:00 (2250) + 4500 + 150 gives 6900. Without a pregap
  // remark, the first run is 6750 + 4500 = 11250.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string data_file, error;
    _Array<_CUE_TRACK_INFO> tracks(28);
    // Both vectors start with a stray 7, so the expected values show they are rebuilt from
    // scratch.
    std::vector<uint32_t> leadOuts{7}, gaps{7};
    ASSERT_TRUE(
        ParseCueSheet(c.sheet.c_str(), c.sheet.size(), "/discs/disc.cue", data_file, tracks, error, &leadOuts, &gaps))
        << error;
    EXPECT_EQ(leadOuts, c.leadOuts);
    EXPECT_EQ(gaps, c.gaps);
    // A REM PREGAP remark feeds the run only. A track's own Pregap comes from a PREGAP command
    // alone, so every row here shows 0.
    for (const _CUE_TRACK_INFO &track : tracks)
      EXPECT_EQ(track.Pregap, 0u) << "track " << track.TrackNumber;
  }
  // The pregap remark's time is read as PREGAP's; PREGAP itself there is
  // the last track's, as the grammar has it.
  std::string data_file, error;
  _Array<_CUE_TRACK_INFO> tracks(28);
  // The remark is the sheet's eighth line: six lines from two, then REM SESSION 02. A remark that
  // is otherwise passed over still refuses the sheet when its time is invalid.
  const std::string bad = two + "REM SESSION 02\nREM PREGAP 00:60:00\n" + next;
  EXPECT_FALSE(ParseCueSheet(bad.c_str(), bad.size(), "/discs/disc.cue", data_file, tracks, error));
  EXPECT_NE(error.find("line 8: seconds must be below 60"), std::string::npos) << error;
  const std::string plain = two + "REM SESSION 02\nPREGAP 00:02:00\n" + next;
  ASSERT_TRUE(ParseCueSheet(plain.c_str(), plain.size(), "/discs/disc.cue", data_file, tracks, error)) << error;
  // The plain PREGAP 00:02:00 lands on track 2, the track open when it is read, as 150. Track 3
  // opens session 2 at 00:07:00, which is 525.
  EXPECT_EQ(Summary(tracks), "1/1/0/0/0/0/0;2/1/0/300/150/0/0;3/2/2/525/0/0/0");
}
