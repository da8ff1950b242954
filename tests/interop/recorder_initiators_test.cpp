// Real burning programs against the emulated recorder: cdrskin, xorriso and
// growisofs from Debian drive it through the test preload library exactly as
// they drive a /dev/srN device, and what they burn reads back byte-equal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file.h"
#include "support/emudisc_tool.h"
#include "support/fake_sr.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// Each test gets a scratch folder holding a drives file that describes one emulated recorder, the
// folder of its medium, source files in src and more, and one.iso made from src.
class RealInitiators : public ::testing::Test {
protected:
  void SetUp() override {
    // The four programs used by every test are checked before any file is made.
    for (const char *peer : {"cdrskin", "xorriso", "growisofs", "genisoimage"})
      testsupport::RequirePeer(peer);
    // Peer runs every command through this library. A fatal failure in SetUp keeps the test body
    // from running.
    ASSERT_TRUE(platform::FileExists(testsupport::FakeSrLibraryPath()));
    medium_ = dir_ / "medium";
    // The one drive line gives the recorder's vendor and product strings and names its medium
    // folder "medium", the same name medium_ ends in.
    testsupport::WriteWholeFile(dir_ / "drives", "vendor=ORVEK product=\"EMU WRITER\" medium=medium\n");
    platform::MakeDirectory(dir_ / "src");
    std::string big;
    // The i / 251 term bumps the 7-step byte pattern by one every 251 bytes, so the data does not
    // repeat every 256 bytes. For example, byte 251 is (1757 + 1) mod 256 = 222. The 300000 bytes
    // fill about 147 sectors of 2048 bytes.
    for (int i = 0; i < 300000; ++i)
      big += char(i * 7 + i / 251);
    testsupport::WriteWholeFile(dir_ / "src/big.bin", big);
    testsupport::WriteWholeFile(dir_ / "src/small.txt", "first session\n");
    platform::MakeDirectory(dir_ / "more");
    testsupport::WriteWholeFile(dir_ / "more/later.txt", "a later session\n");
    // The image carries Rock Ridge and Joliet. Tests burn it, then compare both the extracted
    // files and the first dumped session against it.
    RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(dir_ / "one.iso") + " " + ShellQuote(dir_ / "src") +
            " 2>/dev/null");
  }

  // A blank (or pressed) medium of profile in the drive.
  void NewMedium(const std::string &profile, uint32_t capacity = 0) {
    // A capacity of 0 leaves --capacity off, so the tool chooses the size.
    std::string command =
        ShellQuote(testsupport::EmudiscToolPath()) + " new " + ShellQuote(medium_) + " --profile " + profile;
    if (capacity)
      command += " --capacity " + std::to_string(capacity);
    RunPeer(command);
    // The log is removed after the medium is made, so whatever it holds later was written during
    // the burn.
    platform::RemoveFile(medium_ + "/protocol.log");
  }
  // Runs a command with the emulated drive as /dev/sr7.
  std::string Peer(const std::string &command) {
    return testsupport::RunWithFakeSr(dir_.path(), dir_ / "drives", command);
  }
  // xorriso extracts the disc; every file of each source folder must be there, byte-equal.
  void ExpectFiles(const std::vector<std::pair<std::string, std::string>> &files) {
    // The folder is removed first, so files left by an earlier extraction in the same test cannot
    // satisfy a later check.
    std::string out = dir_ / "out";
    RunPeer("rm -rf " + ShellQuote(out));
    Peer("xorriso -indev /dev/sr7 -osirrox on -extract / " + ShellQuote(out));
    // Each pair is a path under the scratch folder and the path it must have on the disc, for
    // example {"more/later.txt", "later.txt"}.
    for (const auto &[source, on_disc] : files)
      EXPECT_EQ(testsupport::ReadWholeFile(out + "/" + on_disc), testsupport::ReadWholeFile(dir_ / source)) << on_disc;
  }
  // This returns "" both when the log is absent and when it is empty, so EXPECT_EQ(ProtocolLog(),
  // "") accepts either.
  std::string ProtocolLog() {
    std::string path = medium_ + "/protocol.log";
    return platform::FileExists(path) ? testsupport::ReadWholeFile(path) : std::string();
  }
  // The first session dumped by the tool equals the ISO the program wrote.
  void ExpectDumpStartsWithIso() {
    RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium_) + " --session 1 --out " +
            ShellQuote(dir_ / "dump.iso"));
    std::string iso = testsupport::ReadWholeFile(dir_ / "one.iso");
    std::string dump = testsupport::ReadWholeFile(dir_ / "dump.iso");
    // The dumped session may run past the ISO's end, so only its first iso.size() bytes are
    // compared. This assert keeps compare inside the dump.
    ASSERT_GE(dump.size(), iso.size());
    EXPECT_TRUE(dump.compare(0, iso.size(), iso) == 0);
  }

  testsupport::ScratchDir dir_;
  std::string medium_;
};

