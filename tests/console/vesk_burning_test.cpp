// -b, -be and -e on the emulated recorder: every writable medium takes an
// image and gives it back (through the recorder's own dump and through -i),
// rewritable media are erased first when asked (a DVD+RW is written over),
// CCD, MDS and NRG images and the BIN of a Video CD or of a data + audio CD
// go onto CDs raw (track-table images cut short not at all), and every
// refusal of the drive ends the burn with an error and exit status 1.
// thread lane: vesk reads the image ahead of the burn on a thread of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/sector_encoding.h"
#include "support/audio_fixtures.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/failing_reads.h"
#include "support/hidden_track_sheet.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/preload_peer.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::ShellQuote;

const std::string kOk = std::string(15, '\b') + "OK               \n";

// Three audio tracks of 400, 350 and 300 sectors; with pregaps, the second
// has one of 150 sectors and the third one of 75, held at the end of the
// track before (a live disc's sound). sound, when given, receives every
// track's sectors in order.
std::vector<testsupport::DiscTrack> ThreeAudioTracks(bool pregaps, std::string *sound = nullptr) {
  std::vector<testsupport::DiscTrack> tracks = {
      {1, true, 0, testsupport::AudioTrack(400, 11)},
      {1, true, 0, testsupport::AudioTrack(350, 12)},
      {1, true, 0, testsupport::AudioTrack(300, 13)},
  };
  if (pregaps) {
    tracks[1].pregap = 150;
    tracks[2].pregap = 75;
  }
  for (const testsupport::DiscTrack &t : tracks)
    if (sound)
      *sound += t.raw;
  return tracks;
}

class VeskBurning : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    testsupport::WriteWholeFile(dir / "a.txt", "alpha");
    testsupport::WriteWholeFile(dir / "data.bin", std::string(300000, 'd'));
    image = MakeIso("x.iso", "alpha");
  }

  // An ISO image of two small files; the first holds text.
  std::string MakeIso(const std::string &name, const std::string &text) {
    testsupport::WriteWholeFile(dir / "a.txt", text);
    testsupport::RunPeer("xorriso -as mkisofs -quiet -J -R -o " + ShellQuote(dir / name) + " " +
                         ShellQuote(dir / "a.txt") + " " + ShellQuote(dir / "data.bin") + " 2>/dev/null");
    return testsupport::ReadWholeFile(dir / name);
  }

  // A blank medium of the profile in one drive, with the toggles given.
  std::string NewMedium(const std::string &profile, const std::string &toggles = "") {
    const std::string medium = dir / ("m-" + profile);
    testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " new " + ShellQuote(medium) + " --profile " +
                         profile + " >/dev/null");
    testsupport::WriteWholeFile(dir / "drives.txt",
                                "vendor=ORVEK product=\"EMU WRITER\" medium=\"" + medium + "\" " + toggles + "\n");
    return medium;
  }

  std::string Dump(const std::string &medium, const std::string &how = "--session 1") {
    const std::string out = dir / "dump.out";
    std::remove(out.c_str());
    testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium) + " " + how +
                         " --out " + ShellQuote(out));
    return testsupport::ReadWholeFile(out);
  }

  static std::string Log(const std::string &medium) { return testsupport::ReadWholeFile(medium + "/protocol.log"); }

  // An Enhanced CD: sound of 225 and 300 sectors in session 1, and in
  // session 2, where a recorder puts it (LBA 11925), a data track whose
  // volume is made for that place.
  testsupport::DiscModel EnhancedCdOfDiscAddresses() {
    const uint32_t second = testsupport::NextSessionStart(525);
    testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -C 0," + std::to_string(second) + " -o " +
                         ShellQuote(dir / "enhanced.iso") + " " + ShellQuote(dir / "a.txt") + " 2>/dev/null");
    const std::string volume = testsupport::ReadWholeFile(dir / "enhanced.iso");
    return testsupport::MakeDisc({{1, true, 0, testsupport::AudioTrack(225, 31)},
                                  {1, true, 0, testsupport::AudioTrack(300, 32)},
                                  {2, false, second, testsupport::EncodeDataTrack(volume, second)}});
  }

  static std::string Info(const std::string &medium) {
    return testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " info " + ShellQuote(medium));
  }

  testsupport::VeskRun Vesk(const std::vector<std::string> &args) { return testsupport::RunVesk(args, dir.path()); }

  // Burns image onto a new blank of profile, which must go well, and dumps
  // the whole CD into dir/whole.cue and dir/whole.bin; the medium's folder.
  // With answers, every question is answered Yes (-py) before the burn.
  std::string BurnOntoCdAndDumpWhole(const std::string &image, const std::string &profile, bool answers = false) {
    const std::string medium = NewMedium(profile);
    const testsupport::VeskRun burn = answers ? Vesk({image, "-py", "-b", "1"}) : Vesk({image, "-b", "1"});
    EXPECT_EQ(burn.status, 0) << burn.out << burn.err;
    EXPECT_NE(burn.out.find("100%\b\b\b\bclosing session" + kOk), std::string::npos) << burn.out;
    EXPECT_EQ(Log(medium), "");
    testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium) + " --out " +
                         ShellQuote(dir / "whole.cue"));
    return medium;
  }

  // What a disc holds after a burn of `expected`: the image, then only zeros.
  static void ExpectImageThenZeros(const std::string &dumped, const std::string &expected) {
    ASSERT_GE(dumped.size(), expected.size());
    EXPECT_TRUE(dumped.compare(0, expected.size(), expected) == 0);
    EXPECT_EQ(dumped.find_first_not_of('\0', expected.size()), std::string::npos);
  }

  // Burns image onto a new blank of profile, which must refuse it before
  // anything is written, saying why: the disc stays blank.
  void ExpectRefusedBlank(const std::string &image, const std::string &profile, const std::string &why) {
    const std::string medium = NewMedium(profile);
    const testsupport::VeskRun burn = Vesk({image, "-b", "1"});
    EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
    EXPECT_NE(burn.out.find(why), std::string::npos) << burn.out;
    EXPECT_EQ(burn.out.find("OK"), std::string::npos) << burn.out;
    EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
    EXPECT_EQ(Log(medium), "");
  }

  testsupport::ScratchDir dir;
  testsupport::EnvOverride drives{"ORVEK_DRIVES", (dir / "drives.txt").c_str()};
  testsupport::EnvOverride sleep{"ORVEK_SLEEP_SCALE", "0"};
  std::string image;
};

struct Medium {
  const char *profile;
  const char *detected;
  bool formats; // the burn formats the disc first
};

const Medium kMedia[] = {
    {"cd-r", "CD-R", false},    {"cd-rw", "CD-RW", false}, {"dvd-r", "DVD-R", false},
    {"dvd-rw", "DVD-RW", true}, {"dvd+r", "DVD+R", false}, {"dvd+rw", "DVD+RW", true},
};

TEST_F(VeskBurning, EveryMediumGivesTheImageBack) {
  for (const Medium &m : kMedia) {
    SCOPED_TRACE(m.profile);
    const std::string medium = NewMedium(m.profile);
    const testsupport::VeskRun burn = Vesk({"x.iso", "-b", "1"});
    EXPECT_EQ(burn.status, 0) << burn.out << burn.err;
    const std::string shown = testsupport::WithoutProgressSteps(burn.out);
    EXPECT_NE(shown.find(std::string("- Detected ") + m.detected + " disc.\nBurning x.iso : "), std::string::npos)
        << shown;
    const std::string format =
        m.formats ? "formating" + std::string(9, '\b') + std::string(9, ' ') + std::string(9, '\b') : "";
    EXPECT_NE(burn.out.find("Burning x.iso : " + format + "  0%"), std::string::npos) << shown;
    EXPECT_NE(burn.out.find("100%\b\b\b\bclosing session" + kOk), std::string::npos) << shown;
    EXPECT_EQ(Log(medium), "");
    ExpectImageThenZeros(Dump(medium), image);

    std::remove((dir / "copy.iso").c_str());
    const testsupport::VeskRun copy = Vesk({"copy.iso", "-i", "1"});
    EXPECT_EQ(copy.status, 0) << copy.out;
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "copy.iso"), image);
  }
}

// A plain ISO named .bin is no BIN of raw sectors: it goes onto a CD and a
// DVD as its sectors, as the same file named .iso does.
TEST_F(VeskBurning, IsoNamedBinGoesOnAsItsSectors) {
  testsupport::WriteWholeFile(dir / "iso.bin", image);
  for (const char *profile : {"cd-r", "dvd+r"}) {
    SCOPED_TRACE(profile);
    const std::string medium = NewMedium(profile);
    const testsupport::VeskRun burn = Vesk({"iso.bin", "-b", "1"});
    EXPECT_EQ(burn.status, 0) << burn.out << burn.err;
    EXPECT_NE(burn.out.find("100%\b\b\b\bclosing session" + kOk), std::string::npos) << burn.out;
    EXPECT_EQ(Log(medium), "");
    ExpectImageThenZeros(Dump(medium), image);
  }
}

