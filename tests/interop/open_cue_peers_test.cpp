// CUE sheet images built here (raw 2352-byte sectors around an xorriso
// volume, and an audio track), checked once with cd-info so that the
// fixtures themselves are right, then opened as images.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/cue_file.h"
#include "support/peer_tools.h"
#include "support/raw_track.h"
#include "support/source_tree.h"
#include "support/tree_listing.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// Track rows as cd-info lists them: "number:LSN:type".
std::string CdInfoTracks(const std::string &report) {
  // A matching row is the track number, an MM:SS:FF time, then the LSN and the type, so a row "
  // 2: 00:04:50  000350 audio" becomes "2:350:audio "; std::stoul drops the leading zeros of the
  // LSN.
  static const std::regex row(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+)\s+(data|XA|audio))");
  std::string tracks;
  std::smatch m;
  std::istringstream in(report);
  // Lines that do not match are skipped, so a report with no track rows gives an empty string;
  // every match adds a trailing space, which the expected strings below include.
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, m, row))
      tracks += m[1].str() + ":" + std::to_string(std::stoul(m[2])) + ":" + m[3].str() + " ";
  return tracks;
}

// The session chooser's stand-in: records what it was asked and declines.
int Decline(OrvekFile *container, int code, void *, int *session) {
  // OpenImage passes the pointer given as its last argument through the container, so this writes
  // into the test's local int; code 1 with session 1 is recorded as 101.
  auto *asked = static_cast<int *>(container->OpenCallbackData);
  *asked = code * 100 + *session;
  return 1;
}

// The same xorriso volume is wrapped as a mode 1 and as a mode 2 data track, each followed by an
// audio track, so both data layouts are checked against cd-info before they are opened.
TEST(OpenCueImage, MixedModeDiscMatchesCdInfoAndOpens) {
  for (const char *tool : {"xorriso", "cd-info", "isoinfo"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree src;
  src.File("docs/readme.txt", "read me");
  src.File("data.bin", testsupport::PseudoRandomBytes(70000, 4));
  src.Stamp();
  std::string volume = src.Scratch("volume.iso");
  RunPeer("xorriso -as mkisofs -R -J -o " + ShellQuote(volume) + " " + ShellQuote(src.Root()));
  std::string iso = testsupport::ReadWholeFile(volume);
  ASSERT_EQ(iso.size() % 2048, 0u);
  // The audio track starts right after the volume's sectors, so this count is also track 2's start
  // sector.
  const uint32_t data_sectors = uint32_t(iso.size() / 2048);

  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    std::string bin = src.Scratch("disc.bin"), cue = src.Scratch("disc.cue");
    testsupport::WriteWholeFile(bin,
                                testsupport::RawDataSectors(std::vector<uint8_t>(iso.begin(), iso.end()), 0, mode) +
                                    testsupport::RawAudioSectors(300, 5));
    // Track 2's INDEX is data_sectors written as MM:SS:FF at 75 frames a second: 200 sectors gives
    // 200/4500=0, 200/75%60=2 and 200%75=50, so "00:02:50".
    char index[16];
    std::snprintf(index, sizeof index, "%02u:%02u:%02u", data_sectors / 4500, data_sectors / 75 % 60,
                  data_sectors % 75);
    testsupport::WriteWholeFile(cue, "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE" + std::to_string(mode) +
                                         "/2352\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 01 " + index +
                                         "\r\n");
    std::string report = RunPeer("cd-info --no-header --no-device-info --cue-file " + ShellQuote(cue));
    // Mode 1 must show as "data" and mode 2 as "XA", with the audio track at LSN data_sectors.
    EXPECT_EQ(CdInfoTracks(report),
              std::string("1:0:") + (mode == 1 ? "data" : "XA") + " 2:" + std::to_string(data_sectors) + ":audio ");
    EXPECT_NE(report.find("ISO 9660"), std::string::npos) << report;

    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(cue.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    auto *reader = dynamic_cast<OrvekCUEFile *>(image.Reader);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->ReadOnly, 1);
    ASSERT_EQ(reader->Tracks.GetCount(), 2);
    // Track 2's start sector, read back from the sheet, must equal the INDEX written above.
    EXPECT_EQ(reader->Tracks[1].StartSector, data_sectors);
    EXPECT_EQ(image.RockRidgeRead, 1);
    auto ours = testsupport::ListTree(image);
    // Only the first ten characters of each date are compared against the isoinfo listing.
    for (auto &[p, row] : ours)
      row.date.resize(10);
    EXPECT_EQ(ours, testsupport::ParseIsoinfoListing(RunPeer("isoinfo -R -l -i " + ShellQuote(volume))));

    testsupport::ScratchDir out;
    // The root extracts into out itself, so each source file is found under its own relative path.
    ASSERT_EQ(image.Root->ExtractToDisk(out.path().c_str(), 1, nullptr, 0), 0);
    for (const auto &[path, content] : src.Files())
      EXPECT_TRUE(testsupport::ReadWholeFile(out.path() + "/" + path) == content) << path;

    // The open-time callback is asked once (code 1, session 1 proposed); declining fails the open.
    int asked = 0;
    OrvekISOControl declined;
    // The open is expected to fail once the chooser declines, and the chooser must have been
    // reached before that failure.
    EXPECT_EQ(declined.OpenImage(cue.c_str(), 0, Decline, &asked), ISO_ERR_NOT_IMAGE);
    EXPECT_EQ(asked, 101);
    EXPECT_FALSE(declined.IsOpen());
  }
}

// A sheet with only audio tracks has no data track to mount, so OpenImage refuses it and leaves no
// reader behind, but OrvekCUEFile still parses the track table.
TEST(OpenCueImage, AudioOnlySheetFailsToOpenButKeepsItsTracks) {
  testsupport::RequirePeer("cd-info");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::SourceTree src;
  std::string cue = src.Scratch("audio.cue");
  testsupport::WriteWholeFile(src.Scratch("audio.bin"), testsupport::RawAudioSectors(600, 6));
  // Track 2's INDEX 01 at 00:04:00 is 4 × 75 = 300 sectors, and its PREGAP of 00:02:00 is 2 × 75 =
  // 150 sectors.
  testsupport::WriteWholeFile(cue, "FILE \"audio.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:04:00\n");
  EXPECT_EQ(CdInfoTracks(RunPeer("cd-info --no-header --no-device-info --cue-file " + ShellQuote(cue))),
            "1:0:audio 2:300:audio ");
  OrvekISOControl image;
  EXPECT_EQ(image.OpenImage(cue.c_str(), 0, nullptr, nullptr), ISO_ERR_NOT_IMAGE);
  EXPECT_FALSE(image.IsOpen());
  EXPECT_EQ(image.Reader, nullptr);
  EXPECT_NE(image.LastErrorText.find("data track"), std::string::npos) << image.LastErrorText;
  // The audio CD model reads such a sheet's tracks from the container itself.
  OrvekCUEFile container;
  // Opening the container directly is expected to return false here, yet the track table is still
  // filled from the sheet.
  EXPECT_FALSE(container.Open(cue.c_str(), "rb"));
  ASSERT_EQ(container.Tracks.GetCount(), 2);
  EXPECT_EQ(container.Tracks[1].StartSector, 300u);
  EXPECT_EQ(container.Tracks[1].Pregap, 150u);
}

} // namespace