TEST_F(RealInitiators, MediaInformationIsSaneOnEveryProfile) {
  struct Case {
    const char *profile, *type;
  };
  // Every profile gets a new blank medium with a capacity of 100000, which cdrskin must report as
  // its own type and as empty.
  for (const Case &c : {Case{"cd-r", "CD-R"}, Case{"cd-rw", "CD-RW"}, Case{"dvd-r", "DVD-R sequential"},
                        Case{"dvd-rw", "DVD-RW sequential"}, Case{"dvd+r", "DVD+R"}, Case{"dvd+rw", "DVD+RW"}}) {
    NewMedium(c.profile, 100000);
    std::string minfo = Peer("cdrskin dev=/dev/sr7 -minfo");
    EXPECT_NE(minfo.find(std::string("Mounted media type:       ") + c.type), std::string::npos) << minfo;
    EXPECT_NE(minfo.find("disk status:              empty"), std::string::npos) << minfo;
    // The -toc output is not checked here.
    Peer("cdrskin dev=/dev/sr7 -toc");
  }
  NewMedium("cd-rw");
  std::string atip = Peer("cdrskin dev=/dev/sr7 -atip");
  // 79:59/74 is 79·4500 + 59·75 + 74 = 359999 frames. Less the 150 frames before address 0, that
  // gives 359849.
  EXPECT_NE(atip.find("ATIP start of lead out: 359849 (79:59/74)"), std::string::npos) << atip;
  EXPECT_NE(atip.find("Is erasable"), std::string::npos) << atip;
}

TEST_F(RealInitiators, CdrskinBurnsCdTrackAtOnceAndSessionAtOnce) {
  // Without -multi, each mode must leave one closed session holding one track on a fresh CD-R.
  for (const char *mode : {"-tao", "-sao"}) {
    NewMedium("cd-r");
    Peer(std::string("cdrskin dev=/dev/sr7 ") + mode + " -data one.iso");
    std::string toc = Peer("cdrskin dev=/dev/sr7 -toc");
    EXPECT_NE(toc.find("1 sessions, 1 tracks, closed CD-R"), std::string::npos) << mode << toc;
    ExpectFiles({{"src/big.bin", "big.bin"}, {"src/small.txt", "small.txt"}});
    ExpectDumpStartsWithIso();
    EXPECT_EQ(ProtocolLog(), "") << mode;
  }
}

TEST_F(RealInitiators, XorrisoAppendsASecondCdSession) {
  NewMedium("cd-r");
  // -multi leaves the session open so that xorriso can add a second one.
  Peer("cdrskin dev=/dev/sr7 -multi -tao -data one.iso");
  std::string append = Peer("xorriso -dev /dev/sr7 -map more /more -commit");
  std::string toc = Peer("cdrskin dev=/dev/sr7 -toc");
  EXPECT_NE(toc.find("2 sessions"), std::string::npos) << toc;
  // big.bin from the first session must still read back, so the new session's tree keeps the old
  // files beside /more.
  ExpectFiles({{"src/big.bin", "big.bin"}, {"more/later.txt", "more/later.txt"}});
  EXPECT_EQ(ProtocolLog(), "");
}

// The disc is burned, blanked fast, checked as empty, then burned again. The second burn must read
// back.
TEST_F(RealInitiators, CdrskinBlanksACdRw) {
  NewMedium("cd-rw");
  Peer("cdrskin dev=/dev/sr7 -tao -data one.iso");
  Peer("cdrskin dev=/dev/sr7 blank=fast");
  EXPECT_NE(Peer("cdrskin dev=/dev/sr7 -minfo").find("disk status:              empty"), std::string::npos);
  Peer("cdrskin dev=/dev/sr7 -tao -data one.iso");
  ExpectFiles({{"src/big.bin", "big.bin"}});
  EXPECT_EQ(ProtocolLog(), "");
}

// The parameter is the medium profile passed to NewMedium.
class RealInitiatorsOnDvd : public RealInitiators, public ::testing::WithParamInterface<const char *> {};

TEST_P(RealInitiatorsOnDvd, CdrskinBurnsIt) {
  NewMedium(GetParam(), 100000);
  // blank=as_needed lets one command line serve both the write-once and the rewritable DVD kinds.
  Peer("cdrskin dev=/dev/sr7 blank=as_needed -data one.iso");
  ExpectFiles({{"src/big.bin", "big.bin"}, {"src/small.txt", "small.txt"}});
  ExpectDumpStartsWithIso();
  EXPECT_EQ(ProtocolLog(), "");
}

// Test names take only letters, digits and underscores, so '-' becomes 'm' and '+' becomes 'p'.
// For example, "dvd+rw" becomes "dvdprw" and "dvd-r" becomes "dvdmr".
INSTANTIATE_TEST_SUITE_P(Kinds, RealInitiatorsOnDvd, ::testing::Values("dvd-r", "dvd-rw", "dvd+r", "dvd+rw"),
                         [](const auto &info) {
                           std::string name = info.param;
                           for (char &c : name)
                             c = c == '-' ? 'm' : c == '+' ? 'p' : c;
                           return name;
                         });

