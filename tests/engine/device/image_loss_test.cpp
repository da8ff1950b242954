// What a road would drop of an image, told by one judgement whatever reader
// the image calls for: a BIN bare and with the sheet beside it, a raw copy
// the generic reader opens, a CUE sheet, a CCD image. A read of the judgement that fails once (a flaky disk)
// is tried again and tells the same; one that keeps failing is an error
// naming the file, never "nothing to drop". A sparse BIN of two billion
// sectors, a real volume followed by a hole, is judged without reading the
// hole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/device/burn_image_check.h"
#include "engine/device/image_loss.h"
#include "engine/image/iso_error.h"
#include "platform/file.h"
#include "platform/sector_geometry.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/raw_track.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

// A volume of 40 sectors: system area, primary descriptor, terminator.
testsupport::TinyIso SmallVolume() {
  testsupport::TinyIso iso(40);
  iso.Primary(16, 18);
  iso.Terminator(17);
  return iso;
}

// The judgement as text: "error" or "form2 audio:2,3".
std::string Told(const SectorsBeyondData &lost) {
  if (lost.Error)
    return "error";
  std::string text = lost.Form2Sectors ? "form2" : "-";
  text += " audio:";
  for (size_t i = 0; i < lost.AudioTracks.size(); ++i)
    text += (i ? "," : "") + std::to_string(lost.AudioTracks[i]);
  return text;
}

std::string Judged(const std::string &path) { return Told(WhatRoadDrops(path.c_str(), ImageRoad::Converted)); }

// A Mode 2 volume whose sectors behind it hold one Form 2 sector, as a
// Video CD's MPEG files are stored.
std::string VideoCdBin(const testsupport::TinyIso &iso) {
  std::string bytes = testsupport::RawDataSectors(iso.bytes, 0, 2);
  std::string form2 = bytes.substr(bytes.size() - kRawSectorBytes);
  form2[18] = char(form2[18] | 0x20);
  form2[22] = char(form2[22] | 0x20);
  return bytes + form2;
}

// The sheet of one Mode 1 track that people write by hand for any BIN.
std::string HandSheet(const std::string &bin) {
  return "FILE \"" + bin + "\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
}

struct Fixture {
  const char *name;
  const char *told;
};

class ImageLoss : public ::testing::Test {
protected:
  // Each image of the table: a data + audio CD as a bare BIN (and as an
  // .img file of the same bytes), as its BIN
  // with the sheet beside it, as that sheet and as a CCD image; a Video
  // CD's bare BIN; a BIN and an ISO of data alone; BINs whose sound lies
  // before their volume or is hidden by a sheet of one data track, and
  // such sheets themselves.
  void SetUp() override {
    const testsupport::TinyIso iso = SmallVolume();
    const std::string volume(iso.bytes.begin(), iso.bytes.end());
    const std::string data = testsupport::EncodeDataTrack(volume, 0);
    testsupport::WriteWholeFile(dir / "bare.bin", data + testsupport::AudioTrack(300, 3));
    // The same raw copy under a name the generic reader opens.
    testsupport::WriteWholeFile(dir / "mixed.img", data + testsupport::AudioTrack(300, 3));
    const testsupport::DiscModel disc = testsupport::MakeDisc(
        {testsupport::DiscTrack{1, false, 0, data}, testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(300, 1)},
         testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(200, 2)}});
    testsupport::WriteCueImage(disc, dir.path(), "sheet");
    testsupport::WriteCcdImage(disc, dir.path(), "table");
    // A CD whose music comes first and its data track after it, kept as
    // one BIN: bare, as an .img file, with its sheet, and with the sheet of
    // one data track written by hand for any BIN.
    const std::string music = testsupport::AudioTrack(300, 4);
    for (const char *name : {"ecd.bin", "ecd.img", "ecd-sheet.bin", "ecd-hand.bin"})
      testsupport::WriteWholeFile(dir / name, music + data);
    testsupport::WriteWholeFile(dir / "ecd-sheet.cue", "FILE \"ecd-sheet.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                                       "    INDEX 01 00:00:00\n  TRACK 02 MODE1/2352\n"
                                                       "    INDEX 01 00:04:00\n");
    testsupport::WriteWholeFile(dir / "ecd-hand.cue", HandSheet("ecd-hand.bin"));
    // A data + audio BIN beside such a sheet.
    testsupport::WriteWholeFile(dir / "hand.bin", data + testsupport::AudioTrack(300, 3));
    testsupport::WriteWholeFile(dir / "hand.cue", HandSheet("hand.bin"));
    // A copy of a data + audio CD that starts 150 sectors before its first
    // track: the gap before it, zeros, comes first.
    testsupport::WriteWholeFile(dir / "early.bin",
                                std::string(150 * kRawSectorBytes, '\0') + data + testsupport::AudioTrack(300, 3));
    testsupport::WriteWholeFile(dir / "video.bin", VideoCdBin(iso));
    testsupport::WriteWholeFile(dir / "data.bin", data);
    testsupport::WriteWholeFile(dir / "data.iso", volume);
  }

  testsupport::ScratchDir dir;
};

