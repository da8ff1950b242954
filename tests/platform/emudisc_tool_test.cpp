// orvek-emudisc: blank media, discs pressed from images, and dumps that give
// the images back byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/emudrive/medium_state.h"
#include "platform/emudrive/profiles.h"
#include "platform/emudrive/sector_store.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using namespace platform::emu;
using testsupport::ShellQuote;

// Fixture that runs the emudisc tool as a separate process in a scratch directory of its own; each
// Run truncates the stdout and stderr files there, so stderr has to be read before the next Run.
class EmudiscTool : public ::testing::Test {
protected:
  // Runs the tool (behind the words of wrapper, when given); returns its
  // exit status, standard output in *out.
  int Run(const std::string &arguments, std::string *out = nullptr, const std::string &wrapper = "") {
    // The wrapper goes before the quoted tool path, so it has to end in a space, as the strace
    // prefix below does with "-- ".
    std::string command = wrapper + ShellQuote(testsupport::EmudiscToolPath()) + " " + arguments + " >" +
                          ShellQuote(dir / "stdout") + " 2>" + ShellQuote(dir / "stderr");
    int status = std::system(command.c_str());
    if (out)
      *out = testsupport::ReadWholeFile(dir / "stdout");
    // A tool killed by a signal gives -1, which matches none of the exit codes 0, 1 and 2 that the
    // tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  MediumState State(const std::string &folder) {
    MediumState state;
    std::string error;
    // EXPECT rather than ASSERT: if loading fails, the test goes on with a default state and fails
    // at the field checks, with the loader's error printed here.
    EXPECT_TRUE(LoadMediumState(folder, state, &error)) << error;
    return state;
  }
  testsupport::ScratchDir dir;
};

TEST_F(EmudiscTool, PressedIsoDumpsBackByteForByte) {
  testsupport::RequirePeer("xorriso");
  ASSERT_TRUE(platform::MakeDirectory(dir / "tree"));
  std::vector<uint8_t> content = testsupport::TestUserData(7, 300000);
  testsupport::WriteWholeFile(dir / "tree/data.bin", std::string(content.begin(), content.end()));
  testsupport::WriteWholeFile(dir / "tree/readme.txt", "pressed for a test\n");
  testsupport::RunPeer("xorriso -as mkisofs -quiet -J -R -o " + ShellQuote(dir / "image.iso") + " " +
                       ShellQuote(dir / "tree"));
  const std::string iso = testsupport::ReadWholeFile(dir / "image.iso");
  ASSERT_FALSE(iso.empty());

  struct Case {
    const char *profile;
    uint16_t code;
  } cases[] = {{"", kProfileCdRom}, {"--profile dvd-rom", kProfileDvdRom}, {"--profile cd-r", kProfileCdR}};
  for (const Case &c : cases) {
    // The same folder is pressed again for each case, so press has to succeed over the medium the
    // previous case left there.
    const std::string medium = dir / "medium";
    ASSERT_EQ(Run("press " + ShellQuote(medium) + " --from " + ShellQuote(dir / "image.iso") + " " + c.profile), 0)
        << testsupport::ReadWholeFile(dir / "stderr");
    MediumState state = State(medium);
    EXPECT_EQ(state.profile, c.code);
    EXPECT_EQ(state.disc, DiscStatus::Complete);
    ASSERT_EQ(state.tracks.size(), 1u);
    // One track covers the whole image in 2048-byte blocks, so an image of 40 blocks gives a
    // length of 40.
    EXPECT_EQ(state.tracks[0].length, iso.size() / 2048);
    ASSERT_EQ(Run("dump " + ShellQuote(medium) + " --out " + ShellQuote(dir / "back.iso")), 0);
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "back.iso") == iso) << c.profile;
  }
  // The raw dump of the CD holds encoded Mode 1 sectors around the same data.
  ASSERT_EQ(Run("press " + ShellQuote(dir / "cd") + " --from " + ShellQuote(dir / "image.iso")), 0);
  // --raw writes 2352 bytes per block instead of 2048.
  ASSERT_EQ(Run("dump " + ShellQuote(dir / "cd") + " --out " + ShellQuote(dir / "raw.bin") + " --raw"), 0);
  const std::string raw = testsupport::ReadWholeFile(dir / "raw.bin");
  ASSERT_EQ(raw.size(), iso.size() / 2048 * 2352);
  // In a raw Mode 1 sector the 2048 user bytes follow 12 sync bytes and 4 header bytes, so block
  // 16 of the image starts at 2352 * 16 + 16 in the raw dump.
  EXPECT_EQ(raw.substr(2352 * 16 + 16, 2048), iso.substr(2048 * 16, 2048));
  EXPECT_EQ(raw.substr(2352 * 16 + 12, 4), std::string("\x00\x02\x16\x01", 4)); // 00:02:16, Mode 1
}

