// vesk opens CCD, MDS and NRG images: -x extracts the mounted session's
// files (the last session of a two-session disc, also of an Enhanced CD's
// one-file CUE sheet however its BIN keeps the sessions); an edit cannot be
// saved into such an image, which is reported; a data file cut short ends
// the image where its sectors end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::DiscTrack;
using testsupport::ShellQuote;

TEST(VeskTrackTables, ExtractsTheLastSessionOfEveryFormat) {
  testsupport::RequirePeer("genisoimage");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  auto iso = [&](const std::string &tag, const std::string &extra) {
    testsupport::RunPeer("mkdir -p " + ShellQuote(dir / tag));
    testsupport::WriteWholeFile(dir / (tag + "/" + tag + ".txt"), "text of " + tag);
    testsupport::RunPeer("genisoimage -quiet -R -J " + extra + " -o " + ShellQuote(dir / (tag + ".iso")) + " " +
                         ShellQuote(dir / tag));
    return testsupport::ReadWholeFile(dir / (tag + ".iso"));
  };
  const std::string first = iso("one", "");
  const uint32_t start = testsupport::NextSessionStart(uint32_t(first.size() / 2048));
  const std::string second = iso("two", "-C 0," + std::to_string(start) + " -M " + ShellQuote(dir / "one.iso"));
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(first, 0)},
                             DiscTrack{2, false, 0, testsupport::EncodeDataTrack(second, start)}});
  for (auto write : {testsupport::WriteCcdImage, testsupport::WriteMdsImage, testsupport::WriteNrgImage}) {
    const std::string path = write(disc, dir.path(), "disc");
    SCOPED_TRACE(path);
    const std::string out = dir / ("out-" + path.substr(path.size() - 3));
    testsupport::RunPeer("mkdir -p " + ShellQuote(out));
    const testsupport::VeskRun run = testsupport::RunVesk({path, "-x", out}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/one.txt"), "text of one");
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/two.txt"), "text of two");

    const testsupport::VeskRun edit = testsupport::RunVesk({path, "-c", "new"}, dir.path());
    EXPECT_EQ(edit.status, 1);
    EXPECT_NE(edit.out.find("Can't write CD image file!"), std::string::npos) << edit.out;
  }
}