TEST_F(RealInitiators, CdrskinFormatsADvdRwForOverwriting) {
  NewMedium("dvd-rw", 100000);
  // Formatting must turn the sequential DVD-RW into restricted overwrite before the data is
  // written.
  Peer("cdrskin dev=/dev/sr7 blank=format_overwrite");
  std::string minfo = Peer("cdrskin dev=/dev/sr7 -minfo");
  EXPECT_NE(minfo.find("DVD-RW restricted overwrite"), std::string::npos) << minfo;
  Peer("cdrskin dev=/dev/sr7 -data one.iso");
  ExpectFiles({{"src/big.bin", "big.bin"}});
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RealInitiators, WodimAndCdrdaoBurnACdR) {
  for (const char *peer : {"wodim", "cdrdao"})
    testsupport::RequirePeer(peer);
  NewMedium("cd-r");
  std::string atip = Peer("wodim dev=/dev/sr7 -atip");
  EXPECT_NE(atip.find("ATIP start of lead out: 359849 (79:59/74)"), std::string::npos) << atip;
  // gracetime=2 shortens wodim's countdown before writing.
  Peer("wodim dev=/dev/sr7 gracetime=2 -tao -data one.iso");
  ExpectFiles({{"src/big.bin", "big.bin"}});
  EXPECT_EQ(ProtocolLog(), "");

  NewMedium("cd-r");
  // The second half uses a fresh CD-R. cdrdao writes it from a toc file with one MODE1 track whose
  // data is one.iso.
  testsupport::WriteWholeFile(dir_ / "one.toc", "TRACK MODE1\nDATAFILE \"one.iso\"\n");
  Peer("cdrdao write --device /dev/sr7 one.toc");
  ExpectFiles({{"src/big.bin", "big.bin"}, {"src/small.txt", "small.txt"}});
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RealInitiators, CdrdaoWritesAVideoCdSessionAtOnceWithMode2Blocks) {
  for (const char *peer : {"cdrdao", "vcdimager", "vcd-info", "ffmpeg"})
    testsupport::RequirePeer(peer);
  // The test stops here if a peer check ended in a fatal failure.
  ASSERT_FALSE(HasFatalFailure());
  // A Video CD of vcdimager: its Mode 2 tracks go to the recorder as
  // 2336-byte XA blocks behind a cue sheet; the disc equals the BIN.
  const std::string mpeg = testsupport::MakeMpegFixture(dir_.path(), "clip.mpg", "pal-vcd", 1.0);
  // vcdimager runs in the scratch folder, so vcd.cue and vcd.bin are written there.
  RunPeer("cd " + ShellQuote(dir_.path()) + " && vcdimager -t vcd2 -c vcd.cue -b vcd.bin " + ShellQuote(mpeg) +
          " >/dev/null 2>&1");
  NewMedium("cd-r");
  // cdrdao warns of the sheet's DCP flags, which a burn keeps as they are.
  Peer("cdrdao write --force --device /dev/sr7 vcd.cue");
  EXPECT_EQ(ProtocolLog(), "");
  RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium_) + " --out " +
          ShellQuote(dir_ / "disc.cue"));
  // The dump to disc.cue is checked through the disc.bin compared here, which must equal vcd.bin
  // byte for byte.
  EXPECT_TRUE(testsupport::ReadWholeFile(dir_ / "disc.bin") == testsupport::ReadWholeFile(dir_ / "vcd.bin"));
  // vcd-info reads the emulated drive directly and must detect VCD 2.0 and the first entry point.
  const std::string report = Peer("vcd-info --no-banner -C /dev/sr7");
  EXPECT_NE(report.find("VCD 2.0 detected"), std::string::npos) << report;
  EXPECT_NE(report.find("ENTRY[00]: track#  1 (SEQUENCE[0])"), std::string::npos) << report;
}

TEST_F(RealInitiators, GrowisofsWritesADvdPlusRwAndAppendsToADvdPlusR) {
  NewMedium("dvd+rw", 100000);
  // -Z with device=image writes the prepared ISO as it is onto the overwritable DVD+RW.
  Peer("growisofs -Z /dev/sr7=one.iso");
  ExpectFiles({{"src/big.bin", "big.bin"}});
  EXPECT_EQ(ProtocolLog(), "");

  NewMedium("dvd+r", 100000);
  Peer("growisofs -Z /dev/sr7 -R -J -quiet src");
  // -M appends a session. The contents of more are grafted at the root, so later.txt is expected
  // at "later.txt".
  Peer("growisofs -M /dev/sr7 -R -J -quiet more");
  ExpectFiles({{"src/big.bin", "big.bin"}, {"src/small.txt", "small.txt"}, {"more/later.txt", "later.txt"}});
  EXPECT_EQ(ProtocolLog(), "");
}

} // namespace