TEST_F(EmudiscTool, CueSheetWithTracksAndSessions) {
  // Track 1 data and track 2 audio in session 1, track 3 data in session 2.
  std::string bin;
  // Builds 40 raw sectors with LBAs 20 to 29 as audio, matching the cue sheet below, where INDEX
  // 01 00:00:20 and 00:00:30 are offsets of 20 and 30 frames into the bin file.
  for (uint32_t lba = 0; lba < 40; ++lba) {
    std::vector<uint8_t> sector =
        testsupport::TestRawSector(lba, lba < 30 && lba >= 20 ? TrackMode::Audio : TrackMode::Mode1);
    bin.append(sector.begin(), sector.end());
  }
  testsupport::WriteWholeFile(dir / "disc.bin", bin);
  testsupport::WriteWholeFile(dir / "disc.cue", "FILE \"disc.bin\" BINARY\r\n"
                                                "REM SESSION 01\r\n"
                                                "  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                                                "  TRACK 02 AUDIO\r\n    FLAGS DCP\r\n    INDEX 01 00:00:20\r\n"
                                                "REM SESSION 02\r\n"
                                                "  TRACK 03 MODE1/2352\r\n    INDEX 01 00:00:30\r\n");
  // Session 1 holds blocks 0 to 29; session 2 is moved past a gap on the disc, so track 3, at
  // offset 30 in the file, lands at 30 + kFirstSessionGap.
  ASSERT_EQ(Run("press " + ShellQuote(dir / "m") + " --from " + ShellQuote(dir / "disc.cue")), 0)
      << testsupport::ReadWholeFile(dir / "stderr");
  MediumState state = State(dir / "m");
  ASSERT_EQ(state.tracks.size(), 3u);
  ASSERT_EQ(state.sessions.size(), 2u);
  EXPECT_EQ(state.sessions[0].leadout, 30u);
  EXPECT_EQ(state.tracks[1].control, 2); // audio, copy permitted
  EXPECT_EQ(state.tracks[1].start, 20u);
  EXPECT_EQ(state.tracks[2].start, 30u + kFirstSessionGap);
  EXPECT_EQ(state.tracks[2].session, 2u);
  ASSERT_EQ(Run("dump " + ShellQuote(dir / "m") + " --out " + ShellQuote(dir / "back.bin") + " --raw"), 0);
  // The raw dump leaves the gap out, so it gives back exactly the 40 sectors that were written.
  EXPECT_TRUE(testsupport::ReadWholeFile(dir / "back.bin") == bin);

  std::string info;
  ASSERT_EQ(Run("info " + ShellQuote(dir / "m"), &info), 0);
  EXPECT_NE(info.find("session 2: complete"), std::string::npos) << info;
  EXPECT_NE(info.find("track  2: audio"), std::string::npos) << info;
}