TEST_F(VeskBurning, WrittenRewritableIsErasedBeforeTheBurnOnlyWhenAsked) {
  const std::string second = MakeIso("y.iso", "second image");
  for (const char *profile : {"cd-rw", "dvd-rw"}) {
    SCOPED_TRACE(profile);
    const std::string medium = NewMedium(profile);
    ASSERT_EQ(Vesk({"x.iso", "-b", "1"}).status, 0);

    const testsupport::VeskRun refused = Vesk({"y.iso", "-b", "1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("The disc is not blank!\n"), std::string::npos) << refused.out;

    const testsupport::VeskRun forced = Vesk({"y.iso", "-be", "1"});
    EXPECT_EQ(forced.status, 0) << forced.out;
    EXPECT_NE(forced.out.find("The disc is not blank, Force to erase.\nWaiting for CD-RW,DVD-RW or DVD+RW disc "),
              std::string::npos)
        << forced.out;
    EXPECT_NE(forced.out.find("Erasing now : OK\nBurning y.iso : "), std::string::npos) << forced.out;
    ExpectImageThenZeros(Dump(medium), second);
    EXPECT_EQ(Log(medium), "");

    const testsupport::VeskRun erase = Vesk({"y.iso", "-e", "1"});
    EXPECT_EQ(erase.status, 0) << erase.out;
    EXPECT_NE(erase.out.find("Erasing now : OK\n"), std::string::npos) << erase.out;
    EXPECT_NE(testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " info " + ShellQuote(medium))
                  .find("disc blank"),
              std::string::npos);
  }
}

// A CUE/BIN with a Mode 1 data track and an audio track, burnt session at
// once: the recorder holds the data file's sectors as they were, and the data
// track reads back as the image. The BIN burnt by its own name gives the
// same disc, its tracks those of the sheet beside it or, bare, those its
// sectors show (the audio's have no sync pattern).
TEST_F(VeskBurning, CueSheetWithDataAndAudioGoesOnCdAsItIs) {
  const uint32_t dataSectors = uint32_t(image.size() / 2048);
  std::string bin;
  for (uint32_t lba = 0; lba < dataSectors; ++lba) {
    uint8_t sector[2352] = {};
    ASSERT_TRUE(WriteSyncAndHeader(sector, lba, 1));
    std::copy_n(image.data() + size_t(lba) * 2048, 2048, sector + 16);
    EncodeMode1Sector(sector);
    bin.append(reinterpret_cast<const char *>(sector), sizeof sector);
  }
  const uint32_t audioSectors = 300;
  for (uint32_t i = 0; i < audioSectors * 2352; ++i)
    bin.push_back(char((i * 7 + i / 2352) & 0xFF));
  testsupport::WriteWholeFile(dir / "disc.bin", bin);
  char index[16];
  std::snprintf(index, sizeof index, "%02u:%02u:%02u", dataSectors / 4500, dataSectors / 75 % 60, dataSectors % 75);
  testsupport::WriteWholeFile(dir / "disc.cue",
                              "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    INDEX 01 " +
                                  std::string(index) + "\n");
  testsupport::WriteWholeFile(dir / "bare.bin", bin);
  // The same raw copy under a name the generic reader opens.
  testsupport::WriteWholeFile(dir / "copy.img", bin);
  testsupport::RequirePeer("cd-info");
  char audioRow[48];
  const uint32_t audioAt = dataSectors + 150;
  std::snprintf(audioRow, sizeof audioRow, "  2: %02u:%02u:%02u  %06u audio", audioAt / 4500, audioAt / 75 % 60,
                audioAt % 75, dataSectors);
  std::string sheet; // of the disc the first burn gave, as the recorder's dump writes it
  const struct {
    const char *image;
    const char *profile;
  } roads[] = {
      {"disc.cue", "cd-r"}, {"disc.cue", "cd-rw"}, {"disc.bin", "cd-r"}, {"bare.bin", "cd-r"}, {"copy.img", "cd-rw"}};
  for (const auto &road : roads) {
    SCOPED_TRACE(std::string(road.image) + " onto " + road.profile);
    const std::string medium = BurnOntoCdAndDumpWhole(road.image, road.profile);
    const std::string out = dir / "whole";
    EXPECT_TRUE(testsupport::ReadWholeFile(out + ".bin") == bin);
    EXPECT_TRUE(Dump(medium, "--track 1") == image);
    const std::string dumped = testsupport::ReadWholeFile(out + ".cue");
    if (sheet.empty())
      sheet = dumped;
    EXPECT_EQ(dumped, sheet);
    // cd-info reads the dump as a data track and an audio track behind it.
    const std::string listing =
        testsupport::RunPeer("cd-info --no-header --no-device-info --no-cddb --cue-file " + ShellQuote(out + ".cue"));
    EXPECT_NE(listing.find("  1: 00:02:00  000000 data"), std::string::npos) << listing;
    EXPECT_NE(listing.find(audioRow), std::string::npos) << listing;
  }
  NewMedium("dvd+r");
  const testsupport::VeskRun dvd = Vesk({"disc.cue", "-b", "1"});
  EXPECT_EQ(dvd.status, 1);
  EXPECT_NE(dvd.out.find("Can't burn CUE image file!\n"), std::string::npos) << dvd.out;
}

// A BIN whose sound lies before its volume goes onto a CD as its tracks:
// a CD whose music comes first and its data track after it (bare, beside
// its sheet, beside the sheet of one data track written by hand for any
// BIN, that sheet itself, and as an .img file), and a copy of a data +
// audio CD that starts 150 sectors before its first track, whose gap goes
// before the disc's sector 0 (bare, and its sheet). The disc holds the
// sound and the data sectors as the file does, and its data track reads
// back as the image; the same when every question is answered Yes.
TEST_F(VeskBurning, BinWithSoundBeforeItsVolumeGoesOnCdAsItsTracks) {
  const std::string data = testsupport::EncodeDataTrack(image, 0);
  const std::string music = testsupport::AudioTrack(300, 7);
  // The data sectors' headers carry their addresses on the disc.
  const std::string ecd = music + testsupport::EncodeDataTrack(image, 300);
  const std::string early = std::string(150 * 2352, '\0') + data + music;
  for (const char *name : {"ecd.bin", "ecd-sheet.bin", "ecd-hand.bin", "ecd.img"})
    testsupport::WriteWholeFile(dir / name, ecd);
  testsupport::WriteWholeFile(dir / "ecd-sheet.cue", "FILE \"ecd-sheet.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                                     "    INDEX 01 00:00:00\n  TRACK 02 MODE1/2352\n"
                                                     "    INDEX 01 00:04:00\n");
  testsupport::WriteWholeFile(dir / "ecd-hand.cue",
                              "FILE \"ecd-hand.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  testsupport::WriteCueImageBegunEarly(testsupport::MakeDisc({{1, false, 0, data}, {1, true, 0, music}}), dir.path(),
                                       "early");
  const struct {
    const char *image;
    const char *profile;
    const char *tracks; // of the dumped disc's sheet
    int dataTrack;
    bool answers; // -py before -b
  } roads[] = {{"ecd.bin", "cd-r", "TRACK 01 AUDIO TRACK 02 MODE1/2352", 2, false},
               {"ecd-sheet.bin", "cd-rw", "TRACK 01 AUDIO TRACK 02 MODE1/2352", 2, false},
               {"ecd-hand.bin", "cd-r", "TRACK 01 AUDIO TRACK 02 MODE1/2352", 2, false},
               {"ecd-hand.cue", "cd-r", "TRACK 01 AUDIO TRACK 02 MODE1/2352", 2, false},
               {"ecd-hand.cue", "cd-rw", "TRACK 01 AUDIO TRACK 02 MODE1/2352", 2, true},
               {"ecd.img", "cd-r", "TRACK 01 AUDIO TRACK 02 MODE1/2352", 2, false},
               {"early.bin", "cd-r", "TRACK 01 MODE1/2352 TRACK 02 AUDIO", 1, false},
               {"early.cue", "cd-r", "TRACK 01 MODE1/2352 TRACK 02 AUDIO", 1, true}};
  for (const auto &road : roads) {
    SCOPED_TRACE(std::string(road.image) + " onto " + road.profile + (road.answers ? " with -py" : ""));
    const std::string medium = BurnOntoCdAndDumpWhole(road.image, road.profile, road.answers);
    const std::string out = dir / "whole";
    EXPECT_TRUE(testsupport::ReadWholeFile(out + ".bin") == (road.dataTrack == 1 ? early.substr(150 * 2352) : ecd));
    EXPECT_TRUE(Dump(medium, "--track " + std::to_string(road.dataTrack)) == image);
    std::string tracks;
    const std::string sheet = testsupport::ReadWholeFile(out + ".cue");
    for (size_t at = sheet.find("TRACK"); at != std::string::npos; at = sheet.find("TRACK", at + 1))
      tracks += (tracks.empty() ? "" : " ") + sheet.substr(at, sheet.find_first_of("\r\n", at) - at);
    EXPECT_EQ(tracks, road.tracks) << sheet;
  }
}

// A sheet whose first track keeps sectors before its INDEX 01 goes onto the
// CD whole, and so does a BIN of data sectors beside such a sheet: a hidden
// first track's sound, and the long pregap of a data track whose headers
// give their place in the BIN (no copy begun at -150, whose first 150
// sectors alone would go before LBA 0). The disc's LBA n holds the BIN's
// sector n, as the drive reads it back, and cd-info finds track 1 at its
// INDEX 01 and track 2 where the sheet puts it. A sheet over a WAV file
// ("FILE ... WAVE") puts the file's samples there, never its header.
TEST_F(VeskBurning, SheetWithSectorsBeforeItsFirstIndexOneGoesOnCdWhole) {
  for (const char *peer : {"cd-info", "cd-read"})
    testsupport::RequirePeer(peer);
  const std::string sound = testsupport::WriteHiddenTrackSheet(dir.path(), "hidden");
  const std::string data = testsupport::WriteHiddenTrackSheet(dir.path(), "pregap", image);
  // The same sound in a WAV file, whose header is no sound.
  const std::string wave = testsupport::WriteHiddenTrackWaveSheet(dir.path(), "wave");
  const size_t before = size_t(testsupport::kHiddenSectors) * 2352;
  const std::string count = std::to_string(testsupport::kHiddenSectors);
  // What a read of the drive as a block device gives of a data sector: its
  // 2048 bytes of user data.
  std::string dataUser;
  for (size_t at = 0; at < before; at += 2352)
    dataUser += data.substr(at + 16, 2048);
  const struct {
    const char *image;
    const std::string &bin;
    std::string read;   // of the disc's sectors before INDEX 01 into hidden.raw
    std::string hidden; // what it reads of them
    const char *firstTrack;
  } roads[] = {
      {"hidden.cue", sound,
       "cd-read --mode audio --start 0 --number " + count + " --output-file hidden.raw -C /dev/sr7",
       sound.substr(0, before), "  1: 00:10:00  000600 audio"},
      {"wave.cue", wave, "cd-read --mode audio --start 0 --number " + count + " --output-file hidden.raw -C /dev/sr7",
       wave.substr(0, before), "  1: 00:10:00  000600 audio"},
      {"pregap.cue", data, "dd if=/dev/sr7 of=hidden.raw bs=2048 count=" + count, dataUser,
       "  1: 00:10:00  000600 data"},
      {"pregap.bin", data, "dd if=/dev/sr7 of=hidden.raw bs=2048 count=" + count, dataUser,
       "  1: 00:10:00  000600 data"},
  };
  for (const auto &road : roads) {
    SCOPED_TRACE(road.image);
    BurnOntoCdAndDumpWhole(road.image, "cd-r");
    // The tracks from track 1's INDEX 01 on.
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "whole.bin") == road.bin.substr(before));
    std::remove((dir / "hidden.raw").c_str());
    testsupport::RunWithFakeDrives(dir.path(), dir / "drives.txt", road.read);
    EXPECT_TRUE(testsupport::ReadWholeFile(dir / "hidden.raw") == road.hidden)
        << "the sectors before track 1's INDEX 01 are not on the disc from LBA 0";
    const std::string listing = testsupport::RunWithFakeDrives(
        dir.path(), dir / "drives.txt", "cd-info --no-header --no-device-info --no-cddb -C /dev/sr7");
    EXPECT_NE(listing.find(road.firstTrack), std::string::npos) << listing;
    EXPECT_NE(listing.find("  2: 00:16:00  001050 audio"), std::string::npos) << listing;
  }
}

