// The looks at a BIN that decide how a CD burn writes it (as its raw
// sectors, or as 2048-byte ones; without a CUE sheet beside it, as the
// tracks its sectors show) while its reads fail, each in turn, as a failing
// disk fails them (strace, attached to this process, injects EIO): each
// tells what it tells without the failure, or that the BIN could not be
// read; never that a BIN of raw sectors holds 2048-byte ones, which would
// cut a Video CD's Form 2 sectors on the disc, nor one data track over a
// data + audio CD.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/raw_burn_tracks.h"
#include "engine/image/cue_file.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/raw_track.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

// A look at the file at path, told as text.
using Look = std::function<std::string(const std::string &path)>;

// The look at path with the failAt-th read of it failing (0: none).
std::string LookWithFailingRead(const Look &look, const std::string &path, unsigned failAt, size_t &reads) {
  testsupport::FailingReadsHere failing(path, failAt);
  const std::string told = look(path);
  reads = failing.End();
  return told;
}

// Writes bytes at path and looks at it: without a failure it tells
// expected; with each of its reads failing in turn, expected or unreadable.
void ExpectEveryFailedReadTellsTheSameOrUnreadable(const Look &look, const std::string &path, const std::string &bytes,
                                                   const std::string &expected, const std::string &unreadable) {
  testsupport::WriteWholeFile(path, bytes);
  size_t reads = 0;
  ASSERT_EQ(LookWithFailingRead(look, path, 0, reads), expected);
  ASSERT_GT(reads, 0u);
  for (unsigned n : testsupport::ReadsToFail(reads)) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    size_t seen = 0;
    const std::string told = LookWithFailingRead(look, path, n, seen);
    EXPECT_TRUE(told == expected || told == unreadable) << told;
  }
}

// A volume of 40 sectors: system area, primary descriptor, terminator.
testsupport::TinyIso SmallVolume() {
  testsupport::TinyIso iso(40);
  iso.Primary(16, 18);
  iso.Terminator(17);
  return iso;
}

TEST(RawBinMode, AFailedReadIsNeverTakenForABinOf2048ByteSectors) {
  testsupport::RequirePeer("strace");
  testsupport::ScratchDir dir;
  const testsupport::TinyIso iso = SmallVolume();
  const std::string volume(iso.bytes.begin(), iso.bytes.end());
  const struct {
    const char *name;
    std::string bytes;
    uint32_t mode;
  } cases[] = {
      {"mode1.bin", testsupport::EncodeDataTrack(volume, 0), CUE_MODE_1},
      {"mode2.bin", testsupport::RawDataSectors(iso.bytes, 0, 2), CUE_MODE_2},
      {"plain.bin", volume, 0},
      // Its data track behind the music of a CD, or behind the gap before a
      // disc's first track.
      {"music-first.bin", testsupport::AudioTrack(300, 3) + testsupport::EncodeDataTrack(volume, 0), CUE_MODE_1},
      {"early.bin", std::string(150 * 2352, '\0') + testsupport::RawDataSectors(iso.bytes, 0, 2), CUE_MODE_2},
  };
  const Look mode = [](const std::string &path) { return std::to_string(RawBinMode(path.c_str())); };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectEveryFailedReadTellsTheSameOrUnreadable(mode, dir / c.name, c.bytes, std::to_string(c.mode),
                                                  std::to_string(kRawBinUnreadable));
  }
}

// Each track of what RawBurnTracks gives as "number:mode@start", in order;
// "none" for nothing.
std::string TrackOutline(const std::string &path) {
  const std::unique_ptr<OrvekCUEFile> tracks = RawBurnTracks(path.c_str());
  if (!tracks)
    return "none";
  std::string outline;
  for (const _CUE_TRACK_INFO &track : tracks->Tracks)
    outline += (outline.empty() ? "" : " ") + std::to_string(track.TrackNumber) + ":" + std::to_string(track.Mode) +
               "@" + std::to_string(track.StartSector);
  return outline;
}

// A BIN without a sheet beside it holds a data track over its volume and
// the data sectors behind it, and the sound of a data + audio CD behind
// them (sectors without a sync pattern) as an audio track; zeros padding
// the file are no sound. Sound before the volume (a CD whose music comes
// first) is audio track 1; a gap before the volume without sound (a copy
// that starts 150 sectors before the disc's first track) puts the data
// track behind it. A sheet of one data track, as people write by hand for
// any BIN, does not hide what the sectors show, beside the BIN or chosen
// itself.
TEST(RawBinTracks, ABareBinHoldsTheTracksItsSectorsShow) {
  testsupport::RequirePeer("strace");
  testsupport::ScratchDir dir;
  const testsupport::TinyIso iso = SmallVolume();
  const std::string data = testsupport::EncodeDataTrack(std::string(iso.bytes.begin(), iso.bytes.end()), 0);
  // Two seconds of empty Mode 1 sectors behind the volume, as a disc's data
  // track ends before an audio track, whose pregap is silence.
  const std::string gap = testsupport::EncodeDataTrack(std::string(150 * 2048, '\0'), 40);
  const std::string silence(75 * 2352, '\0');
  const std::string sound = testsupport::AudioTrack(300, 3);
  const std::string early(150 * 2352, '\0');
  const std::string framedGap = testsupport::EncodeDataTrack(std::string(150 * 2048, '\0'), 0);
  const struct {
    const char *name;
    std::string bytes;
    const char *tracks;
    bool handSheet = false;
  } cases[] = {
      {"data.bin", data, "1:2@0"},
      {"padded.bin", data + silence, "1:2@0"},
      {"mixed.bin", data + sound, "1:2@0 2:0@40"},
      {"gap.bin", data + gap + silence + sound, "1:2@0 2:0@190"},
      {"mode2.bin", testsupport::RawDataSectors(iso.bytes, 0, 2) + sound, "1:3@0 2:0@40"},
      {"music-first.bin", sound + data, "1:0@0 2:2@300"},
      {"music-around.bin", sound + gap + data + sound, "1:0@0 2:2@450 3:0@490"},
      {"early.bin", early + data + sound, "1:2@150 2:0@190"},
      {"early-framed.bin", framedGap + data + sound, "1:2@150 2:0@190"},
      {"early-data.bin", early + data, "1:2@150"},
      {"hand-music-first.bin", sound + data, "1:0@0 2:2@300", true},
      {"hand-mixed.bin", data + sound, "1:2@0 2:0@40", true},
      {"hand-data.bin", data, "1:2@0", true},
  };
  // The sheet beside the BIN at path, chosen in its place.
  const Look sheet = [](const std::string &path) { return TrackOutline(path.substr(0, path.size() - 4) + ".cue"); };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.handSheet) {
      const std::string name = c.name;
      testsupport::WriteWholeFile(dir / (name.substr(0, name.size() - 4) + ".cue"),
                                  "FILE \"" + name + "\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    }
    ExpectEveryFailedReadTellsTheSameOrUnreadable(TrackOutline, dir / c.name, c.bytes, c.tracks, "none");
    if (c.handSheet)
      ExpectEveryFailedReadTellsTheSameOrUnreadable(sheet, dir / c.name, c.bytes, c.tracks, "none");
  }
}

} // namespace
