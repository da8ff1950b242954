// Video CD and Super Video CD images saved as BIN/CUE and read back by
// vcdimager's tools and cd-info, images made by vcdimager opened here, and
// every sector checked against ECMA-130.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "authoring/media/Torvekvcdimager.h"
#include "authoring/media/mpeg_source.h"
#include "authoring/media/vcd_node_file.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/raw_sector_check.h"
#include "support/scratch_dir.h"
#include "support/small_disk.h"

using namespace testsupport;

namespace {

struct Disc {
  uint8_t kind;
  const char *target1;
  const char *target2;
  const char *vcdimagerType;
  const char *detected; // what vcd-info says
  const char *trackFolder;
};

TOrvekMPEGSource *Scanned(const std::string &path) {
  auto *source = new TOrvekMPEGSource();
  EXPECT_EQ(source->OpenFile(path.c_str()), MPEG_OK);
  EXPECT_EQ(source->Scan(), MPEG_OK);
  return source;
}

class SavedDisc : public ::testing::TestWithParam<Disc> {
protected:
  ScratchDir dir;
  std::string mpeg[2];

  void MakeSources() {
    mpeg[0] = MakeMpegFixture(dir.path(), "one.mpg", GetParam().target1, 1.5);
    mpeg[1] = MakeMpegFixture(dir.path(), "two.mpg", GetParam().target2, 1.0);
  }

  // The two sources made into peer.cue and peer.bin by vcdimager, and
  // opened as image.
  void OpenPeerImage(TOrvekVCDControl &image) {
    RequirePeer("vcdimager");
    MakeSources();
    RunPeer("cd " + ShellQuote(dir.path()) + " && vcdimager -t " + GetParam().vcdimagerType +
            " -c peer.cue -b peer.bin one.mpg two.mpg 2>&1");
    ASSERT_EQ(image.OpenVCDImage((dir / "peer.cue").c_str(), 0, nullptr, nullptr), 0);
  }
};

// vcd-info's report lines that tell of a problem.
std::vector<std::string> Complaints(const std::string &report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, std::regex("WARN|ERROR|warning|error|unexpected|mismatch", std::regex::icase)))
      lines.push_back(line);
  return lines;
}