TEST_F(EmudiscTool, BlankMediaOfEachRecordableProfile) {
  // AllProfiles returns an array and passes its length back through count.
  size_t count = 0;
  const ProfileInfo *profiles = AllProfiles(&count);
  for (size_t i = 0; i < count; ++i) {
    const ProfileInfo &p = profiles[i];
    // Each profile's name serves as both the folder name and the --profile value.
    int status = Run("new " + ShellQuote(dir / p.name) + " --profile " + p.name);
    if (!p.recordable) {
      EXPECT_EQ(status, 1) << p.name; // pressed media are never blank
      continue;
    }
    // ASSERT stops at the first recordable profile that fails, because its state could not be
    // loaded.
    ASSERT_EQ(status, 0) << p.name;
    MediumState state = State(dir / p.name);
    EXPECT_EQ(state.disc, DiscStatus::Blank);
    EXPECT_EQ(state.capacity, p.default_capacity);
    EXPECT_EQ(state.erasable, p.erasable);
  }
  // --capacity, in blocks, overrides the profile's default.
  ASSERT_EQ(Run("new " + ShellQuote(dir / "small") + " --profile cd-r --capacity 1000"), 0);
  EXPECT_EQ(State(dir / "small").capacity, 1000u);
}

// Failures caused by the inputs exit with 1; an unknown profile or command exits with 2.
TEST_F(EmudiscTool, RefusesWhatItCannotMake) {
  testsupport::WriteWholeFile(dir / "small.iso", std::string(2048 * 20, 'x'));
  const std::string press = "press " + ShellQuote(dir / "m") + " --from ";
  EXPECT_EQ(Run(press + ShellQuote(dir / "missing.iso")), 1);
  // The 20-block image cannot fit on a medium of 10 blocks.
  EXPECT_EQ(Run(press + ShellQuote(dir / "small.iso") + " --profile cd-r --capacity 10"), 1); // does not fit
  testsupport::WriteWholeFile(dir / "bad.cue", "FILE \"none.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
  // The cue sheet names a bin file that does not exist.
  EXPECT_EQ(Run(press + ShellQuote(dir / "bad.cue")), 1);
  EXPECT_EQ(Run("new " + ShellQuote(dir / "m") + " --profile floppy"), 2);
  EXPECT_EQ(Run("info " + ShellQuote(dir / "nothing")), 1);
  EXPECT_EQ(Run("spin " + ShellQuote(dir / "m")), 2);
}

} // namespace

namespace {

TEST_F(EmudiscTool, EjectInsertInfoAndDumpsOfSessionsTracksAndCueSheets) {
  const std::string medium = dir / "disc";
  // Tracks are given as {mode, blocks, session}: 300 and 200 blocks in session 1, then 300 in
  // session 2.
  testsupport::WriteTestDisc(medium, kProfileCdR,
                             {{TrackMode::Mode1, 300, 1}, {TrackMode::Mode1, 200, 1}, {TrackMode::Mode1, 300, 2}});
  std::string info;
  ASSERT_EQ(Run("info " + ShellQuote(medium), &info), 0);
  EXPECT_NE(info.find("session 2: complete"), std::string::npos) << info;
  EXPECT_NE(info.find("track  3: mode1"), std::string::npos) << info;

  // One track, one session and the whole disc as .bin + .cue.
  ASSERT_EQ(Run("dump " + ShellQuote(medium) + " --track 2 --out " + ShellQuote(dir / "t2.iso")), 0);
  // 200 blocks of 2048 bytes each.
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "t2.iso").size(), 200u * 2048);
  ASSERT_EQ(Run("dump " + ShellQuote(medium) + " --session 2 --out " + ShellQuote(dir / "s2.iso")), 0);
  std::string s2 = testsupport::ReadWholeFile(dir / "s2.iso");
  ASSERT_EQ(s2.size(), 300u * 2048);
  MediumState state = State(medium);
  // TestUserData is keyed by LBA, so the first block of session 2 is checked against the data for
  // track 3's start, wherever the gap puts it.
  std::vector<uint8_t> first = testsupport::TestUserData(state.tracks[2].start);
  EXPECT_EQ(s2.substr(0, 2048), std::string(first.begin(), first.end()));
  // An output name ending in .cue makes the tool write whole.bin beside it: 300 + 200 + 300 = 800
  // raw blocks, with no gap.
  ASSERT_EQ(Run("dump " + ShellQuote(medium) + " --out " + ShellQuote(dir / "whole.cue")), 0);
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "whole.bin").size(), 800u * 2352);
  std::string cue = testsupport::ReadWholeFile(dir / "whole.cue");
  EXPECT_NE(cue.find("FILE \"whole.bin\" BINARY"), std::string::npos) << cue;
  // Track 3 starts 500 blocks into the bin file: 500 / 75 gives 6 seconds with 50 frames left
  // over, hence 00:06:50.
  EXPECT_NE(cue.find("REM SESSION 02\r\n  TRACK 03 MODE1/2352\r\n    INDEX 01 00:06:50"), std::string::npos) << cue;
  // The disc has no track 9.
  EXPECT_NE(Run("dump " + ShellQuote(medium) + " --track 9 --out " + ShellQuote(dir / "none.iso")), 0);

  // An ejected medium is gone for the drive until it is inserted again.
  ASSERT_EQ(Run("eject " + ShellQuote(medium)), 0);
  // Eject removes medium.state; a second eject fails because nothing is inserted; insert brings
  // the three tracks back.
  EXPECT_FALSE(platform::FileExists(medium + "/medium.state"));
  EXPECT_NE(Run("eject " + ShellQuote(medium)), 0);
  ASSERT_EQ(Run("insert " + ShellQuote(medium)), 0);
  EXPECT_EQ(State(medium).tracks.size(), 3u);
}