// An image that cannot be opened names its reason: what the container's
// reader found wrong with which file, never only "Can't find the file or
// file isn't CD image file!". A sheet whose track starts past the end of
// its data file is refused on open (a burn would send a cue sheet the
// recorder refuses).
TEST(VeskTrackTables, RefusedImagesSayWhy) {
  testsupport::RequirePeer("genisoimage");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  testsupport::RunPeer("mkdir -p " + ShellQuote(dir / "files"));
  testsupport::WriteWholeFile(dir / "files/a.txt", "a");
  testsupport::RunPeer("genisoimage -quiet -o " + ShellQuote(dir / "data.iso") + " " + ShellQuote(dir / "files"));
  const std::string iso = testsupport::ReadWholeFile(dir / "data.iso");
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(iso, 0)},
                             DiscTrack{1, true, 0, testsupport::AudioTrack(300, 1)}});
  const testsupport::DiscModel audioOnly =
      testsupport::MakeDisc({DiscTrack{1, true, 0, testsupport::AudioTrack(300, 2)}});
  // Cuts the named data file to the sectors of the first track.
  const auto cut = [&](const std::string &file, uint32_t sectorBytes) {
    const std::string bytes = testsupport::ReadWholeFile(file);
    testsupport::WriteWholeFile(file, bytes.substr(0, iso.size() / 2048 * sectorBytes));
  };
  struct Case {
    const char *what;
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases;
  {
    const std::string path = testsupport::WriteCueImage(disc, dir.path(), "cut");
    cut(dir / "cut.bin", 2352);
    cases.push_back({"a CUE sheet whose track lies past its BIN", path,
                     "Error: Track 2 of the CUE sheet starts past the end of its data file " + (dir / "cut.bin")});
  }
  {
    // One BIN per track, the common rip layout, is not taken.
    const std::string path = dir / "rip.cue";
    testsupport::WriteWholeFile(dir / "t1.bin", testsupport::EncodeDataTrack(iso, 0));
    testsupport::WriteWholeFile(dir / "t2.bin", std::string(300 * 2352, '\1'));
    testsupport::WriteWholeFile(path, "FILE \"t1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                      "FILE \"t2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    cases.push_back({"a sheet with one BIN per track", path,
                     "Error: CUE sheet line 4: the sheet names more than one data file; only one is supported"});
  }
  {
    const std::string path = testsupport::WriteCcdImage(disc, dir.path(), "cut");
    cut(dir / "cut.img", 2352);
    cases.push_back({"a cut .img", path, "Error: The tracks of " + path + " do not fit its data file"});
  }
  {
    const std::string path = testsupport::WriteMdsImage(disc, dir.path(), "cut");
    cut(dir / "cut.mdf", 2352);
    cases.push_back({"a cut .mdf", path, "Error: The tracks of " + path + " do not fit its data file"});
  }
  {
    // The first versions' footer: "NERO" and a 32-bit offset, in the place
    // of the 12-byte "NER5" one.
    const std::string path = testsupport::WriteNrgImage(disc, dir.path(), "old");
    std::string bytes = testsupport::ReadWholeFile(path);
    const std::string offset = bytes.substr(bytes.size() - 4);
    bytes.resize(bytes.size() - 12);
    testsupport::WriteWholeFile(path, bytes + "NERO" + offset);
    cases.push_back(
        {"an NRG image with the old footer", path,
         "Error: The NRG image " + path + " has the old \"NERO\" footer of the first versions, which is not read"});
  }
  cases.push_back({"an audio-only sheet", testsupport::WriteCueImage(audioOnly, dir.path(), "audio"),
                   "Error: The chosen session does not start with a data track"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::VeskRun run = testsupport::RunVesk({c.path, "-l", "NEW"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.reason + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Can't find the file"), std::string::npos) << run.out;
  }
}

// A data file cut short, as an interrupted copy or download leaves it: the
// image opens, the files whose sectors lie past the cut are named (as an
// ISO or a CUE sheet's BIN cut short names them) and the run ends with 1;
// the files before the cut come out whole, and none comes out as zeros.
TEST(VeskTrackTables, FilesPastTheEndOfACutDataFileAreNamed) {
  testsupport::RequirePeer("genisoimage");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  testsupport::RunPeer("mkdir -p " + ShellQuote(dir / "files"));
  std::vector<std::string> contents;
  for (int i = 0; i < 6; ++i) {
    contents.push_back(std::string(8192 + i, char('a' + i)));
    testsupport::WriteWholeFile(dir / ("files/f" + std::to_string(i) + ".bin"), contents.back());
  }
  testsupport::RunPeer("genisoimage -quiet -R -J -o " + ShellQuote(dir / "data.iso") + " " + ShellQuote(dir / "files"));
  const std::string iso = testsupport::ReadWholeFile(dir / "data.iso");
  // Each file's first sector, found by its bytes; the last two files on the
  // disc go past the cut, which falls inside the first of them.
  std::vector<std::pair<size_t, int>> starts;
  for (int i = 0; i < 6; ++i) {
    const size_t at = iso.find(contents[size_t(i)].substr(0, 2048));
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(at % 2048, 0u);
    starts.push_back({at / 2048, i});
  }
  std::sort(starts.begin(), starts.end());
  const uint32_t kept = uint32_t(starts[4].first) + 1;
  ASSERT_LT(kept, iso.size() / 2048);
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(iso, 0)}});

  for (auto write : {testsupport::WriteCcdImage, testsupport::WriteMdsImage, testsupport::WriteNrgImage}) {
    const std::string path = write(disc, dir.path(), "cut");
    SCOPED_TRACE(path);
    testsupport::CutImageData(path, kept);
    const std::string out = dir / ("out-" + path.substr(path.size() - 3));
    testsupport::RunPeer("mkdir -p " + ShellQuote(out));
    const testsupport::VeskRun run = testsupport::RunVesk({path, "-x", out, "*"}, dir.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    for (size_t k = 0; k < starts.size(); ++k) {
      const std::string name = "f" + std::to_string(starts[k].second) + ".bin";
      const bool past = k >= 4;
      SCOPED_TRACE(name);
      EXPECT_EQ(run.out.find("  \\" + name + ": The entry's sectors lie past the end of the image.\r\n") !=
                    std::string::npos,
                past)
          << run.out;
      if (past)
        EXPECT_FALSE(platform::FileExists(out + "/" + name));
      else
        EXPECT_TRUE(testsupport::ReadWholeFile(out + "/" + name) == contents[size_t(starts[k].second)]);
    }
  }
}