TEST_P(SavedDisc, PeersReadTheSavedImageAndEverySectorVerifies) {
  RequirePeer("vcd-info");
  RequirePeer("cd-info");
  RequirePeer("vcdxrip");
  MakeSources();
  TOrvekVCDControl image(GetParam().kind);
  ASSERT_EQ(image.AddTrack(Scanned(mpeg[0])), 0);
  ASSERT_EQ(image.AddTrack(Scanned(mpeg[1])), 1);
  // The peers find the BIN by the CUE's own name, whatever its FILE line says.
  const std::string cue = dir / "disc.cue";
  ASSERT_EQ(image.SaveAs(cue.c_str(), nullptr, 0), 0);
  const std::string bin = ReadWholeFile(dir / "disc.bin");
  ASSERT_EQ(bin.size(), size_t(image.DiscSectors) * 2352);
  // The sheet, byte for byte: three blanks before TRACK, six before INDEX,
  // CR LF; the file-system track at 00:00:00, each MPEG track where it starts.
  std::string sheet = "FILE \"disc.bin\" BINARY\r\n   TRACK 01 MODE2/2352\r\n      INDEX 01 00:00:00\r\n";
  for (int n = 0; n < image.Tracks.GetCount(); ++n) {
    const uint32_t s = image.Tracks[n]->TrackStart + image.IsoTrackSectors;
    char lines[96];
    std::snprintf(lines, sizeof lines, "   TRACK %02d MODE2/2352\r\n      INDEX 01 %02u:%02u:%02u\r\n", n + 2, s / 4500,
                  s / 75 % 60, s % 75);
    sheet += lines;
  }
  EXPECT_EQ(ReadWholeFile(cue), sheet);

  // Every sector: sync, BCD header counting from 00:02:00, EDC (and parity for Form 1).
  size_t bad = 0;
  for (size_t k = 0; k < image.DiscSectors; ++k) {
    const auto *sector = reinterpret_cast<const uint8_t *>(bin.data() + k * 2352);
    bad += !Mode2SectorVerifies(sector) || HeaderAddress(sector) != long(150 + k);
  }
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(bin.substr(16 * 2352 + 24 + 1024, 8), "CD-XA001");

  const std::string report = RunPeer("vcd-info --no-banner --cue-file=" + ShellQuote(cue) + " 2>&1");
  EXPECT_TRUE(Complaints(report).empty()) << report;
  EXPECT_NE(report.find(GetParam().detected), std::string::npos) << report;
  EXPECT_NE(report.find(" entries: 2"), std::string::npos) << report;
  EXPECT_NE(report.find("ENTRY[01]: track#  2"), std::string::npos) << report;
  if (GetParam().kind != VCD_KIND_VCD11) {
    EXPECT_NE(report.find(" psd size: 40"), std::string::npos) << report;
    EXPECT_NE(report.find("PSD[01] (LID[2] @0x0002): play list descriptor"), std::string::npos) << report;
    EXPECT_NE(report.find("play-item[0]: SEQUENCE[1] (0x0003)"), std::string::npos) << report;
  }

  // cd-info: track 2 starts behind the ISO track and its pregap.
  const uint32_t track2 = image.IsoTrackSectors + 152;
  const std::string toc =
      RunPeer("cd-info --no-header --no-device-info --no-analyze --cue-file=" + ShellQuote(cue) + " 2>&1");
  const std::regex line("\\n\\s*2: \\d\\d:\\d\\d:\\d\\d\\s+0*(\\d+)\\s");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(toc, found, line)) << toc;
  EXPECT_EQ(std::stoul(found[1]), track2) << toc;

  // vcdxrip gives each track back byte for byte.
  RunPeer("cd " + ShellQuote(dir.path()) + " && vcdxrip -q -c " + ShellQuote(cue) + " -o rip.xml 2>&1");
  EXPECT_TRUE(ReadWholeFile(dir / "avseq01.mpg") == ReadWholeFile(mpeg[0]));
  EXPECT_TRUE(ReadWholeFile(dir / "avseq02.mpg") == ReadWholeFile(mpeg[1]));

  // Opened again here: the same kind, the same tracks.
  TOrvekVCDControl again;
  ASSERT_EQ(again.OpenVCDImage(cue.c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(again.Kind, GetParam().kind);
  ASSERT_EQ(again.Tracks.GetCount(), 2);
  EXPECT_EQ(again.Tracks[0]->PackCount, image.Tracks[0]->PackCount);
  EXPECT_EQ(again.Tracks[1]->PackCount, image.Tracks[1]->PackCount);
}

// Payloads of a RIFF CDXA file's sectors, back to back.
std::string RiffPayloads(const std::string &riff) {
  std::string payload;
  for (size_t at = 44; at + 2352 <= riff.size(); at += 2352)
    payload += riff.substr(at + 24, 2324);
  return payload;
}

TEST_P(SavedDisc, ImagesMadeByVcdimagerOpenWithTheirTracks) {
  TOrvekVCDControl image;
  OpenPeerImage(image);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(image.Kind, GetParam().kind);
  ASSERT_EQ(image.Tracks.GetCount(), 2);
  OrvekISONodeObject *folder = image.Root->FindChild(GetParam().trackFolder);
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(static_cast<OrvekISONodeTree *>(folder)->Children.GetCount(), 2);
  for (int t = 0; t < 2; ++t) {
    std::unique_ptr<TOrvekMPEGSource> plain(Scanned(mpeg[t]));
    EXPECT_EQ(image.Tracks[t]->PackCount, plain->PackCount) << t;
    EXPECT_EQ(image.Tracks[t]->AccessPoints.GetCount(), plain->AccessPoints.GetCount()) << t;
    auto *node = dynamic_cast<OrvekISOVCDNodeFile *>(static_cast<OrvekISONodeTree *>(folder)->Children[t]);
    ASSERT_NE(node, nullptr);
    const std::string out = dir / ("out" + std::to_string(t));
    ASSERT_TRUE(std::filesystem::create_directory(out));
    ASSERT_EQ(node->ExtractToDisk(out.c_str(), 1, nullptr, 0), 0);
    const std::string riff = ReadWholeFile(out + "/AVSEQ0" + std::to_string(t + 1) + ".mpg");
    ASSERT_GT(riff.size(), 44u);
    EXPECT_EQ(riff.substr(0, 4), "RIFF");
    EXPECT_TRUE(RiffPayloads(riff).substr(0, ReadWholeFile(mpeg[t]).size()) == ReadWholeFile(mpeg[t])) << t;
  }
}

// A track whose sectors stop reading part-way (the BIN cut under the open
// image, as a pulled disk leaves it) is no extraction: no cut .mpg file is
// left looking whole under the track's name, and the user's file of that
// name stays as it was.
TEST_P(SavedDisc, ATrackThatFailsToReadLeavesNoCutFile) {
  TOrvekVCDControl image;
  OpenPeerImage(image);
  ASSERT_FALSE(HasFatalFailure());
  OrvekISONodeObject *folder = image.Root->FindChild(GetParam().trackFolder);
  ASSERT_NE(folder, nullptr);
  auto *node = dynamic_cast<OrvekISOVCDNodeFile *>(static_cast<OrvekISONodeTree *>(folder)->Children[1]);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->Source, nullptr);
  ASSERT_GT(node->Source->SectorCount, 2u);
  // The BIN ends in the middle of the track's sectors.
  std::filesystem::resize_file(dir / "peer.bin",
                               node->Source->DataOffset + uint64_t(node->Source->SectorCount / 2) * 2352);
  for (const bool userFile : {false, true}) {
    SCOPED_TRACE(userFile ? "over the user's file" : "into an empty folder");
    const std::string out = dir / (userFile ? "cut-over" : "cut-empty");
    ASSERT_TRUE(std::filesystem::create_directory(out));
    if (userFile)
      WriteWholeFile(out + "/AVSEQ02.mpg", "the user's own file");
    EXPECT_NE(node->ExtractToDisk(out.c_str(), 1, nullptr, 0), 0);
    if (userFile) {
      EXPECT_TRUE(ReadWholeFile(out + "/AVSEQ02.mpg") == "the user's own file");
    }
    size_t left = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(out))
      ++left;
    EXPECT_EQ(left, userFile ? 1u : 0u);
  }
}