const Fixture kImages[] = {
    {"bare.bin", "- audio:2"},     {"mixed.img", "- audio:2"},     {"sheet.bin", "- audio:2,3"},
    {"sheet.cue", "- audio:2,3"},  {"table.ccd", "- audio:2,3"},   {"video.bin", "form2 audio:"},
    {"data.bin", "- audio:"},      {"data.iso", "- audio:"},       {"ecd.bin", "- audio:1"},
    {"ecd.img", "- audio:1"},      {"ecd-sheet.bin", "- audio:1"}, {"ecd-sheet.cue", "- audio:1"},
    {"ecd-hand.bin", "- audio:1"}, {"hand.bin", "- audio:2"},      {"early.bin", "- audio:2"},
    {"ecd-hand.cue", "- audio:1"}, {"hand.cue", "- audio:2"},
};

TEST_F(ImageLoss, EachKindOfImageIsJudgedByWhatItHolds) {
  for (const Fixture &image : kImages) {
    SCOPED_TRACE(image.name);
    EXPECT_EQ(Judged(dir / image.name), image.told);
  }
  // What each road keeps: a CD burn keeps everything; a DVD burn or a
  // layout from the files keeps no audio track.
  const std::string bare = dir / "bare.bin";
  EXPECT_EQ(Told(WhatRoadDrops(bare.c_str(), ImageRoad::TracksOntoCd)), "- audio:");
  EXPECT_EQ(Told(WhatRoadDrops(bare.c_str(), ImageRoad::SectorsOntoDvd)), "- audio:2");
  const std::string video = dir / "video.bin";
  EXPECT_EQ(Told(WhatRoadDrops(video.c_str(), ImageRoad::SectorsOntoDvd)), "form2 audio:");
  for (const char *name : {"bare.bin", "ecd.bin", "ecd-hand.bin", "early.bin"}) {
    SCOPED_TRACE(name);
    const std::string bin = dir / name;
    EXPECT_EQ(BurnImageRefusal(bin.c_str(), true), ISO_ERR_CD_SECTORS_ON_DVD);
    EXPECT_EQ(BurnImageRefusal(bin.c_str(), false), 0);
  }
}

// The audio tracks a conversion leaves out of its output rather than cuts:
// a BIN's music before its data track (bare, beside its sheet or the sheet
// of one data track, that sheet itself, under the generic reader's name,
// or the sound in the stored gap of a copy begun early), as the output
// starts at the volume.
// A track-table reader serves the sectors before the data track, and so
// does a BIN whose volume gives disc addresses (an Enhanced CD's second
// session): those are cut.
TEST_F(ImageLoss, AConversionTellsTheMusicBeforeTheVolumeItLeavesOut) {
  const testsupport::TinyIso iso = SmallVolume();
  const std::string data = testsupport::EncodeDataTrack(std::string(iso.bytes.begin(), iso.bytes.end()), 0);
  testsupport::WriteWholeFile(dir / "early-sound.bin",
                              testsupport::AudioTrack(150, 5) + data + testsupport::AudioTrack(300, 3));
  // A volume made for where it lies on the disc, behind 300 sectors of music.
  testsupport::TinyIso disc(324);
  disc.Primary(316, 318);
  disc.Terminator(317);
  const std::string volume(disc.bytes.begin() + 300 * 2048, disc.bytes.end());
  testsupport::WriteWholeFile(dir / "enhanced.bin",
                              testsupport::AudioTrack(300, 4) + testsupport::EncodeDataTrack(volume, 300));
  const auto told = [this](const char *name, ImageRoad road) {
    const SectorsBeyondData lost = WhatRoadDrops((dir / name).c_str(), road);
    std::string text = "out:";
    for (size_t i = 0; i < lost.LeftOutTracks.size(); ++i)
      text += (i ? "," : "") + std::to_string(lost.LeftOutTracks[i]);
    text += " cut:";
    const std::vector<int> cut = lost.CutTracks();
    for (size_t i = 0; i < cut.size(); ++i)
      text += (i ? "," : "") + std::to_string(cut[i]);
    return text;
  };
  const struct {
    const char *name;
    const char *converted;
  } cases[] = {{"bare.bin", "out: cut:2"},         {"sheet.bin", "out: cut:2,3"},  {"sheet.cue", "out: cut:2,3"},
               {"ecd.bin", "out:1 cut:"},          {"ecd.img", "out:1 cut:"},      {"ecd-sheet.bin", "out:1 cut:"},
               {"ecd-sheet.cue", "out: cut:1"},    {"ecd-hand.bin", "out:1 cut:"}, {"early.bin", "out: cut:2"},
               {"early-sound.bin", "out:1 cut:3"}, {"enhanced.bin", "out: cut:1"}, {"ecd-hand.cue", "out:1 cut:"},
               {"hand.cue", "out: cut:2"}};
  for (const auto &image : cases) {
    SCOPED_TRACE(image.name);
    EXPECT_EQ(told(image.name, ImageRoad::Converted), image.converted);
    // The roads that lay the image out or burn it leave every track alike.
    EXPECT_EQ(told(image.name, ImageRoad::SectorsOntoDvd).rfind("out: ", 0), 0u);
  }
}

