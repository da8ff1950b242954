// The drives file and the medium state file: what they accept, what they
// refuse, and that a state survives being written and read back.
#include <gtest/gtest.h>

#include "platform/emudrive/drive_config.h"
#include "platform/emudrive/key_value_line.h"
#include "platform/emudrive/medium_state.h"
#include "platform/emudrive/profiles.h"
#include "support/scratch_dir.h"

namespace {

using namespace platform::emu;

// The first drive line sets every key. Inside quotes a doubled quote stands for one quote, so "DVD
// ""X"" 16" reads as DVD "X" 16. The second line keeps its absolute medium path and drops the
// comment that follows whitespace. The comment line and the blank line give neither a drive nor an
// error.
TEST(DrivesFile, ReadsEveryKeyAndResolvesRelativeMedia) {
  std::vector<std::string> errors;
  std::vector<DriveConfig> drives = ParseDriveList(
      "# two drives\n"
      "\n"
      "vendor=ACME product=\"DVD \"\"X\"\" 16\" revision=1.2 kind=writer medium=discs/a write_speeds=4234,1411 "
      "read_speed=8467 max_transfer=0x8000 buffer_kb=512 no_get_performance unit_attention=1 becoming_ready=3 "
      "answer_limit=20\n"
      "kind=reader medium=/abs/b   # trailing comment\n",
      "/base", errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(drives.size(), 2u);
  const DriveConfig &a = drives[0];
  // Identification pads the vendor to 8 characters and the product to 16: "ACME" gets 4 spaces and
  // the 10-character DVD "X" 16 gets 6, giving 24 in all.
  EXPECT_EQ(a.Identification(), "ACME    DVD \"X\" 16      ");
  EXPECT_EQ(a.revision, "1.2");
  // A relative medium is joined to the base folder passed as the second argument, so discs/a under
  // /base becomes /base/discs/a.
  EXPECT_EQ(a.medium_folder, "/base/discs/a");
  EXPECT_EQ(a.write_speeds, (std::vector<uint16_t>{4234, 1411}));
  EXPECT_EQ(a.read_speed, 8467);
  EXPECT_EQ(a.max_transfer, 0x8000u);
  EXPECT_EQ(a.buffer_kb, 512);
  EXPECT_TRUE(a.no_get_performance);
  EXPECT_TRUE(a.unit_attention);
  EXPECT_EQ(a.becoming_ready, 3u);
  EXPECT_EQ(a.answer_limit, 20u);
  const DriveConfig &b = drives[1];
  EXPECT_EQ(b.kind, DriveKind::Reader);
  EXPECT_EQ(b.medium_folder, "/abs/b");
  EXPECT_TRUE(b.write_speeds.empty());
  // A line with no vendor or product falls back to the default identification, still padded to 24
  // characters.
  EXPECT_EQ(b.Identification(), "ORVEK   EMU RECORDER    ");
}

// Each bad line sits between two good lines. The parser must report it once and skip only that
// line. The drive count of 2 shows the neighbours survive and the bad line adds no drive. The
// protocol_log cases require a bare file name, never .. or a path with a slash, on a line that
// also names a medium.
TEST(DrivesFile, BadLinesAreReportedAndSkipped) {
  const char *bad[] = {
      "vendor=TOOLONGVENDOR",
      "kind=burner",
      "max_transfer=0",
      "max_transfer=99999999",
      "write_speeds=4,,8",
      "write_speeds=70000",
      "colour=blue",
      "product=\"open",
      "unit_attention=maybe",
      "becoming_ready=-1",
      "medium=",
      "vendor",
      "medium=m protocol_log=../log",
      "medium=m protocol_log=/tmp/log",
      "medium=m protocol_log=a/b",
      "protocol_log=log",
      "medium=m protocol_log=..",
  };
  for (const char *line : bad) {
    std::vector<std::string> errors;
    std::vector<DriveConfig> drives =
        ParseDriveList(std::string("kind=writer\n") + line + "\nkind=reader\n", "/", errors);
    EXPECT_EQ(drives.size(), 2u) << line;
    ASSERT_EQ(errors.size(), 1u) << line;
    // rfind with position 0 can only match at the start, so this checks that the error begins with
    // the line number.
    EXPECT_EQ(errors[0].rfind("line 2: ", 0), 0u) << errors[0];
  }
}

TEST(DrivesFile, ProtocolLogIsAFileOfTheMediumFolder) {
  std::vector<std::string> errors;
  // protocol_log comes before medium on this line, so the key's resolution cannot depend on key
  // order.
  std::vector<DriveConfig> drives = ParseDriveList("protocol_log=burn.log medium=discs/a\n", "/base", errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(drives.size(), 1u);
  // The log name is resolved against the drive's medium folder, not against the base folder.
  EXPECT_EQ(drives[0].protocol_log, "/base/discs/a/burn.log");
}

TEST(DrivesFile, ErrorsShowControlBytesOfBadKeysQuoted) {
  for (const std::string &line : {std::string("\x1b]2;owned\x07=1"), std::string("a\x9b\x1b[2J\\=\"open")}) {
    std::vector<std::string> errors;
    ParseDriveList(line + "\n", "/", errors);
    ASSERT_EQ(errors.size(), 1u);
    // Every character of the message must be printable ASCII, so no raw control byte from a bad
    // key reaches the error text.
    for (char c : errors[0])
      EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << errors[0];
    // The escape byte must show as an uppercase \x escape, so the reader still sees which byte was
    // there.
    EXPECT_NE(errors[0].find("\\x1B"), std::string::npos) << errors[0];
  }
}

TEST(DrivesFile, UnreadableFileIsOneError) {
  std::vector<std::string> errors;
  // A file that cannot be read yields no drives and exactly one error, not an error for each line.
  EXPECT_TRUE(LoadDriveList("/nonexistent/drives", errors).empty());
  EXPECT_EQ(errors.size(), 1u);
}

TEST(WordLines, QuotingRoundTrips) {
  for (std::string value : {"plain", "two words", "", "a\"quote", "hash#mark", "x=y"}) {
    std::vector<Word> words;
    // QuoteValue must give text that SplitWords splits back to the same value, even for an empty
    // value or one holding a space, a quote, '#' or '='. The bare word after it must come back
    // with no value.
    ASSERT_TRUE(SplitWords("key=" + QuoteValue(value) + " flag", words, nullptr)) << value;
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].value, value);
    EXPECT_FALSE(words[1].has_value);
  }
  uint64_t n = 0;
  EXPECT_TRUE(ParseNumber("0x1F", n));
  EXPECT_EQ(n, 31u);
  // The value is 2^64, one more than uint64_t holds, so overflow must be refused rather than wrap.
  EXPECT_FALSE(ParseNumber("18446744073709551616", n)); // one past the largest
  EXPECT_FALSE(ParseNumber("12a", n));
  EXPECT_FALSE(ParseNumber("0x", n));
}

// The state is a valid two-session CD-R. Track 1 covers blocks 0 to 299, and session 1's lead-out
// is at 300. Tracks 2 and 3 run from 11700 to 11849 and from 11850 to 11899. That ends exactly at
// session 2's lead-out of 11900. Control 4 marks the data tracks and 0 the audio track.
MediumState TwoSessionState() {
  MediumState state;
  state.profile = kProfileCdR;
  state.capacity = 359849;
  state.disc = DiscStatus::Appendable;
  state.disc_type = 0x20;
  state.next_writable = 11900 + kLaterSessionGap;
  state.sessions = {{1, SessionStatus::Complete, 300}, {2, SessionStatus::Complete, 11900}};
  state.tracks = {{1, 1, 0, 300, 4, TrackMode::Mode1, 300, true},
                  {2, 2, 11700, 150, 4, TrackMode::Mode2, 150, true},
                  {3, 2, 11850, 50, 0, TrackMode::Audio, 50, true}};
  return state;
}

TEST(MediumStateFile, WrittenStateReadsBackTheSame) {
  testsupport::ScratchDir dir;
  MediumState state = TwoSessionState();
  std::string error;
  ASSERT_TRUE(SaveMediumState(dir.path(), state, &error)) << error;
  MediumState back;
  // Comparing the formatted text of both states covers every field, not only the ones checked
  // below.
  ASSERT_TRUE(LoadMediumState(dir.path(), back, &error)) << error;
  EXPECT_EQ(FormatMediumState(back), FormatMediumState(state));
  // Block 11899 is the last block of track 3. Block 300 is session 1's lead-out, in the gap where
  // no track lies.
  EXPECT_EQ(FindTrackAt(back, 11899)->number, 3u);
  EXPECT_EQ(FindTrackAt(back, 300), nullptr);
  EXPECT_EQ(LastLeadout(back), 11900u);
}

// Each case breaks one rule of the valid state. For example, capacity 11899 falls one block short
// of track 3's end at 11900, and a start of 11840 overlaps track 2, which runs to 11849.
TEST(MediumStateFile, InconsistentStatesAreRefused) {
  struct Case {
    const char *why;
    void (*spoil)(MediumState &);
  } cases[] = {
      {"unknown profile", [](MediumState &s) { s.profile = 0x40; }},
      {"huge capacity", [](MediumState &s) { s.capacity = kMaxCapacityBlocks + 1; }},
      {"track past capacity", [](MediumState &s) { s.capacity = 11899; }},
      {"overlapping tracks", [](MediumState &s) { s.tracks[2].start = 11840; }},
      {"track in the gap's place", [](MediumState &s) { s.tracks[1].start = 299; }},
      {"track numbers skip", [](MediumState &s) { s.tracks[2].number = 5; }},
      {"session numbers skip", [](MediumState &s) { s.sessions[1].number = 3; }},
      {"open session before another", [](MediumState &s) { s.sessions[0].status = SessionStatus::Incomplete; }},
      {"lead-out before the last track ends", [](MediumState &s) { s.sessions[1].leadout = 11800; }},
      {"DVD track on a CD", [](MediumState &s) { s.tracks[0].mode = TrackMode::Dvd; }},
      {"audio control on data", [](MediumState &s) { s.tracks[0].control = 0; }},
      {"recorded past length", [](MediumState &s) { s.tracks[0].recorded = 301; }},
      {"blank disc with tracks", [](MediumState &s) { s.disc = DiscStatus::Blank; }},
      {"next writable past capacity", [](MediumState &s) { s.next_writable = s.capacity + 1; }},
      {"length wraps", [](MediumState &s) { s.tracks[2].length = 0xFFFFFFFF; }},
  };
  // Each case spoils a fresh copy, so only one rule is broken at a time.
  for (const Case &c : cases) {
    MediumState state = TwoSessionState();
    c.spoil(state);
    std::string error;
    EXPECT_FALSE(CheckMediumState(state, &error)) << c.why;
    // Read from text the same state is refused too.
    MediumState parsed;
    // Formatting the spoiled state and parsing it back shows that loading applies the same checks
    // as CheckMediumState.
    EXPECT_FALSE(ParseMediumState(FormatMediumState(state), parsed, &error)) << c.why;
  }
}

TEST(MediumStateFile, MalformedTextIsRefused) {
  const char *texts[] = {
      "",                                                // no format line
      "format=2 profile=0x08",                           // unknown format
      "format=1 profile=0x08 capacity=10 disc=sideways", // unknown disc status
      "format=1 profile=0x08 capacity=10\ntrack number=1 mode=mode9",
      "format=1 profile=0x08 capacity=99999999999", // does not fit 32 bits
      "format=1 profile=0x08 capacity=10 bogus=1",
      "format=1 profile=0x08 capacity=10\nsession number=1 state=\"complete",
  };
  for (const char *text : texts) {
    MediumState state;
    std::string error;
    // A refusal must also leave a message in error.
    EXPECT_FALSE(ParseMediumState(text, state, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(Profiles, NamesAndFamilies) {
  EXPECT_EQ(FindProfileByName("DVD+RW")->code, kProfileDvdPlusRw);
  // Names match without regard to case, and "dvd-rw" maps to the sequential DVD-RW profile.
  EXPECT_EQ(FindProfileByName("dvd-rw")->code, kProfileDvdRwSequential);
  EXPECT_EQ(FindProfileByName("floppy"), nullptr);
  size_t count = 0;
  const ProfileInfo *all = AllProfiles(&count);
  EXPECT_EQ(count, 9u);
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(StoredSectorSize(all[i]), all[i].cd ? 2352u : 2048u) << all[i].name;
}

} // namespace
