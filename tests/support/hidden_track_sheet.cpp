#include "support/hidden_track_sheet.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/audio_fixtures.h"
#include "support/raw_track.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

namespace testsupport {

namespace {

constexpr uint32_t kTrackOneSectors = kHiddenTrackTwo - kHiddenSectors;

// The sheet's text over the data file named in file ("x.bin" BINARY).
std::string HiddenTrackCue(const std::string &file, const char *firstType) {
  return "FILE " + file + "\n  TRACK 01 " + firstType +
         "\n    INDEX 00 00:00:00\n    INDEX 01 00:08:00\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:14:00\n";
}

// Track 2's sound, from its INDEX 01 to the data's end.
std::string HiddenTrackTail() { return AudioTrack(kHiddenBinSectors - kHiddenTrackTwo, 63); }

} // namespace

std::string WriteHiddenTrackSheet(const std::string &folder, const std::string &name, const std::string &volume) {
  std::string bin;
  if (volume.empty()) {
    bin = AudioTrack(kHiddenSectors, 61) + AudioTrack(kTrackOneSectors, 62);
  } else {
    EXPECT_LE(volume.size(), size_t(kTrackOneSectors) * 2048) << "the volume does not fit track 1";
    // The sectors before INDEX 01 hold a pattern of their own, so a sector
    // put elsewhere on the disc shows.
    std::vector<uint8_t> before(size_t(kHiddenSectors) * 2048);
    for (size_t i = 0; i < before.size(); ++i)
      before[i] = uint8_t(i * 13 + i / 2048);
    std::string padded = volume;
    padded.resize(size_t(kTrackOneSectors) * 2048, '\0');
    bin = RawDataSectors(before, 0, 1) + EncodeDataTrack(padded, kHiddenSectors);
  }
  bin += HiddenTrackTail();
  WriteWholeFile(folder + "/" + name + ".bin", bin);
  WriteWholeFile(folder + "/" + name + ".cue",
                 HiddenTrackCue("\"" + name + ".bin\" BINARY", volume.empty() ? "AUDIO" : "MODE1/2352"));
  return bin;
}

std::string WriteHiddenTrackWaveSheet(const std::string &folder, const std::string &name) {
  const std::string sound = AudioTrack(kHiddenSectors, 61) + AudioTrack(kTrackOneSectors, 62) + HiddenTrackTail();
  WriteWholeFile(folder + "/" + name + ".wav", PcmWav(sound));
  WriteWholeFile(folder + "/" + name + ".cue", HiddenTrackCue("\"" + name + ".wav\" WAVE", "AUDIO"));
  return sound;
}

} // namespace testsupport
