// -i: a disc in an emulated drive is copied into the image file. A pressed
// disc gives back its image byte for byte; a multi-session disc puts its
// last session's descriptors at sector 16; audio sectors become zeros;
// sectors that do not read (marked so in the drives file, or whose medium
// file fails) fail the copy, and a failed copy ends the run;
// tracks an ISO image cannot hold are named; the drive prompt takes only
// recordable drives.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/emudrive/medium_state.h"
#include "platform/emudrive/profiles.h"
#include "platform/emudrive/sector_store.h"
#include "platform/byte_order.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

using namespace platform::emu;
using testsupport::ShellQuote;

const std::string kWaiting = "Waiting for CD-R/RW,DVD-R/RW,DVD+R/RW disc ";
const std::string kNonRecordable = "- Detected Non-recordable driver.\n";
const std::string kCopied = "  0%" + std::string(15, '\b') + "OK               \n";

class VeskDiscReading : public ::testing::Test {
protected:
  // A drives file naming one drive per line: "reader" or "writer" with the
  // medium folder.
  void Drives(const std::vector<std::pair<std::string, std::string>> &drives) {
    std::string text;
    for (const auto &[kind, medium] : drives)
      text += "vendor=ORVEK product=\"EMU " + std::string(kind == "reader" ? "READER" : "WRITER") + "\" kind=" + kind +
              " medium=\"" + medium + "\"\n";
    testsupport::WriteWholeFile(dir / "drives.txt", text);
  }

  // Copies the medium in a drive that only reads, as -i 1.
  testsupport::VeskRun CopyFromReader(const std::string &medium) {
    Drives({{"reader", medium}});
    return Vesk({"copy.iso", "-i", "1"});
  }
  // What a copy from such a drive prints, its progress steps taken out.
  static std::string CopiedFromReader() { return testsupport::kVeskBanner + kWaiting + kNonRecordable + kCopied; }

  testsupport::VeskRun Vesk(const std::vector<std::string> &args, const std::string &input = "") {
    return testsupport::RunVesk(args, dir.path(), input);
  }

  // Runs vesk as Vesk does, under strace, with every read of file from the
  // failFrom-th on failing with EIO: a disc scratched from some place on, as
  // a failing disk under the medium's sector file gives it. Leaks are not
  // checked: the checker cannot run under a tracer.
  testsupport::VeskRun VeskWithReadsFailingFrom(const std::vector<std::string> &args, const std::string &file,
                                                unsigned failFrom) {
    testsupport::RequirePeer("strace");
    const testsupport::ScratchDir output;
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    std::string command = "cd " + ShellQuote(dir.path()) + " && strace -f -qq -o /dev/null -P " + ShellQuote(file) +
                          " -e trace=pread64 -e inject=pread64:error=EIO:when=" + std::to_string(failFrom) + "+ -E " +
                          ShellQuote("ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") +
                                     (sanitizer ? ":" : "") + "detect_leaks=0") +
                          " -- " + ShellQuote(testsupport::VeskPath());
    for (const std::string &arg : args)
      command += " " + ShellQuote(arg);
    command += " </dev/null >" + ShellQuote(output / "out") + " 2>" + ShellQuote(output / "err");
    const int status = std::system(command.c_str());
    testsupport::VeskRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = testsupport::ReadWholeFile(output / "out");
    run.err = testsupport::ReadWholeFile(output / "err");
    return run;
  }

  testsupport::ScratchDir dir;
  testsupport::EnvOverride drives{"ORVEK_DRIVES", (dir / "drives.txt").c_str()};
  testsupport::EnvOverride sleep{"ORVEK_SLEEP_SCALE", "0"};
};

TEST_F(VeskDiscReading, PressedDiscCopiesToTheSameImage) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::WriteWholeFile(dir / "a.txt", "alpha");
  testsupport::WriteWholeFile(dir / "data.bin", std::string(300000, 'd'));
  testsupport::RunPeer("xorriso -as mkisofs -quiet -J -R -o " + ShellQuote(dir / "pressed.iso") + " " +
                       ShellQuote(dir / "a.txt") + " " + ShellQuote(dir / "data.bin"));
  const std::string pressed = testsupport::ReadWholeFile(dir / "pressed.iso");
  ASSERT_FALSE(pressed.empty());

  struct Case {
    const char *profile;
    const char *kind;
    std::string detected;
  } cases[] = {
      {"", "reader", kNonRecordable},
      {"", "writer", "- Detected CD-R disc.\n"},
      {"--profile dvd-rom", "reader", kNonRecordable},
  };
  for (const Case &c : cases) {
    const std::string medium = dir / (std::string("medium-") + c.kind + (*c.profile ? "-dvd" : ""));
    testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " press " + ShellQuote(medium) + " --from " +
                         ShellQuote(dir / "pressed.iso") + " " + c.profile);
    Drives({{c.kind, medium}});
    std::remove((dir / "copy.iso").c_str());
    const testsupport::VeskRun run = Vesk({"copy.iso", "-i", "1"});
    EXPECT_EQ(testsupport::WithoutProgressSteps(run.out), testsupport::kVeskBanner + kWaiting + c.detected + kCopied)
        << c.kind << c.profile;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "copy.iso") == pressed) << c.kind << c.profile;
  }
}