// A one-file sheet of an Enhanced CD without remarks, its data session's
// volume made for where the disc has it, opens on that session however the
// BIN keeps the sessions: the run between them stored, or back to back (the
// volume then lies 11400 sectors before where its addresses point); so does
// one whose remarks give the lead-out's length, in either layout; and so
// does each one's BIN, beside the sheet, and bare, read as the sheet reads
// it. -x extracts its files with their bytes; -a adds a file, and the save
// into it is refused, the BIN left as it was. Before, the BIN of the
// sessions back to back, beside its sheet or bare, was refused at the open
// ("The entry's sectors lie past the end of the image.").
TEST(VeskTrackTables, ExtractsTheDataSessionOfAnEnhancedCdInOneBin) {
  testsupport::RequirePeer("genisoimage");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  testsupport::RunPeer("mkdir -p " + ShellQuote(dir / "files"));
  const std::string big = testsupport::AudioTrack(7, 5).substr(0, 15000), small = "the data session\n";
  testsupport::WriteWholeFile(dir / "files/big.bin", big);
  testsupport::WriteWholeFile(dir / "files/small.txt", small);
  const uint32_t second = testsupport::NextSessionStart(525);
  testsupport::RunPeer("genisoimage -quiet -R -J -C 0," + std::to_string(second) + " -o " +
                       ShellQuote(dir / "data.iso") + " " + ShellQuote(dir / "files"));
  const testsupport::DiscModel disc = testsupport::MakeDisc(
      {DiscTrack{1, true, 0, testsupport::AudioTrack(225, 1)}, DiscTrack{1, true, 0, testsupport::AudioTrack(300, 2)},
       DiscTrack{2, false, second,
                 testsupport::EncodeDataTrack(testsupport::ReadWholeFile(dir / "data.iso"), second)}});
  const struct {
    std::string (*write)(const testsupport::DiscModel &, const std::string &, const std::string &);
    const char *name;
  } layouts[] = {{testsupport::WriteCueImage, "stored"},
                 {testsupport::WriteCueImageBackToBack, "joined"},
                 {testsupport::WriteCueImageWithLengthRemarks, "stored-lengths"},
                 {testsupport::WriteCueImageBackToBackWithLengthRemarks, "joined-lengths"}};
  std::vector<std::string> images;
  for (const auto &[write, name] : layouts) {
    write(disc, dir.path(), name);
    images.push_back(name + std::string(".cue"));
    images.push_back(name + std::string(".bin"));
  }
  for (const std::string name : {"stored", "joined"}) {
    std::filesystem::copy_file(dir / (name + ".bin"), dir / ("bare-" + name + ".bin"));
    images.push_back("bare-" + name + ".bin");
  }
  testsupport::WriteWholeFile(dir / "added.txt", "added");
  for (const std::string &image : images) {
    SCOPED_TRACE(image);
    const std::string out = dir / ("out-" + image);
    testsupport::RunPeer("mkdir -p " + ShellQuote(out));
    const testsupport::VeskRun run = testsupport::RunVesk({image, "-x", out, "*"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(testsupport::ReadWholeFile(out + "/big.bin") == big);
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/small.txt"), small);
    const std::string bin = dir / (image.substr(0, image.rfind('.')) + ".bin");
    const std::string before = testsupport::ReadWholeFile(bin);
    const testsupport::VeskRun add = testsupport::RunVesk({image, "-a", dir / "added.txt"}, dir.path());
    EXPECT_EQ(add.status, 1);
    EXPECT_NE(add.out.find("Adding 'added.txt': ok"), std::string::npos) << add.out;
    EXPECT_NE(add.out.find("error - "), std::string::npos) << add.out;
    EXPECT_TRUE(testsupport::ReadWholeFile(bin) == before);
  }
}

// Files whose sectors the sheet or the name do not tell as they lie open
// as their BIN opened bare does: the sheet of one data track written by
// hand for any BIN over a BIN whose music comes first, the sheet of a copy
// begun 150 sectors before the disc's first track, and a plain ISO named
// .bin. -x extracts their files with their bytes.
TEST(VeskTrackTables, ExtractsWhatTheSectorsHoldWhereTheSheetOrTheNameMisleads) {
  testsupport::RequirePeer("genisoimage");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  testsupport::RunPeer("mkdir -p " + ShellQuote(dir / "files"));
  const std::string text = "read from where the volume lies\n";
  testsupport::WriteWholeFile(dir / "files/a.txt", text);
  testsupport::RunPeer("genisoimage -quiet -R -J -o " + ShellQuote(dir / "data.iso") + " " + ShellQuote(dir / "files"));
  const std::string iso = testsupport::ReadWholeFile(dir / "data.iso");
  testsupport::WriteWholeFile(dir / "hand.bin",
                              testsupport::AudioTrack(225, 1) + testsupport::EncodeDataTrack(iso, 225));
  testsupport::WriteWholeFile(dir / "hand.cue",
                              "FILE \"hand.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  testsupport::WriteCueImageBegunEarly(
      testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(iso, 0)},
                             DiscTrack{1, true, 0, testsupport::AudioTrack(300, 2)}}),
      dir.path(), "early");
  testsupport::WriteWholeFile(dir / "plain.bin", iso);
  for (const char *image : {"hand.cue", "early.cue", "plain.bin"}) {
    SCOPED_TRACE(image);
    const std::string out = dir / (std::string("out-") + image);
    testsupport::RunPeer("mkdir -p " + ShellQuote(out));
    const testsupport::VeskRun run = testsupport::RunVesk({image, "-x", out}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
    EXPECT_EQ(testsupport::ReadWholeFile(out + "/a.txt"), text);
  }
}

} // namespace