// A save that runs out of room, in the BIN or in the sheet behind it, fails
// with the code of a failed write and leaves the old pair whole, without a
// work file beside it.
TEST(VcdSave, AFullDiskFailsTheSaveAndKeepsTheOldPair) {
  ScratchDir dir;
  TOrvekVCDControl image(VCD_KIND_VCD20);
  ASSERT_EQ(image.AddTrack(Scanned(MakeMpegFixture(dir.path(), "one.mpg", "pal-vcd", 1.0))), 0);
  // The new BIN's size, from a save where there is room; the small disk
  // counts whole pages.
  ASSERT_EQ(image.SaveAs((dir / "roomy.cue").c_str(), nullptr, 0), 0);
  const uint64_t binPages = (std::filesystem::file_size(dir / "roomy.bin") + 4095) / 4096 * 4096;
  const struct {
    const char *what;
    uint64_t left;
  } cases[] = {{"no room for the BIN", 0}, {"room for the BIN, none for the sheet", binPages}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SmallDisk disk(binPages + (1 << 20));
    WriteWholeFile(disk / "disc.bin", "old bin");
    WriteWholeFile(disk / "disc.cue", "old sheet");
    ASSERT_TRUE(disk.FillLeaving("filler", c.left));
    EXPECT_EQ(image.SaveAs((disk / "disc.cue").c_str(), nullptr, 0), ISO_ERR_NOT_OPENED);
    EXPECT_TRUE(ReadWholeFile(disk / "disc.bin") == "old bin");
    EXPECT_EQ(ReadWholeFile(disk / "disc.cue"), "old sheet");
    EXPECT_EQ(disk.Names(), (std::set<std::string>{"disc.bin", "disc.cue", "filler"}));
  }
}

// A work file that a killed save left beside the pair (on a file system
// without unnamed files, where work files have names) goes with the next
// save into that folder, as with the other saves.
TEST(VcdSave, ASaveRemovesTheWorkFilesAKilledSaveLeftBeside) {
  ScratchDir dir;
  TOrvekVCDControl image(VCD_KIND_VCD20);
  ASSERT_EQ(image.AddTrack(Scanned(MakeMpegFixture(dir.path(), "one.mpg", "pal-vcd", 1.0))), 0);
  const pid_t gone = ::fork();
  if (gone == 0)
    ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::filesystem::path out = dir / "out";
  std::filesystem::create_directory(out);
  for (const char *target : {"disc.bin", "disc.cue"}) {
    std::string name = ".";
    name += target;
    name += ".orvekiso-work-" + std::to_string(gone) + "-3";
    const std::string left = out / name;
    WriteWholeFile(left, "half a save");
    const timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, left.c_str(), old, 0), 0);
  }
  ASSERT_EQ(image.SaveAs((out / "disc.cue").c_str(), nullptr, 0), 0);
  EXPECT_EQ(NamesIn(out), (std::set<std::string>{"disc.bin", "disc.cue"}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SavedDisc,
    ::testing::Values(Disc{VCD_KIND_VCD11, "pal-vcd", "pal-vcd", "vcd11", "VCD 1.1 detected", "MPEGAV"},
                      Disc{VCD_KIND_VCD20, "pal-vcd", "ntsc-vcd", "vcd2", "VCD 2.0 detected", "MPEGAV"},
                      Disc{VCD_KIND_SVCD, "pal-svcd", "pal-svcd", "svcd", "SVCD detected", "MPEG2"}),
    [](const auto &info) { return std::string(info.param.vcdimagerType); });

} // namespace