// A 2048-byte volume descriptor of type with "CD001".
std::vector<uint8_t> Descriptor(uint8_t type, uint32_t volumeSize) {
  std::vector<uint8_t> bytes(2048, 0);
  bytes[0] = type;
  std::memcpy(&bytes[1], "CD001", 5);
  bytes[6] = 1;
  bytes[80] = uint8_t(volumeSize);
  bytes[81] = uint8_t(volumeSize >> 8);
  bytes[82] = uint8_t(volumeSize >> 16);
  bytes[83] = uint8_t(volumeSize >> 24);
  return bytes;
}

// Puts user data into the Mode 1 sector at lba of a CD medium.
void PutUserData(const std::string &medium, uint32_t lba, const std::vector<uint8_t> &user) {
  SectorStore store;
  ASSERT_TRUE(store.Open(medium, 2352, true));
  std::vector<uint8_t> raw(2352);
  ASSERT_TRUE(store.Read(lba, 1, raw.data()));
  std::memcpy(&raw[16], user.data(), 2048);
  ASSERT_TRUE(store.Write(lba, 1, raw.data()));
}

std::string SectorOf(const std::string &image, uint32_t lba) {
  return image.size() >= (size_t(lba) + 1) * 2048 ? image.substr(size_t(lba) * 2048, 2048) : std::string();
}

