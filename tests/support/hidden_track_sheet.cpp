#include "support/hidden_track_sheet.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/raw_track.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

namespace testsupport {

std::string WriteHiddenTrackSheet(const std::string &folder, const std::string &name, const std::string &volume) {
  constexpr uint32_t trackOne = kHiddenTrackTwo - kHiddenSectors;
  std::string bin;
  if (volume.empty()) {
    bin = AudioTrack(kHiddenSectors, 61) + AudioTrack(trackOne, 62);
  } else {
    EXPECT_LE(volume.size(), size_t(trackOne) * 2048) << "the volume does not fit track 1";
    // The sectors before INDEX 01 hold a pattern of their own, so a sector
    // put elsewhere on the disc shows.
    std::vector<uint8_t> before(size_t(kHiddenSectors) * 2048);
    for (size_t i = 0; i < before.size(); ++i)
      before[i] = uint8_t(i * 13 + i / 2048);
    std::string padded = volume;
    padded.resize(size_t(trackOne) * 2048, '\0');
    bin = RawDataSectors(before, 0, 1) + EncodeDataTrack(padded, kHiddenSectors);
  }
  bin += AudioTrack(kHiddenBinSectors - kHiddenTrackTwo, 63);
  WriteWholeFile(folder + "/" + name + ".bin", bin);
  WriteWholeFile(folder + "/" + name + ".cue", "FILE \"" + name + ".bin\" BINARY\n  TRACK 01 " +
                                                   (volume.empty() ? "AUDIO" : "MODE1/2352") +
                                                   "\n    INDEX 00 00:00:00\n    INDEX 01 00:08:00\n"
                                                   "  TRACK 02 AUDIO\n    INDEX 01 00:14:00\n");
  return bin;
}

} // namespace testsupport