// A sheet over a WAV file whose sound a CD does not take as it stands
// (22050 Hz) is refused before the first write, the file named.
TEST_F(VeskBurning, SheetOverAWavFileThatIsNotCdAudioIsRefusedBlank) {
  testsupport::WriteWholeFile(dir / "slow.wav", testsupport::PcmWav(testsupport::AudioTrack(20, 7), 22050));
  testsupport::WriteWholeFile(dir / "slow.cue", "FILE \"slow.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  const std::string medium = NewMedium("cd-r");
  const testsupport::VeskRun burn = Vesk({"slow.cue", "-b", "1"});
  EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
  EXPECT_NE(burn.out.find("slow.wav: a WAV file named by a sheet must hold 44100 Hz 16-bit stereo PCM\r\n"),
            std::string::npos)
      << burn.out;
  EXPECT_EQ(burn.out.find("OK"), std::string::npos) << burn.out;
  EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
  EXPECT_EQ(Log(medium), "");
}

// A Video CD's BIN by vcdimager goes onto a CD as its raw sectors, and the
// disc is closed: bare, as one data track; with the CUE sheet its maker
// wrote beside it, as that sheet's tracks. Its MPEG file is no longer cut to
// 2048 bytes a sector, and the peers read the same Video CD from the disc.
TEST_F(VeskBurning, VideoCdBinGoesOnCdAsItsRawSectors) {
  for (const char *peer : {"vcdimager", "vcd-info", "vcdxrip", "ffmpeg"})
    testsupport::RequirePeer(peer);
  platform::MakeDirectory(dir / "vcd");
  const testsupport::PeerVideoCd disc = testsupport::MakePeerVideoCd(dir / "vcd");
  ASSERT_FALSE(disc.mpegFile.empty());
  const struct {
    const char *name;
    const char *profile;
    bool sheet;
    unsigned tracks;
  } cases[] = {{"bare", "cd-r", false, 1}, {"beside", "cd-rw", true, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bin = std::string(c.name) + ".bin";
    testsupport::WriteWholeFile(dir / bin, testsupport::ReadWholeFile(disc.bin));
    if (c.sheet)
      testsupport::WriteCueNaming(disc, dir / (std::string(c.name) + ".cue"), dir / bin);
    const std::string medium = NewMedium(c.profile);
    const testsupport::VeskRun burn = Vesk({bin, "-b", "1"});
    EXPECT_EQ(burn.status, 0) << burn.out << burn.err;
    EXPECT_NE(burn.out.find("100%\b\b\b\bclosing session" + kOk), std::string::npos) << burn.out;
    EXPECT_EQ(Log(medium), "");
    testsupport::ExpectBurntVideoCd(medium, disc, dir.path(), c.tracks);
  }
}

// A DVD+RW needs no blanking (its drive refuses BLANK): with -be a written
// one is written over from the start, with -b it is still refused, and -e
// alone says "failed".
TEST_F(VeskBurning, WrittenDvdPlusRwIsWrittenOverWithErase) {
  const std::string second = MakeIso("y.iso", "second image");
  const std::string medium = NewMedium("dvd+rw");
  ASSERT_EQ(Vesk({"x.iso", "-b", "1"}).status, 0);

  const testsupport::VeskRun refused = Vesk({"y.iso", "-b", "1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("The disc is not blank!\n"), std::string::npos) << refused.out;
  ExpectImageThenZeros(Dump(medium), image);

  const std::pair<std::string, const std::string *> burns[] = {{"y.iso", &second}, {"x.iso", &image}};
  for (const auto &[name, expected] : burns) {
    SCOPED_TRACE(name);
    const testsupport::VeskRun forced = Vesk({name, "-be", "1"});
    EXPECT_EQ(forced.status, 0) << forced.out;
    EXPECT_EQ(forced.out.find("Erasing now"), std::string::npos) << forced.out;
    EXPECT_NE(forced.out.find("100%\b\b\b\bclosing session" + kOk), std::string::npos) << forced.out;
    EXPECT_EQ(Log(medium), "");
    ExpectImageThenZeros(Dump(medium), *expected);
  }

  const testsupport::VeskRun erase = Vesk({"y.iso", "-e", "1"});
  EXPECT_EQ(erase.status, 1) << erase.out;
  EXPECT_NE(erase.out.find("Erasing now : failed\n"), std::string::npos) << erase.out;
  ExpectImageThenZeros(Dump(medium), image);
}

// CCD, MDS and NRG images go onto a CD raw, session by session, as the
// window burns them: every track reads back raw as the image holds it, a
// CCD or MDS whose track 1 has a pregap of 0 too (the recorder writes the
// first track's pregap before LBA 0, where the image holds nothing). A
// DVD is refused with the reason before anything is written.
TEST_F(VeskBurning, TrackTableImagesGoOnCdRaw) {
  const uint32_t dataSectors = uint32_t(image.size() / 2048);
  std::vector<testsupport::DiscTrack> tracks = {
      {1, false, 0, testsupport::EncodeDataTrack(image, 0)},
      {1, true, 0, testsupport::AudioTrack(300, 1)},
  };
  const uint32_t leadOut = dataSectors + 300;
  const uint32_t second = testsupport::NextSessionStart(leadOut);
  tracks.push_back({2, false, second, testsupport::EncodeDataTrack(image, second)});
  const testsupport::DiscModel two = testsupport::MakeDisc(tracks);
  tracks.pop_back();
  const testsupport::DiscModel one = testsupport::MakeDisc(tracks);
  struct Case {
    const char *name;
    std::string (*write)(const testsupport::DiscModel &, const std::string &, const std::string &);
    const testsupport::DiscModel *disc;
    bool noFirstPregap = false;
  } cases[] = {
      {"disc.ccd", testsupport::WriteCcdImage, &one},        {"disc.mds", testsupport::WriteMdsImage, &one},
      {"disc.nrg", testsupport::WriteNrgImage, &two},        {"two.ccd", testsupport::WriteCcdImage, &two},
      {"nogap.ccd", testsupport::WriteCcdImage, &two, true}, {"nogap.mds", testsupport::WriteMdsImage, &one, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = std::string(c.name).substr(0, std::string(c.name).find('.'));
    const std::string path = c.write(*c.disc, dir.path(), stem);
    ASSERT_EQ(path, dir / c.name);
    if (c.noFirstPregap)
      testsupport::DropFirstTrackPregap(path);
    for (const char *profile : {"cd-r", "cd-rw"}) {
      SCOPED_TRACE(profile);
      const std::string medium = NewMedium(profile);
      const testsupport::VeskRun burn = Vesk({c.name, "-b", "1"});
      EXPECT_EQ(burn.status, 0) << burn.out << burn.err;
      EXPECT_NE(burn.out.find("Burning " + std::string(c.name) + " :   0%"), std::string::npos) << burn.out;
      EXPECT_NE(burn.out.find("100%\b\b\b\bclosing session" + kOk), std::string::npos) << burn.out;
      EXPECT_EQ(Log(medium), "");
      for (size_t i = 0; i < c.disc->tracks.size(); ++i)
        EXPECT_TRUE(Dump(medium, "--track " + std::to_string(i + 1) + " --raw") == c.disc->tracks[i].raw)
            << "track " << i + 1;
      // The last session closes the disc, as a CUE sheet's burn does.
      EXPECT_NE(Info(medium).find("disc complete"), std::string::npos) << Info(medium);
    }
    for (const char *profile : {"dvd+r", "dvd-rw"}) {
      SCOPED_TRACE(profile);
      const std::string medium = NewMedium(profile);
      const testsupport::VeskRun refused = Vesk({c.name, "-b", "1"});
      EXPECT_EQ(refused.status, 1) << refused.out;
      EXPECT_NE(refused.out.find("A CCD, MDS or NRG image can be burnt onto a CD only!\n"), std::string::npos)
          << refused.out;
      EXPECT_NE(testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " info " + ShellQuote(medium))
                    .find("disc blank"),
                std::string::npos);
    }
  }
}

// An Enhanced CD kept as one BIN goes onto the CD as its two sessions,
// however the BIN keeps them: the run between them stored and a remark
// saying where session 1's lead-out begins (as the disc read wrote it),
// the run stored and no remark (the data session's volume gives the disc's
// addresses), and the sessions back to back (tracks ripped one by one and
// joined), either layout with remarks that give the lead-out's length (as
// sheets made of one file per track keep them); each BIN of the first three
// burnt by its own name too, beside its sheet and bare (which, with no
// sheet to part its sound, gives session 1 as one track). Session 1's sound
// ends at its lead-out, the data session lies where the disc had it,
// nothing of the run between them is a track's sound. Before, the bare BIN
// of the sessions back to back went on as one session, its data track at
// 525.
TEST_F(VeskBurning, EnhancedCdInOneBinGoesOnCdAsItsTwoSessions) {
  const testsupport::DiscModel disc = EnhancedCdOfDiscAddresses();
  ASSERT_EQ(disc.tracks[2].start, 11925u);
  const testsupport::DiscModel oneSoundTrack =
      testsupport::MakeDisc({{1, true, 0, disc.tracks[0].raw + disc.tracks[1].raw}, disc.tracks[2]});
  testsupport::WriteCueImageWithLeadOuts(disc, dir.path(), "rd");
  testsupport::WriteCueImage(disc, dir.path(), "stored");
  std::filesystem::copy_file(dir / "stored.bin", dir / "bare.bin");
  testsupport::WriteCueImageBackToBack(disc, dir.path(), "joined");
  std::filesystem::copy_file(dir / "joined.bin", dir / "bare-joined.bin");
  testsupport::WriteCueImageWithLengthRemarks(disc, dir.path(), "stored-lengths");
  testsupport::WriteCueImageBackToBackWithLengthRemarks(disc, dir.path(), "joined-lengths");
  const struct {
    const char *name;
    const testsupport::DiscModel &tracks;
  } cases[] = {{"rd.cue", disc},
               {"rd.bin", disc},
               {"stored.cue", disc},
               {"bare.bin", oneSoundTrack},
               {"joined.cue", disc},
               {"joined.bin", disc},
               {"bare-joined.bin", oneSoundTrack},
               {"stored-lengths.cue", disc},
               {"joined-lengths.cue", disc}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string medium = NewMedium("cd-r");
    const testsupport::VeskRun burn = Vesk({c.name, "-b", "1"});
    EXPECT_EQ(burn.status, 0) << burn.out << burn.err;
    EXPECT_NE(burn.out.find("100%\b\b\b\bclosing session" + kOk), std::string::npos) << burn.out;
    EXPECT_EQ(Log(medium), "");
    for (size_t i = 0; i < c.tracks.tracks.size(); ++i)
      EXPECT_TRUE(Dump(medium, "--track " + std::to_string(i + 1) + " --raw") == c.tracks.tracks[i].raw)
          << "track " << i + 1;
    const std::string info = Info(medium);
    EXPECT_NE(info.find("disc complete"), std::string::npos) << info;
    EXPECT_NE(info.find("session 1: complete, lead-out at 525\n"), std::string::npos) << info;
    EXPECT_NE(info.find("session 2: complete"), std::string::npos) << info;
    EXPECT_NE(info.find("start 11925, length " + std::to_string(disc.tracks[2].Length()) + "\n"), std::string::npos)
        << info;
  }
}

// A disc of two or three data sessions read into one BIN (each session's
// volume at the disc address a recorder gives it, the runs between the
// sessions stored as zeros, the sheet with the remarks the disc read
// writes) goes onto the CD as its sessions, each where the disc had it,
// chosen by its sheet, by the BIN beside it and by the bare BIN; -x of the
// bare BIN gives the last session's files, those of session 1 that its
// volume imports too. Before, the bare BIN went on as one session, an
// audio track holding the run and the later sessions, and -x gave
// session 1's files alone.
TEST_F(VeskBurning, DataSessionsInOneBinGoOnCdAsTheirSessions) {
  testsupport::RequirePeer("genisoimage");
  auto volume = [this](const std::string &name, const std::string &options) {
    testsupport::RunPeer("mkdir -p " + ShellQuote(dir / name));
    testsupport::WriteWholeFile(dir / (name + "/" + name + ".txt"), "the files of " + name);
    testsupport::RunPeer("genisoimage -quiet -R -J " + options + " -o " + ShellQuote(dir / (name + ".iso")) + " " +
                         ShellQuote(dir / name));
    return testsupport::ReadWholeFile(dir / (name + ".iso"));
  };
  const std::string one = volume("one", "");
  const uint32_t second = testsupport::NextSessionStart(uint32_t(one.size() / 2048));
  const std::string two = volume("two", "-C 0," + std::to_string(second) + " -M " + ShellQuote(dir / "one.iso"));
  const uint32_t third = second + uint32_t(two.size() / 2048) + 6900;
  const std::string three = volume("three", "-C 0," + std::to_string(third));
  const testsupport::DiscModel discs[] = {
      testsupport::MakeDisc({{1, false, 0, testsupport::EncodeDataTrack(one, 0)},
                             {2, false, second, testsupport::EncodeDataTrack(two, second)}}),
      testsupport::MakeDisc({{1, false, 0, testsupport::EncodeDataTrack(one, 0)},
                             {2, false, second, testsupport::EncodeDataTrack(two, second)},
                             {3, false, third, testsupport::EncodeDataTrack(three, third)}})};
  for (const testsupport::DiscModel &disc : discs) {
    const std::string name = disc.Sessions() == 2 ? "two-sessions" : "three-sessions";
    testsupport::WriteCueImageWithLeadOuts(disc, dir.path(), name);
    std::filesystem::copy_file(dir / (name + ".bin"), dir / ("bare-" + name + ".bin"));
    for (const std::string &image : {name + ".cue", name + ".bin", "bare-" + name + ".bin"}) {
      SCOPED_TRACE(image);
      const std::string medium = NewMedium("cd-r");
      const testsupport::VeskRun burn = Vesk({image, "-b", "1"});
      EXPECT_EQ(burn.status, 0) << burn.out << burn.err;
      EXPECT_NE(burn.out.find("100%\b\b\b\bclosing session" + kOk), std::string::npos) << burn.out;
      EXPECT_EQ(Log(medium), "");
      const std::string info = Info(medium);
      for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const testsupport::DiscTrack &track = disc.tracks[i];
        EXPECT_TRUE(Dump(medium, "--track " + std::to_string(i + 1) + " --raw") == track.raw) << "track " << i + 1;
        EXPECT_NE(info.find("session " + std::to_string(track.session) + ": complete, lead-out at " +
                            std::to_string(disc.LeadOut(track.session)) + "\n"),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("start " + std::to_string(track.start) + ", length " + std::to_string(track.Length())),
                  std::string::npos)
            << info;
      }
    }
    const std::string out = dir / ("out-" + name);
    testsupport::RunPeer("mkdir -p " + ShellQuote(out));
    const testsupport::VeskRun run = Vesk({"bare-" + name + ".bin", "-x", out, "*"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string last = disc.Sessions() == 2 ? "two" : "three";
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/" + last + ".txt"), "the files of " + last);
    if (disc.Sessions() == 2) {
      EXPECT_EQ(testsupport::ReadWholeFile(out + "/one.txt"), "the files of one");
    }
  }
}

// A sheet whose remarks put a session where no recorder starts it (the
// sessions back to back in its BIN, a lead-out short of the run between
// the sessions, a first remark that is wrong and a second that is right)
// is refused before anything is written, with the reason: the CD stays
// blank, never left with session 1 written and closed. The BIN beside it
// is still read by its own sectors.
TEST_F(VeskBurning, SheetWhoseSessionsCannotLieWhereTheDiscPutsThemIsRefusedBlank) {
  const uint32_t second = testsupport::NextSessionStart(525);
  const std::string sound = testsupport::AudioTrack(225, 31) + testsupport::AudioTrack(300, 32);
  const std::string data = testsupport::EncodeDataTrack(image, second);
  const struct {
    const char *name;
    uint32_t stored;     // the stored sector of session 2's track
    const char *remarks; // after session 1's last track
    const char *why;
  } cases[] = {
      {"back-to-back", 525, "REM LEAD-OUT 00:07:00\n",
       "Session 2 of the image starts at LBA 525 (00:07:00), but after session 1 ends at LBA 525 (00:07:00) a "
       "recorder starts it at LBA 11925 (02:39:00): nothing was written"},
      {"short-gap", 5525, "REM LEAD-OUT 00:07:00\n",
       "Session 2 of the image starts at LBA 5525 (01:13:50), but after session 1 ends at LBA 525 (00:07:00) a "
       "recorder starts it at LBA 11925 (02:39:00)"},
      {"two-remarks", second, "REM LEAD-OUT 00:06:00\nREM LEAD-OUT 00:07:00\n",
       "Session 2 of the image starts at LBA 11925 (02:39:00), but after session 1 ends at LBA 450 (00:06:00) a "
       "recorder starts it at LBA 11850 (02:38:00)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    std::string bin = sound;
    bin.resize(size_t(c.stored) * 2352, '\0');
    testsupport::WriteWholeFile(dir / (name + ".bin"), bin + data);
    char sheet[512];
    std::snprintf(sheet, sizeof sheet,
                  "FILE \"%s.bin\" BINARY\nREM SESSION 01\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n%sREM SESSION 02\n  TRACK 03 MODE1/2352\n"
                  "    INDEX 01 %02u:%02u:%02u\n",
                  c.name, c.remarks, c.stored / 4500, c.stored / 75 % 60, c.stored % 75);
    testsupport::WriteWholeFile(dir / (name + ".cue"), sheet);
    const std::string medium = NewMedium("cd-r");
    const testsupport::VeskRun burn = Vesk({name + ".cue", "-b", "1"});
    EXPECT_NE(burn.status, 0) << burn.out;
    EXPECT_NE(burn.out.find(c.why), std::string::npos) << burn.out;
    EXPECT_EQ(burn.out.find("closing session"), std::string::npos) << burn.out;
    EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
    // Such a sheet says less than the BIN beside it: the BIN is read by its
    // sectors, whose volume tells where the disc had it, as it always was.
    const std::string out = dir / ("out-" + name);
    std::filesystem::create_directory(out);
    const testsupport::VeskRun extract = Vesk({name + ".bin", "-x", out});
    EXPECT_EQ(extract.status, 0) << extract.out << extract.err;
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/a.txt"), "alpha");
  }
}

// A one-file sheet of two sessions that says nothing of where session 1
// ends, and whose data session cannot tell it either (its volume counts
// from its own start, not the disc's, or session 2 starts with sound), is
// refused before anything is written, with the reason, and the disc stays
// blank: burnt as one session, the run between the sessions (or nothing of
// it) would go on as sound. So is one whose remark ends session 1 too near
// session 2 for the run a recorder leaves: the drive would refuse session 2
// only once session 1 was written and closed. So is a sheet one of whose
// tracks holds no sector, of one session or two (session 2 starting where
// session 1's last track does, or before it), which a drive would take and
// write nothing of.
TEST_F(VeskBurning, SheetWhoseSessionsCannotBePlacedIsRefusedWithTheReason) {
  const uint32_t second = testsupport::NextSessionStart(525);
  auto enhanced = [](testsupport::DiscTrack last) {
    return testsupport::MakeDisc(
        {{1, true, 0, testsupport::AudioTrack(225, 31)}, {1, true, 0, testsupport::AudioTrack(300, 32)}, last});
  };
  const testsupport::DiscModel ownAddresses = enhanced({2, false, second, testsupport::EncodeDataTrack(image, 0)});
  const testsupport::DiscModel soundSecond = enhanced({2, true, second, testsupport::AudioTrack(90, 33)});
  const testsupport::DiscModel tooNear = enhanced({2, false, 1525, testsupport::EncodeDataTrack(image, 1525)});
  const std::string ownVolume = ": its volume gives no disc addresses that tell whether the run between the "
                                "sessions is stored: nothing was written";
  const testsupport::RefusedSheet unplaced[] = {
      {testsupport::WriteCueImage(ownAddresses, dir.path(), "own-stored"),
       "Session 2 of the CUE sheet starts at 02:39:00 of its data file, and no remark says where session 1 ends" +
           ownVolume},
      {testsupport::WriteCueImageBackToBack(ownAddresses, dir.path(), "own-joined"),
       "Session 2 of the CUE sheet starts at 00:07:00 of its data file, and no remark says where session 1 ends" +
           ownVolume},
      {testsupport::WriteCueImageBackToBack(soundSecond, dir.path(), "sound-second"),
       "Session 2 of the CUE sheet starts with an audio track, and no remark says where session 1 ends: where its "
       "tracks lie on the disc cannot be told: nothing was written"},
      {testsupport::WriteCueImageWithLeadOuts(tooNear, dir.path(), "too-near"),
       "Session 2 of the image starts at LBA 1525 (00:20:25), but after session 1 ends at LBA 525 (00:07:00) a "
       "recorder starts it at LBA 11925 (02:39:00): nothing was written"},
  };
  const testsupport::DiscModel mixed = testsupport::MakeDisc(
      {{1, false, 0, testsupport::EncodeDataTrack(image, 0)}, {1, true, 0, testsupport::AudioTrack(300, 34)}});
  const std::vector<testsupport::RefusedSheet> empty =
      testsupport::WriteSheetsWithTracksWithoutSectors(dir.path(), EnhancedCdOfDiscAddresses(), mixed);
  // Sized once: g++ 12 at -O3 misjudges the bounds of a short vector appended to.
  std::vector<testsupport::RefusedSheet> sheets(std::size(unplaced) + empty.size());
  std::copy(empty.begin(), empty.end(), std::copy(std::begin(unplaced), std::end(unplaced), sheets.begin()));
  for (const testsupport::RefusedSheet &c : sheets) {
    SCOPED_TRACE(c.path);
    const std::string medium = NewMedium("cd-r");
    const testsupport::VeskRun burn = Vesk({c.path, "-b", "1"});
    EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
    EXPECT_NE(burn.out.find(" : error - 'ISO action is Failed'\r\n  " + c.why + "\r\n"), std::string::npos) << burn.out;
    EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
    EXPECT_EQ(Log(medium), "");
  }
}

// All-audio CCD, MDS and NRG images go onto a CD as the same disc their
// CUE sheet gives: every sample of every track, the sound in pregaps (a live
// disc's) included, and the disc closed as the CUE sheet's burn closes it
// (a CD player plays no open disc). A CCD without INDEX 0 lines gives its
// tracks no pregaps of their own, so nothing of the track before is lost.
TEST_F(VeskBurning, AudioTrackTableImagesGoOnCdAsTheirCueSheet) {
  const testsupport::DiscModel plain = testsupport::MakeDisc(ThreeAudioTracks(false));
  std::string sound;
  const testsupport::DiscModel live = testsupport::MakeDisc(ThreeAudioTracks(true, &sound));
  struct Case {
    const char *stem;
    std::string (*write)(const testsupport::DiscModel &, const std::string &, const std::string &);
    const testsupport::DiscModel *disc;
  } cases[] = {
      {"live-cue", testsupport::WriteCueImage, &live},
      {"plain-ccd", testsupport::WriteCcdImageWithoutIndexZero, &plain},
      {"live-ccd", testsupport::WriteCcdImage, &live},
      {"live-mds", testsupport::WriteMdsImage, &live},
      {"live-nrg", testsupport::WriteNrgImage, &live},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stem);
    const std::string path = c.write(*c.disc, dir.path(), c.stem);
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string medium = NewMedium("cd-r");
    const testsupport::VeskRun burn = Vesk({name, "-b", "1"});
    EXPECT_EQ(burn.status, 0) << burn.out << burn.err;
    EXPECT_NE(burn.out.find("100%\b\b\b\bclosing session" + kOk), std::string::npos) << burn.out;
    EXPECT_EQ(Log(medium), "");
    EXPECT_TRUE(Dump(medium, "--session 1 --raw") == sound);
    EXPECT_NE(Info(medium).find("disc complete"), std::string::npos) << Info(medium);
  }
}

// NRG and MDS tables whose pregaps lie (an index 0 behind its track's
// start, past the end of the file or near 2^63; an MDS pregap longer than
// the gap its tracks leave) are refused when the image is opened: the burn
// ends with 1 and the disc stays blank, rather than taking silence where
// the file holds sound. An MDS pregap shorter than that gap burns every
// sector of the track before it, and the pregap's sound from the file.
TEST_F(VeskBurning, TrackTablesWhosePregapsLieAreRefused) {
  std::string sound;
  const testsupport::DiscModel live = testsupport::MakeDisc(ThreeAudioTracks(true, &sound));
  auto bytes = [](std::string &file, size_t at) { return reinterpret_cast<uint8_t *>(&file[at]); };
  // Track 2's DAOX entry; its index 0 is at 18, its start (index 1) at 26.
  auto daoxTrack2 = [](const std::string &nrg) {
    const uint64_t chunks = get_be64(reinterpret_cast<const uint8_t *>(&nrg[nrg.size() - 8]));
    return nrg.find("DAOX", chunks) + 8 + 22 + 42;
  };
  // Track 2's extra block, whose first word is its pregap: entries behind
  // the session block at 88, track 2 the fifth (after A0, A1, A2, track 1).
  auto mdsPregap2 = [](const std::string &mds) {
    return size_t(get_le32(reinterpret_cast<const uint8_t *>(&mds[88 + 24 + 4 * 80 + 12])));
  };
  using Edit = std::function<void(std::string &)>;
  struct Case {
    const char *name;
    bool nrg;
    Edit edit;
  };
  const Case lies[] = {
      {"NRG index 0 behind the start", true,
       [&](std::string &n) {
         const size_t e = daoxTrack2(n);
         put_be64(bytes(n, e + 18), get_be64(bytes(n, e + 26)) + kRawSectorBytes);
       }},
      {"NRG index 0 past the end of the file", true,
       [&](std::string &n) { put_be64(bytes(n, daoxTrack2(n) + 18), n.size() + 10 * kRawSectorBytes); }},
      {"NRG index 0 near 2^63", true,
       [&](std::string &n) { put_be64(bytes(n, daoxTrack2(n) + 18), (uint64_t(1) << 63) - 1); }},
      {"MDS pregap longer than the gap", false, [&](std::string &m) { put_le32(bytes(m, mdsPregap2(m)), 151); }},
      {"MDS pregap near 2^32", false, [&](std::string &m) { put_le32(bytes(m, mdsPregap2(m)), 0xFFFFFFFFu); }},
  };
  for (const Case &c : lies) {
    SCOPED_TRACE(c.name);
    const std::string path = c.nrg ? testsupport::WriteNrgImage(live, dir.path(), "lies")
                                   : testsupport::WriteMdsImage(live, dir.path(), "lies");
    std::string table = testsupport::ReadWholeFile(path);
    c.edit(table);
    testsupport::WriteWholeFile(path, table);
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string medium = NewMedium("cd-r");
    const testsupport::VeskRun burn = Vesk({name, "-b", "1"});
    EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
    EXPECT_NE(burn.out.find("Burning " + name + " : "), std::string::npos) << burn.out;
    EXPECT_NE(burn.out.find("error - '"), std::string::npos) << burn.out;
    EXPECT_EQ(burn.out.find("OK"), std::string::npos) << burn.out;
    EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
  }

  // Track 1 holds 250 sectors, a gap of one sector follows, then track 2's
  // pregap of 149: every sector the table gives a track goes onto the disc
  // as the file holds it.
  const std::string path = testsupport::WriteMdsImage(live, dir.path(), "short");
  std::string mds = testsupport::ReadWholeFile(path);
  put_le32(bytes(mds, mdsPregap2(mds)), 149);
  testsupport::WriteWholeFile(path, mds);
  const std::string medium = NewMedium("cd-r");
  const testsupport::VeskRun burn = Vesk({"short.mds", "-b", "1"});
  ASSERT_EQ(burn.status, 0) << burn.out << burn.err;
  EXPECT_EQ(Log(medium), "");
  const std::string back = Dump(medium, "--session 1 --raw");
  ASSERT_EQ(back.size(), sound.size());
  const size_t gap = size_t(250) * kRawSectorBytes;
  EXPECT_TRUE(back.compare(0, gap, sound, 0, gap) == 0) << "track 1";
  EXPECT_TRUE(back.compare(gap + kRawSectorBytes, std::string::npos, sound, gap + kRawSectorBytes) == 0)
      << "track 2's pregap and the tracks behind it";
}

// A track-table image whose data file was cut short is refused before the
// burn starts, by name: the disc stays blank rather than taking zeros (or
// nothing) where the image's last sectors should be.
TEST_F(VeskBurning, CutTrackTableImagesAreRefusedBeforeTheBurn) {
  const uint32_t dataSectors = uint32_t(image.size() / 2048);
  const testsupport::DiscModel disc = testsupport::MakeDisc({{1, false, 0, testsupport::EncodeDataTrack(image, 0)}});
  for (auto write : {testsupport::WriteCcdImage, testsupport::WriteMdsImage, testsupport::WriteNrgImage}) {
    const std::string path = write(disc, dir.path(), "cut");
    SCOPED_TRACE(path);
    testsupport::CutImageData(path, dataSectors - 10);
    const std::string medium = NewMedium("cd-r");
    const testsupport::VeskRun burn = Vesk({path, "-b", "1"});
    EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
    EXPECT_NE(burn.out.find("error - 'The image is cut short: its data file ends before the last sector its track "
                            "table lists.'\r\n"),
              std::string::npos)
        << burn.out;
    EXPECT_EQ(burn.out.find("OK"), std::string::npos) << burn.out;
    EXPECT_NE(testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " info " + ShellQuote(medium))
                  .find("disc blank"),
              std::string::npos);
  }
}

// A BIN of Mode 2 Form 1 sectors around an ISO image's 2048-byte sectors,
// as the program's own ISO to BIN writes it.
std::string Form1Bin(const std::string &iso) {
  std::string raw(iso.size() / 2048 * kRawSectorBytes, '\0');
  for (size_t i = 0; i < iso.size() / 2048; ++i) {
    uint8_t *sector = reinterpret_cast<uint8_t *>(&raw[i * kRawSectorBytes]);
    WriteSyncAndHeader(sector, int64_t(i), 2);
    sector[18] = sector[22] = 8; // submode: data
    std::memcpy(sector + 24, iso.data() + i * 2048, 2048);
    EncodeMode2Form1Sector(sector);
  }
  return raw;
}

const char kCdSectorsOnDvd[] = "error - 'The image holds Mode 2 Form 2 sectors (the MPEG files of a Video CD) or audio "
                               "tracks, which a DVD cannot hold: burn it onto a CD.'\r\n";
const char kCutShort[] =
    "error - 'The image is cut short: its data file ends before the last sector its track table lists.'\r\n";

// A BIN holding sectors only a CD holds is refused on DVD media by name
// before anything is written, and the disc stays blank: a Video CD's BIN by
// vcdimager (its Form 2 sectors would lose 276 bytes each), bare and with
// the sheet vcdimager wrote, a data + audio BIN with its sheet, and BINs
// whose sound lies before their volume (bare or beside a sheet that says
// one data track). A BIN of
// Mode 1 or Form 1 data sectors, bare or with its sheet, still goes onto a
// DVD as its user data, whole.
TEST_F(VeskBurning, BinOfCdSectorsIsRefusedOnDvdAndOneOfDataSectorsIsBurnt) {
  for (const char *peer : {"vcdimager", "ffmpeg"})
    testsupport::RequirePeer(peer);
  platform::MakeDirectory(dir / "vcd");
  const testsupport::PeerVideoCd vcd = testsupport::MakePeerVideoCd(dir / "vcd");
  testsupport::WriteWholeFile(dir / "vcd-bare.bin", testsupport::ReadWholeFile(vcd.bin));
  testsupport::WriteWholeFile(dir / "vcd-sheet.bin", testsupport::ReadWholeFile(vcd.bin));
  testsupport::WriteCueNaming(vcd, dir / "vcd-sheet.cue", dir / "vcd-sheet.bin");
  const std::string data = testsupport::EncodeDataTrack(image, 0);
  testsupport::WriteCueImage(
      testsupport::MakeDisc({{1, false, 0, data}, {1, true, 0, testsupport::AudioTrack(300, 5)}}), dir.path(),
      "audio-sheet");
  // The same BIN without its sheet: its audio is told by its sectors.
  testsupport::WriteWholeFile(dir / "audio-bare.bin", testsupport::ReadWholeFile(dir / "audio-sheet.bin"));
  testsupport::WriteCueImage(testsupport::MakeDisc({{1, false, 0, data}}), dir.path(), "mode1-sheet");
  testsupport::WriteWholeFile(dir / "mode1-bare.bin", data);
  testsupport::WriteWholeFile(dir / "form1-bare.bin", Form1Bin(image));
  // A CD whose music comes first, bare and beside the sheet of one data
  // track written by hand for any BIN, and a data + audio CD's copy that
  // starts 150 sectors before its first track.
  const std::string music = testsupport::AudioTrack(300, 7);
  testsupport::WriteWholeFile(dir / "ecd.bin", music + data);
  testsupport::WriteWholeFile(dir / "ecd-hand.bin", music + data);
  testsupport::WriteWholeFile(dir / "ecd-hand.cue",
                              "FILE \"ecd-hand.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  testsupport::WriteWholeFile(dir / "early.bin", std::string(150 * 2352, '\0') + data + music);
  const struct {
    const char *bin;
    const char *profile;
    bool refused;
  } cases[] = {
      {"vcd-bare.bin", "dvd-r", true},     {"vcd-sheet.bin", "dvd+rw", true},  {"audio-sheet.bin", "dvd+r", true},
      {"audio-bare.bin", "dvd-r", true},   {"vcd-bare.bin", "dvd-rw", true},   {"mode1-bare.bin", "dvd-rw", false},
      {"mode1-sheet.bin", "dvd-r", false}, {"form1-bare.bin", "dvd+r", false}, {"ecd.bin", "dvd-r", true},
      {"ecd-hand.bin", "dvd+r", true},     {"early.bin", "dvd-r", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.bin) + " " + c.profile);
    const std::string medium = NewMedium(c.profile);
    const testsupport::VeskRun burn = Vesk({c.bin, "-b", "1"});
    if (c.refused) {
      EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
      EXPECT_NE(burn.out.find(kCdSectorsOnDvd), std::string::npos) << burn.out;
      EXPECT_EQ(burn.out.find("OK"), std::string::npos) << burn.out;
      EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
    } else {
      EXPECT_EQ(burn.status, 0) << burn.out << burn.err;
      EXPECT_NE(burn.out.find("closing session" + kOk), std::string::npos) << burn.out;
      ExpectImageThenZeros(Dump(medium), image);
    }
    EXPECT_EQ(Log(medium), "");
  }
}

// A written DVD+RW burnt over with -be takes a data image of raw sectors
// (a raw copy the generic reader opens, a BIN bare and with its sheet) as
// its user data, as a blank one does; one holding an audio track is
// refused with the reason before anything is written, and the disc keeps
// what it held.
TEST_F(VeskBurning, WrittenDvdPlusRwTakesRawDataImagesAsABlankOneDoes) {
  const std::string old = MakeIso("old.iso", "what the disc held");
  const std::string data = testsupport::EncodeDataTrack(image, 0);
  testsupport::WriteCueImage(testsupport::MakeDisc({{1, false, 0, data}}), dir.path(), "sheet");
  testsupport::WriteCueImage(
      testsupport::MakeDisc({{1, false, 0, data}, {1, true, 0, testsupport::AudioTrack(300, 5)}}), dir.path(), "mixed");
  testsupport::WriteWholeFile(dir / "copy.img", data);
  testsupport::WriteWholeFile(dir / "bare.bin", data);
  testsupport::WriteWholeFile(dir / "mixed-copy.img", testsupport::ReadWholeFile(dir / "mixed.bin"));
  testsupport::WriteWholeFile(dir / "mixed-bare.bin", testsupport::ReadWholeFile(dir / "mixed.bin"));
  const struct {
    const char *name;
    bool refused;
  } cases[] = {{"copy.img", false},      {"bare.bin", false},      {"sheet.bin", false},
               {"mixed-copy.img", true}, {"mixed-bare.bin", true}, {"mixed.bin", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string medium = NewMedium("dvd+rw");
    ASSERT_EQ(Vesk({"old.iso", "-b", "1"}).status, 0);
    const testsupport::VeskRun plain = Vesk({c.name, "-b", "1"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.out.find("The disc is not blank!\n"), std::string::npos) << plain.out;
    const testsupport::VeskRun forced = Vesk({c.name, "-be", "1"});
    EXPECT_EQ(Log(medium), "");
    if (c.refused) {
      EXPECT_EQ(forced.status, 1) << forced.out << forced.err;
      EXPECT_NE(forced.out.find(kCdSectorsOnDvd), std::string::npos) << forced.out;
      ExpectImageThenZeros(Dump(medium), old);
    } else {
      EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
      EXPECT_NE(forced.out.find("closing session" + kOk), std::string::npos) << forced.out;
      ExpectImageThenZeros(Dump(medium), image);
    }
  }
}

// The DVD refusal of a data + audio BIN without its sheet judges the BIN
// by its sectors: one read of them failing (a flaky disk), in turn, is
// tried again and the BIN is still refused; reads failing for good are a
// read error naming the BIN, never a burn of its sound cut to data.
TEST_F(VeskBurning, AMixedBinWhoseReadFailsOnceIsStillRefusedOnDvd) {
  testsupport::RequirePeer("strace");
  const std::string data = testsupport::EncodeDataTrack(image, 0);
  const std::string bin = dir / "mixed.bin";
  testsupport::WriteWholeFile(bin, data + testsupport::AudioTrack(300, 5));
  size_t reads = 0;
  {
    const std::string medium = NewMedium("dvd-r");
    const testsupport::VeskRun burn =
        testsupport::RunVeskWithFailingRead({"mixed.bin", "-b", "1"}, dir.path(), bin, 0, &reads);
    ASSERT_NE(burn.out.find(kCdSectorsOnDvd), std::string::npos) << burn.out;
  }
  ASSERT_GT(reads, 0u);
  for (unsigned n : testsupport::ReadsToFail(reads)) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    const std::string medium = NewMedium("dvd-r");
    const testsupport::VeskRun burn = testsupport::RunVeskWithFailingRead({"mixed.bin", "-b", "1"}, dir.path(), bin, n);
    EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
    EXPECT_NE(burn.out.find(kCdSectorsOnDvd), std::string::npos) << burn.out;
    EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
  }
  // Every read from the first behind the volume on fails: the BIN is named.
  const std::string medium = NewMedium("dvd-r");
  const testsupport::VeskRun burn =
      testsupport::RunVeskWithFailingRead({"mixed.bin", "-b", "1"}, dir.path(), bin, unsigned(reads), nullptr, true);
  EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
  EXPECT_NE(burn.out.find("'mixed.bin' could not be read whole"), std::string::npos) << burn.out;
  EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
}

// A BIN of 2^31 raw sectors, a real volume followed by a sparse hole, is
// judged for audio without reading the hole, and refused as too large for
// the CD at once, rather than holding the console for most of an hour.
TEST_F(VeskBurning, ASparseBinOfTwoBillionSectorsIsRefusedAtOnce) {
  const std::string bin = dir / "huge.bin";
  testsupport::WriteWholeFile(bin, testsupport::EncodeDataTrack(image, 0));
  ASSERT_EQ(truncate(bin.c_str(), off_t((uint64_t(1) << 31) * kRawSectorBytes)), 0);
  const std::string medium = NewMedium("cd-r");
  const testsupport::VeskRun burn = Vesk({"huge.bin", "-b", "1"});
  EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
  EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
  std::remove(bin.c_str());
}

// A BIN of raw Mode 1 sectors cut short (a half-loaded download: a length
// that is no whole number of sectors, or shorter than the volume its data
// track declares), bare, beside its sheet or through its sheet, and an ISO
// image whose volume runs past its end, are refused by name before the burn
// on CD and DVD media alike: the disc stays blank.
TEST_F(VeskBurning, CutBinsAndIsosAreRefusedBeforeTheBurn) {
  const std::string data = testsupport::EncodeDataTrack(image, 0);
  const size_t half = data.size() / kRawSectorBytes / 2 * kRawSectorBytes;
  const struct {
    const char *name;
    const char *burnt;  // the file given to -b
    const char *cutOne; // the file cut
    size_t length;      // its length left
    const char *profile;
  } cases[] = {
      {"part-sector bare", "a.bin", "a.bin", data.size() - 1000, "cd-r"},
      {"part-sector bare", "a.bin", "a.bin", data.size() - 1000, "dvd-r"},
      {"half bare", "b.bin", "b.bin", half, "cd-rw"},
      {"half bare", "b.bin", "b.bin", half, "dvd+rw"},
      {"part-sector beside its sheet", "c.bin", "c.bin", data.size() - 1, "cd-r"},
      {"half beside its sheet", "c.bin", "c.bin", half, "dvd-rw"},
      {"part-sector through its sheet", "c.cue", "c.bin", data.size() - 2000, "cd-rw"},
      {"half through its sheet", "c.cue", "c.bin", half, "cd-r"},
      {"iso", "x.iso", "x.iso", image.size() / 2, "cd-r"},
      {"iso", "x.iso", "x.iso", image.size() / 2, "dvd+r"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.profile);
    testsupport::WriteWholeFile(dir / "a.bin", data);
    testsupport::WriteWholeFile(dir / "b.bin", data);
    testsupport::WriteCueImage(testsupport::MakeDisc({{1, false, 0, data}}), dir.path(), "c");
    testsupport::WriteWholeFile(dir / "x.iso", image);
    ASSERT_EQ(truncate((dir / c.cutOne).c_str(), off_t(c.length)), 0);
    ExpectRefusedBlank(c.burnt, c.profile, kCutShort);
  }
}

// An Enhanced CD kept as one BIN whose last sectors are missing (a
// half-loaded download) is refused by name before anything is written,
// however the BIN keeps its sessions and whether it is burnt by its sheet
// (with the remark or without), by the BIN beside its sheet or by the bare
// BIN, on a CD-R and on a DVD-R alike: the disc stays blank. So is the BIN
// of a disc of two data sessions. The data session's volume says how far
// the file must reach. Before, every layout but the sessions back to back
// went on "OK", the data track cut.
TEST_F(VeskBurning, EnhancedCdBinCutShortIsRefusedInEveryLayout) {
  const uint32_t second = testsupport::NextSessionStart(525);
  testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -C 0," + std::to_string(second) + " -o " +
                       ShellQuote(dir / "big.iso") + " " + ShellQuote(dir / "a.txt") + " " +
                       ShellQuote(dir / "data.bin") + " 2>/dev/null");
  const std::string volume = testsupport::ReadWholeFile(dir / "big.iso");
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({{1, true, 0, testsupport::AudioTrack(225, 31)},
                             {1, true, 0, testsupport::AudioTrack(300, 32)},
                             {2, false, second, testsupport::EncodeDataTrack(volume, second)}});
  const std::string one = MakeIso("one.iso", "session one");
  const uint32_t after = testsupport::NextSessionStart(uint32_t(one.size() / 2048));
  testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -C 0," + std::to_string(after) + " -o " +
                       ShellQuote(dir / "later.iso") + " " + ShellQuote(dir / "a.txt") + " " +
                       ShellQuote(dir / "data.bin") + " 2>/dev/null");
  const testsupport::DiscModel data = testsupport::MakeDisc(
      {{1, false, 0, testsupport::EncodeDataTrack(one, 0)},
       {2, false, after, testsupport::EncodeDataTrack(testsupport::ReadWholeFile(dir / "later.iso"), after)}});
  const struct {
    const char *burnt, *cut; // the file given to -b, and the BIN cut
    const char *profile;
  } cases[] = {{"rd.cue", "rd.bin", "cd-r"},         {"rd.bin", "rd.bin", "cd-r"},
               {"stored.cue", "stored.bin", "cd-r"}, {"bare.bin", "bare.bin", "cd-r"},
               {"bare.bin", "bare.bin", "dvd-r"},    {"joined.cue", "joined.bin", "cd-r"},
               {"joined.bin", "joined.bin", "cd-r"}, {"bare-joined.bin", "bare-joined.bin", "cd-r"},
               {"data.cue", "data.bin", "cd-r"},     {"bare-data.bin", "bare-data.bin", "cd-r"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.burnt) + " " + c.profile);
    testsupport::WriteCueImageWithLeadOuts(disc, dir.path(), "rd");
    testsupport::WriteCueImage(disc, dir.path(), "stored");
    std::filesystem::copy_file(dir / "stored.bin", dir / "bare.bin", std::filesystem::copy_options::overwrite_existing);
    testsupport::WriteCueImageBackToBack(disc, dir.path(), "joined");
    std::filesystem::copy_file(dir / "joined.bin", dir / "bare-joined.bin",
                               std::filesystem::copy_options::overwrite_existing);
    testsupport::WriteCueImageWithLeadOuts(data, dir.path(), "data");
    std::filesystem::copy_file(dir / "data.bin", dir / "bare-data.bin",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(truncate((dir / c.cut).c_str(), off_t(std::filesystem::file_size(dir / c.cut) - 100 * kRawSectorBytes)),
              0);
    ExpectRefusedBlank(c.burnt, c.profile, kCutShort);
  }
}

// A Mode 2 NRG keeps each sector but its sync and header. Its burn puts
// the codes the image holds on the disc as they are: the disc reads back
// raw as the track it was made from, the EDC of Form 2 sectors (a real one,
// or zero where the source had none) included.
TEST_F(VeskBurning, Mode2NrgGoesOnCdWithTheCodesItHolds) {
  std::string raw;
  auto sector = [&raw](uint32_t lba, uint8_t submode, const char *user, size_t userBytes) {
    raw.append(kRawSectorBytes, '\0');
    auto *s = reinterpret_cast<uint8_t *>(raw.data() + raw.size() - kRawSectorBytes);
    WriteSyncAndHeader(s, lba, 2);
    s[16] = s[20] = 1;
    s[17] = s[21] = 1;
    s[18] = s[22] = submode;
    std::memcpy(s + 24, user, userBytes);
    return s;
  };
  // The volume in Form 1 sectors, then Form 2 sectors as a Video CD's
  // MPEG track holds them; every fifth of these without an EDC.
  for (size_t at = 0; at < image.size(); at += 2048)
    EncodeMode2Form1Sector(sector(uint32_t(at / 2048), 0x08, image.data() + at, 2048));
  const uint32_t form1 = uint32_t(image.size() / 2048), form2 = 200;
  std::string payload(kForm2SectorBytes, '\0');
  for (uint32_t k = 0; k < form2; ++k) {
    for (size_t i = 0; i < payload.size(); ++i)
      payload[i] = char((i * 31 + k * 7) >> 2);
    uint8_t *s = sector(form1 + k, 0x62, payload.data(), payload.size());
    if (k % 5 != 0)
      EncodeMode2Form2Sector(s);
  }
  const testsupport::DiscModel disc = testsupport::MakeDisc({{1, false, 0, raw}});
  testsupport::WriteNrgImage(disc, dir.path(), "vcd");
  const std::string medium = NewMedium("cd-r");
  const testsupport::VeskRun burn = Vesk({"vcd.nrg", "-b", "1"});
  ASSERT_EQ(burn.status, 0) << burn.out << burn.err;
  const std::string back = Dump(medium, "--track 1 --raw");
  ASSERT_EQ(back.size(), raw.size());
  for (uint32_t k = 0; k < form2; ++k) {
    const size_t edc = size_t(form1 + k) * kRawSectorBytes + 2348;
    ASSERT_EQ(back.substr(edc, 4), raw.substr(edc, 4)) << "Form 2 sector " << k;
  }
  EXPECT_NE(raw.substr(size_t(form1 + 1) * kRawSectorBytes + 2348, 4), std::string(4, '\0'));
  EXPECT_TRUE(back == raw);
}

// A medium folder whose sector file is a link is refused by the recorder:
// the burn fails with the recorder's reason, nothing is written through the
// link, and the medium's state is as it was before the burn.
TEST_F(VeskBurning, UnwritableMediumKeepsItsStateAndSaysWhy) {
  for (const char *profile : {"cd-r", "dvd+rw", "dvd-rw"}) {
    SCOPED_TRACE(profile);
    const std::string medium = NewMedium(profile);
    const std::string elsewhere = dir / (std::string("elsewhere-") + profile);
    testsupport::WriteWholeFile(elsewhere, "");
    std::remove((medium + "/sectors.bin").c_str());
    ASSERT_EQ(::symlink(elsewhere.c_str(), (medium + "/sectors.bin").c_str()), 0);
    const std::string before = testsupport::ReadWholeFile(medium + "/medium.state");
    ASSERT_FALSE(before.empty());
    const testsupport::VeskRun burn = Vesk({"x.iso", "-b", "1"});
    EXPECT_EQ(burn.status, 1) << burn.out << burn.err;
    EXPECT_EQ(burn.out.find("OK"), std::string::npos) << burn.out;
    EXPECT_NE(burn.err.find("sectors.bin is a symbolic link: it cannot be written"), std::string::npos) << burn.err;
    EXPECT_EQ(testsupport::ReadWholeFile(medium + "/medium.state"), before);
    EXPECT_EQ(testsupport::ReadWholeFile(elsewhere), "");
  }
}

TEST_F(VeskBurning, WrittenWriteOnceDiscIsRefused) {
  NewMedium("cd-r");
  ASSERT_EQ(Vesk({"x.iso", "-b", "1"}).status, 0);
  const testsupport::VeskRun again = Vesk({"x.iso", "-be", "1"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("The disc is not bland!\n"), std::string::npos) << again.out;
}

// Refusals of the drive and images that cannot be burnt: an error in red
// text, exit status 1, never "OK".
TEST_F(VeskBurning, FailuresEndWithAnErrorAndStatusOne) {
  testsupport::WriteWholeFile(dir / "empty.iso", "");
  struct Case {
    const char *profile;
    const char *toggles;
    const char *file;
    const char *error;
  } cases[] = {
      {"cd-r", "refuse_mode_select", "x.iso", "ISO action is Failed"},
      {"dvd-r", "refuse_mode_select", "x.iso", "ISO action is Failed"},
      {"dvd+rw", "refuse_format", "x.iso", "ISO action is Failed"},
      {"dvd-rw", "refuse_format", "x.iso", "ISO action is Failed"},
      // 16 sectors per DVD write are more than this drive takes at once.
      {"dvd-r", "max_transfer=20000", "x.iso", "ISO action is Failed"},
      // Not even one sector per write.
      {"cd-r", "max_transfer=1000", "x.iso", "ISO action is Failed"},
      {"cd-r", "", "empty.iso", "Can't find the file or file isn't CD image file!"},
      {"dvd+r", "", "empty.iso", "Can't find the file or file isn't CD image file!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + c.toggles + " " + c.file);
    NewMedium(c.profile, c.toggles);
    const testsupport::VeskRun run = Vesk({c.file, "-b", "1"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(std::string("error - '") + c.error + "'\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("OK"), std::string::npos) << run.out;
  }
}

// A drive busy with a long write, or slow to become ready, is waited for.
TEST_F(VeskBurning, BusyDriveIsWaitedFor) {
  for (const char *toggles : {"long_write=5", "not_ready=3"}) {
    SCOPED_TRACE(toggles);
    const std::string medium = NewMedium("cd-r", toggles);
    const testsupport::VeskRun burn = Vesk({"x.iso", "-b", "1"});
    EXPECT_EQ(burn.status, 0) << burn.out;
    ExpectImageThenZeros(Dump(medium), image);
  }
}

TEST_F(VeskBurning, DriveThatCannotWriteIsReportedOnce) {
  const std::string medium = dir / "pressed";
  testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " press " + ShellQuote(medium) + " --from " +
                       ShellQuote(dir / "x.iso") + " >/dev/null");
  testsupport::WriteWholeFile(dir / "drives.txt",
                              "vendor=ORVEK product=\"EMU READER\" kind=reader medium=\"" + medium + "\"\n");
  for (const char *option : {"-b", "-e"}) {
    const testsupport::VeskRun run = Vesk({"x.iso", option, "1"});
    EXPECT_EQ(run.status, 1) << run.out;
    const std::string line = "- Detected Non-recordable driver.\n";
    const size_t at = run.out.find(line);
    EXPECT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(line, at + 1), std::string::npos) << run.out;
  }
}

} // namespace