std::string Bytes(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string &folder) {
  std::vector<platform::DirEntry> entries;
  platform::ListDirectory(folder, entries);
  std::vector<std::string> names;
  for (const platform::DirEntry &entry : entries)
    names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(VeskDiscReading, LastSessionDescriptorsStandAtSector16) {
  const std::string medium = dir / "multi";
  const MediumState state =
      testsupport::WriteTestDisc(medium, kProfileCdRom, {{TrackMode::Mode1, 64, 1}, {TrackMode::Mode1, 64, 2}});
  ASSERT_EQ(state.tracks.size(), 2u);
  const uint32_t second = state.tracks[1].start;
  const uint32_t total = second + 64;
  PutUserData(medium, second + 16, Descriptor(1, total));
  PutUserData(medium, second + 17, Descriptor(0xFF, 0));

  const testsupport::VeskRun run = CopyFromReader(medium);
  EXPECT_EQ(testsupport::WithoutProgressSteps(run.out), CopiedFromReader());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string image = testsupport::ReadWholeFile(dir / "copy.iso");
  ASSERT_EQ(image.size(), size_t(total) * 2048);
  // The set up to its terminator, and nothing more, is copied to 16 on.
  EXPECT_TRUE(SectorOf(image, 16) == Bytes(Descriptor(1, total)));
  EXPECT_TRUE(SectorOf(image, 17) == Bytes(Descriptor(0xFF, 0)));
  EXPECT_TRUE(SectorOf(image, 18) == Bytes(testsupport::TestUserData(18)));
  for (uint32_t lba : {0u, 15u, 63u, second + 15, second + 18, total - 1})
    EXPECT_TRUE(SectorOf(image, lba) == Bytes(testsupport::TestUserData(lba))) << lba;
  EXPECT_TRUE(SectorOf(image, second + 16) == Bytes(Descriptor(1, total)));
  for (uint32_t lba : {64u, second - 1})
    EXPECT_TRUE(SectorOf(image, lba) == std::string(2048, '\0')) << lba;
}

// The audio track is zeros in the image, and named as not held by it.
TEST_F(VeskDiscReading, DiscWithoutVolumeDescriptorTakesTheCapacityAndZeroesAudio) {
  const std::string medium = dir / "mixed";
  testsupport::WriteTestDisc(medium, kProfileCdRom, {{TrackMode::Mode1, 40, 1}, {TrackMode::Audio, 30, 1}});
  const testsupport::VeskRun run = CopyFromReader(medium);
  EXPECT_EQ(testsupport::WithoutProgressSteps(run.out), testsupport::kVeskBanner + kWaiting + kNonRecordable +
                                                            "  0%\b\b\b\bError: track 2 (Audio) is not in an ISO "
                                                            "image; to keep it, read the disc into a BIN/CUE or NRG "
                                                            "image with OrvekISO's Tools > Make ISO from CD/DVD-ROM\n");
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string image = testsupport::ReadWholeFile(dir / "copy.iso");
  ASSERT_EQ(image.size(), 70u * 2048) << "every sector up to the last address, the last one included";
  for (uint32_t lba : {0u, 39u})
    EXPECT_TRUE(SectorOf(image, lba) == Bytes(testsupport::TestUserData(lba))) << lba;
  for (uint32_t lba : {40u, 69u})
    EXPECT_TRUE(SectorOf(image, lba) == std::string(2048, '\0')) << lba;
}

// A disc whose tracks an ISO image cannot hold (a Video CD's MPEG tracks
// in Form 2 sectors behind its volume, the audio of a mixed CD, a data
// track behind the volume) gets an image of the volume, as before, but the
// tracks left out are named and the run ends with an error, never "OK".
TEST_F(VeskDiscReading, TracksAnIsoCannotHoldAreNamed) {
  testsupport::RequirePeer("vcdimager");
  testsupport::RequirePeer("ffmpeg");
  ASSERT_FALSE(HasFatalFailure());
  // A Video CD of two MPEG tracks, made by vcdimager and pressed as it is.
  testsupport::MakeMpegFixture(dir.path(), "clip.mpg", "pal-vcd", 1.0);
  testsupport::RunPeer("cd " + ShellQuote(dir.path()) + " && cp clip.mpg clip2.mpg && vcdimager -t vcd2 -c vcd.cue " +
                       "-b vcd.bin clip.mpg clip2.mpg >/dev/null 2>&1");
  const std::string vcd = dir / "medium-vcd";
  testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " press " + ShellQuote(vcd) + " --from " +
                       ShellQuote(dir / "vcd.cue"));
  // Its volume: the Form 1 user data of the sectors its descriptor counts.
  const std::string raw = testsupport::ReadWholeFile(dir / "vcd.bin");
  ASSERT_GT(raw.size(), size_t(17) * 2352);
  const uint32_t vcdVolume = get_le32(reinterpret_cast<const uint8_t *>(raw.data()) + 16 * 2352 + 24 + 80);
  ASSERT_LT(size_t(vcdVolume) * 2352, raw.size());
  std::string vcdImage;
  for (uint32_t lba = 0; lba < vcdVolume; ++lba)
    vcdImage += raw.substr(size_t(lba) * 2352 + 24, 2048);

  // A mixed CD: a 40-sector volume, then two audio tracks; and one whose
  // volume is followed by a data track of its own and an audio track.
  const std::string mixed = dir / "medium-mixed", kinds = dir / "medium-kinds";
  testsupport::WriteTestDisc(mixed, kProfileCdRom,
                             {{TrackMode::Mode1, 40, 1}, {TrackMode::Audio, 30, 1}, {TrackMode::Audio, 30, 1}});
  testsupport::WriteTestDisc(kinds, kProfileCdRom,
                             {{TrackMode::Mode1, 40, 1}, {TrackMode::Mode1, 20, 1}, {TrackMode::Audio, 30, 1}});
  std::string volume40;
  for (const std::string &medium : {mixed, kinds}) {
    PutUserData(medium, 16, Descriptor(1, 40));
    PutUserData(medium, 17, Descriptor(0xFF, 0));
  }
  for (uint32_t lba = 0; lba < 40; ++lba)
    volume40 += lba == 16   ? Bytes(Descriptor(1, 40))
                : lba == 17 ? Bytes(Descriptor(0xFF, 0))
                            : Bytes(testsupport::TestUserData(lba));

  // -i makes ISO images only; the window's disc read is the road that keeps them.
  const std::string keep =
      "to keep them, read the disc into a BIN/CUE or NRG image with OrvekISO's Tools > Make ISO from CD/DVD-ROM\n";
  const struct Case {
    std::string medium, named, image;
  } cases[] = {
      {vcd, "Error: tracks 2-3 (Mode 2 Form 2) are not in an ISO image; " + keep, vcdImage},
      {mixed, "Error: tracks 2-3 (Audio) are not in an ISO image; " + keep, volume40},
      {kinds, "Error: track 2 (Mode 1) and track 3 (Audio) are not in an ISO image; " + keep, volume40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.medium);
    std::remove((dir / "copy.iso").c_str());
    const testsupport::VeskRun run = CopyFromReader(c.medium);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(testsupport::WithoutProgressSteps(run.out),
              testsupport::kVeskBanner + kWaiting + kNonRecordable + "  0%\b\b\b\b" + c.named);
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "copy.iso") == c.image);
  }
}