// Every read the judgement makes of the file it reads fails once, in turn:
// the read is tried again and the answer is the one without the failure.
// Failing from that read on, the judgement is an error that names the file.
TEST_F(ImageLoss, AReadFailingOnceIsTriedAgainAndOneFailingForGoodIsAnError) {
  testsupport::RequirePeer("strace");
  for (const Fixture &image : kImages) {
    if (std::string(image.told) == "- audio:")
      continue; // nothing behind the volume is read
    SCOPED_TRACE(image.name);
    // The CUE sheet's and the CCD image's sectors lie in their data files.
    std::string file = dir / image.name;
    if (file.ends_with(".cue"))
      file = file.substr(0, file.size() - 4) + ".bin";
    if (file.ends_with(".ccd"))
      file = dir / "table.img";
    size_t reads = 0;
    {
      testsupport::FailingReadsHere counting(file, 0);
      ASSERT_EQ(Judged(dir / image.name), image.told);
      reads = counting.End();
    }
    ASSERT_GT(reads, 0u);
    for (unsigned n : testsupport::ReadsToFail(reads)) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
      {
        testsupport::FailingReadsHere once(file, n);
        EXPECT_EQ(Judged(dir / image.name), image.told);
      }
      testsupport::FailingReadsHere onward(file, n, true);
      const SectorsBeyondData lost = WhatRoadDrops((dir / image.name).c_str(), ImageRoad::Converted);
      onward.End();
      // The reader's own open may be what fails: the road says so then.
      if (lost.Error == 0)
        continue;
      EXPECT_EQ(lost.Error, ISO_ERR_READ);
      EXPECT_NE(lost.Failure.find(file), std::string::npos) << lost.Failure;
    }
  }
}

// The DVD burn's refusal of a BIN whose reads keep failing is the read
// error, never a burn of its audio and Form 2 sectors cut to data.
TEST_F(ImageLoss, ABurnRefusalWhoseReadsFailIsAReadError) {
  testsupport::RequirePeer("strace");
  for (const char *name : {"bare.bin", "video.bin", "ecd.bin"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    size_t reads = 0;
    {
      testsupport::FailingReadsHere counting(path, 0);
      ASSERT_EQ(BurnImageRefusal(path.c_str(), true), ISO_ERR_CD_SECTORS_ON_DVD);
      reads = counting.End();
    }
    for (unsigned n : testsupport::ReadsToFail(reads)) {
      SCOPED_TRACE("reads fail from read " + std::to_string(n) + " of " + std::to_string(reads));
      testsupport::FailingReadsHere onward(path, n, true);
      std::string failure;
      const int code = BurnImageRefusal(path.c_str(), true, &failure);
      onward.End();
      EXPECT_EQ(code, ISO_ERR_READ);
      EXPECT_NE(failure.find(path), std::string::npos) << failure;
    }
  }
}

// A BIN of 2^31 sectors whose volume is followed by a hole: the judgement
// passes over the hole unread. Read sector by sector, the hole would hold
// the program for most of an hour.
TEST_F(ImageLoss, ASparseBinOfTwoBillionSectorsIsJudgedWithoutReadingItsHole) {
  const testsupport::TinyIso iso = SmallVolume();
  const std::string volume(iso.bytes.begin(), iso.bytes.end());
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"huge-mode1.bin", testsupport::EncodeDataTrack(volume, 0)},
      {"huge-mode2.bin", testsupport::RawDataSectors(iso.bytes, 0, 2)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    testsupport::WriteWholeFile(path, c.bytes);
    std::filesystem::resize_file(path, (uint64_t(1) << 31) * kRawSectorBytes);
    EXPECT_EQ(Judged(path), "- audio:");
    // Sound at its very end is still found, behind the hole.
    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::OpenMode::ReadWrite));
    const std::string sound = testsupport::AudioTrack(1, 5);
    ASSERT_EQ(file.WriteAt(int64_t(((uint64_t(1) << 31) - 1) * kRawSectorBytes), sound.data(), sound.size()),
              sound.size());
    file.Close();
    EXPECT_EQ(Judged(path), "- audio:2");
    std::filesystem::remove(path);
  }
}

} // namespace