// A dump that meets a sector the drive will not read, even alone (the
// medium's sector file failing from its second read on, as under a
// scratched disc), fails naming that block and the drive's answer, and
// leaves no file that looks like the disc; a read that fails once, which
// the drive gets past when the batch is read again a block at a time,
// costs the dump nothing.
TEST_F(EmudiscTool, DumpNamesTheBlockTheDriveWillNotRead) {
  testsupport::RequirePeer("strace");
  const std::string medium = dir / "disc";
  testsupport::WriteTestDisc(medium, kProfileCdRom, {{TrackMode::Mode1, 100}});
  // The clean dump gives the reference bytes that the succeeding case is compared with.
  ASSERT_EQ(Run("dump " + ShellQuote(medium) + " --out " + ShellQuote(dir / "good.iso")), 0);
  const std::string good = testsupport::ReadWholeFile(dir / "good.iso");
  ASSERT_EQ(good.size(), 100u * 2048);
  const char *sanitizer = std::getenv("ASAN_OPTIONS");
  // Existing options are kept and joined with ':' when present; an unset ASAN_OPTIONS gives only
  // detect_leaks=0.
  const std::string unchecked = "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + (sanitizer ? ":" : "") +
                                "detect_leaks=0"; // the leak checker cannot run under a tracer
  const struct Case {
    const char *when; // the reads of the sector file that fail
    int status;
    const char *said;
  } cases[] = {
      {"2+", 1, "orvek-emudisc: the drive refused to read block 32 (sense 03/11/00)\n"},
      {"2", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.when);
    const std::string out = dir / "dump.iso";
    // -P limits tracing and fault injection to the sector file and -f follows children; when=2+
    // fails that file's second and every later pread64 with EIO, while when=2 fails only the
    // second; -E sets the sanitizer options for the traced tool.
    const std::string strace = "strace -f -qq -o /dev/null -P " + ShellQuote(medium + "/" + kSectorFile) +
                               " -e trace=pread64 -e inject=pread64:error=EIO:when=" + c.when + " -E " +
                               ShellQuote(unchecked) + " -- ";
    EXPECT_EQ(Run("dump " + ShellQuote(medium) + " --out " + ShellQuote(out), nullptr, strace), c.status);
    // stderr has to match exactly: the refusal line in the failing case, and nothing at all when
    // the retry gets past the fault.
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "stderr"), c.said);
    if (c.status != 0) {
      EXPECT_FALSE(platform::FileExists(out));
    } else {
      EXPECT_TRUE(testsupport::ReadWholeFile(out) == good);
    }
    // The output is removed so the next case cannot pass on a file left behind.
    std::remove(out.c_str());
  }
}

} // namespace