// Sectors of a data track the drive cannot read, even one at a time, fail
// the copy: they are named (only they, not the whole command's chunk), the
// exit status is 1, and no image is left under the name; a file already
// there stays as it was, and no work file is left beside it.
TEST_F(VeskDiscReading, UnreadableSectorsFailTheCopyAndAreNamed) {
  const std::string medium = dir / "scratched";
  testsupport::WriteTestDisc(medium, kProfileCdRom, {{TrackMode::Mode1, 100, 1}});
  struct Case {
    const char *errors;
    const char *named;
  } cases[] = {
      {"20,21,22,70", "Error: 4 sectors could not be read, no image was made: 20-22 70\n"},
      {"0", "Error: 1 sectors could not be read, no image was made: 0\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.errors);
    testsupport::WriteWholeFile(dir / "copy.iso", "the user's old copy");
    testsupport::WriteWholeFile(dir / "drives.txt", "vendor=ORVEK product=\"EMU READER\" kind=reader medium=\"" +
                                                        medium + "\" read_errors=" + c.errors + "\n");
    const testsupport::VeskRun run = Vesk({"copy.iso", "-i", "1"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("OK"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.named), std::string::npos) << run.out;
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "copy.iso"), "the user's old copy");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"copy.iso", "drives.txt", "scratched"}));
  }
  // Without the faults the same disc copies whole.
  Drives({{"reader", medium}});
  const testsupport::VeskRun good = Vesk({"copy.iso", "-i", "1"});
  EXPECT_EQ(good.status, 0) << good.out;
  const std::string image = testsupport::ReadWholeFile(dir / "copy.iso");
  ASSERT_EQ(image.size(), 100u * 2048);
  EXPECT_TRUE(SectorOf(image, 21) == Bytes(testsupport::TestUserData(21)));
}

// The medium's sector file failing from its third read on stands for a disc
// scratched from some place on: the drive answers those reads with a medium
// error, as for the sectors read_errors names, and the copy fails the same
// way, the sectors named, never an image of zeros said to be OK.
TEST_F(VeskDiscReading, AFailingMediumFileIsAScratchedDisc) {
  const std::string medium = dir / "scratched";
  testsupport::WriteTestDisc(medium, kProfileCdRom, {{TrackMode::Mode1, 100, 1}});
  testsupport::WriteWholeFile(dir / "copy.iso", "the user's old copy");
  Drives({{"reader", medium}});
  const testsupport::VeskRun run = VeskWithReadsFailingFrom({"copy.iso", "-i", "1"}, medium + "/" + kSectorFile, 3);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out.find("OK"), std::string::npos) << run.out;
  // The first two reads (the volume descriptor, the first 32 sectors) still
  // give their sectors.
  EXPECT_NE(run.out.find("Error: 68 sectors could not be read, no image was made: 32-99\n"), std::string::npos)
      << run.out;
  EXPECT_TRUE(testsupport::ReadWholeFile(dir / "copy.iso") == "the user's old copy");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"copy.iso", "drives.txt", "scratched"}));
}

// A medium whose sector file is there but cannot be opened (a link, which
// the drive never follows) is a disc no sector of which reads: the copy
// fails, never an image of zeros said to be OK.
TEST_F(VeskDiscReading, AMediumFileThatCannotBeOpenedIsADiscThatDoesNotRead) {
  const std::string medium = dir / "linked";
  testsupport::WriteTestDisc(medium, kProfileCdRom, {{TrackMode::Mode1, 100, 1}});
  const std::string sectors = medium + "/" + kSectorFile, elsewhere = dir / "elsewhere.bin";
  ASSERT_EQ(::rename(sectors.c_str(), elsewhere.c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), sectors.c_str()), 0);
  Drives({{"reader", medium}});
  const testsupport::VeskRun run = Vesk({"copy.iso", "-i", "1"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out.find("OK"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.find("could not be read") != std::string::npos ||
              run.out.find("Can not read CD track information!") != std::string::npos)
      << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "copy.iso"));
}

// A copy that made no image ends the run there: the commands behind -i were
// meant for the disc, and under the same name stands the user's older image,
// which they would otherwise delete from, save into or extract.
TEST_F(VeskDiscReading, AFailedCopyEndsTheRunBeforeTheCommandsBehindIt) {
  testsupport::WriteWholeFile(dir / "BIG.BIN", std::string(5000, 'b'));
  const testsupport::VeskRun made = Vesk({"old.iso", "-a", "BIG.BIN"});
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string old = testsupport::ReadWholeFile(dir / "old.iso");
  std::remove((dir / "BIG.BIN").c_str());

  const std::string scratched = dir / "scratched";
  testsupport::WriteTestDisc(scratched, kProfileCdRom, {{TrackMode::Mode1, 100, 1}});
  const std::string audio = dir / "audio";
  testsupport::WriteTestDisc(audio, kProfileCdRom, {{TrackMode::Audio, 30, 1}});
  struct Failure {
    std::string drive;
    const char *said;
  } failures[] = {
      {"medium=\"" + scratched + "\" read_errors=20", "no image was made: 20"},
      {"medium=\"" + audio + "\"", "It's Audio CD!"},
  };
  const std::vector<std::vector<std::string>> behind = {
      {"-d", "BIG.BIN"}, {"-x", "out"}, {"-a", "note.txt"}, {"-l", "NEWLABEL"}};
  testsupport::WriteWholeFile(dir / "note.txt", "note");
  for (const Failure &f : failures) {
    testsupport::WriteWholeFile(dir / "drives.txt",
                                "vendor=ORVEK product=\"EMU READER\" kind=reader " + f.drive + "\n");
    for (const std::vector<std::string> &commands : behind) {
      SCOPED_TRACE(f.said + (" " + commands[0]));
      std::vector<std::string> args = {"old.iso", "-i", "1"};
      args.insert(args.end(), commands.begin(), commands.end());
      const testsupport::VeskRun run = Vesk(args);
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_NE(run.out.find(f.said), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("Deleting"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("Saving"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("ok"), std::string::npos) << run.out;
      EXPECT_TRUE(testsupport::ReadWholeFile(dir / "old.iso") == old);
      EXPECT_FALSE(platform::FileExists(dir / "out"));
      EXPECT_FALSE(platform::FileExists(dir / "BIG.BIN"));
    }
  }
}

TEST_F(VeskDiscReading, AudioCdIsRefusedAndNothingIsWritten) {
  const std::string medium = dir / "audio";
  testsupport::WriteTestDisc(medium, kProfileCdRom, {{TrackMode::Audio, 30, 1}, {TrackMode::Mode1, 40, 1}});
  const testsupport::VeskRun run = CopyFromReader(medium);
  EXPECT_EQ(run.out, testsupport::kVeskBanner + kWaiting + kNonRecordable + "It's Audio CD!");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(platform::FileExists(dir / "copy.iso"));
}

TEST_F(VeskDiscReading, PromptTakesOnlyRecordableDrives) {
  const std::string medium = dir / "pressed";
  testsupport::WriteTestDisc(medium, kProfileCdRom, {{TrackMode::Mode1, 40, 1}});
  Drives({{"reader", medium}, {"writer", medium}});
  const std::string list = "Please choose CD/DVD drivers.\n\n[1] ORVEK   EMU READER      \n"
                           "[2] ORVEK   EMU WRITER      \n\n* Red is CD/DVD recordable driver.\n\n"
                           "Press 1 - 2 to select. or press 'a' to abort\n";
  // 3 names no drive and is ignored; 1 cannot write; a (or the end of input) aborts.
  struct Case {
    const char *input, *firstKeys, *abortKey;
  } cases[] = {{"31a", "31", "a"}, {"1", "1", ""}};
  for (const Case &c : cases) {
    const testsupport::VeskRun run = Vesk({"copy.iso", "-i", "9"}, c.input);
    EXPECT_EQ(run.out, testsupport::kVeskBanner + list + c.firstKeys +
                           "\n\"ORVEK   EMU READER      \" is not recordable driver\n" + list + c.abortKey + "\n")
        << c.input;
    EXPECT_EQ(run.status, 1);
  }
  const testsupport::VeskRun chosen = Vesk({"copy.iso", "-i", "0"}, "2");
  EXPECT_EQ(testsupport::WithoutProgressSteps(chosen.out),
            testsupport::kVeskBanner + list + "2\n" + kWaiting + "- Detected CD-R disc.\n" + kCopied);
  EXPECT_EQ(chosen.status, 0);
  EXPECT_EQ(testsupport::ReadWholeFile(dir / "copy.iso").size(), 40u * 2048);
}

TEST_F(VeskDiscReading, DriveListShowsWritersInRedOnATerminal) {
  Drives({{"reader", dir / "none"}, {"writer", dir / "none"}});
  const testsupport::VeskRun run = testsupport::RunVeskOnTerminal({"x.iso", "-cd"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("[1] ORVEK   EMU READER      \r\n\033[0m\033[91m[2] ORVEK   EMU WRITER      \r\n\033[0m"),
            std::string::npos)
      << run.out;
}

} // namespace
