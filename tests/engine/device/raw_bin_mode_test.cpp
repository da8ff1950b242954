// The look at a BIN that decides how a CD burn writes it (as its raw
// sectors, or as 2048-byte ones) while its reads fail, each in turn, as a
// failing disk fails them (strace, attached to this process, injects EIO):
// it tells the layout it tells without the failure, or that the BIN could
// not be read; never that a BIN of raw sectors holds 2048-byte ones, which
// would cut a Video CD's Form 2 sectors on the disc.
#include <gtest/gtest.h>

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

// RawBinMode of path with the failAt-th read of it failing (0: none).
uint32_t LookWithFailingRead(const std::string &path, unsigned failAt, size_t &reads) {
  testsupport::FailingReadsHere failing(path, failAt);
  const uint32_t mode = RawBinMode(path.c_str());
  reads = failing.End();
  return mode;
}

TEST(RawBinMode, AFailedReadIsNeverTakenForABinOf2048ByteSectors) {
  testsupport::RequirePeer("strace");
  testsupport::ScratchDir dir;
  testsupport::TinyIso iso(40);
  iso.Primary(16, 18);
  iso.Terminator(17);
  const std::string volume(iso.bytes.begin(), iso.bytes.end());
  const struct {
    const char *name;
    std::string bytes;
    uint32_t mode;
  } cases[] = {
      {"mode1.bin", testsupport::EncodeDataTrack(volume, 0), CUE_MODE_1},
      {"mode2.bin", testsupport::RawDataSectors(iso.bytes, 0, 2), CUE_MODE_2},
      {"plain.bin", volume, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    testsupport::WriteWholeFile(path, c.bytes);
    size_t reads = 0;
    ASSERT_EQ(LookWithFailingRead(path, 0, reads), c.mode);
    ASSERT_GT(reads, 0u);
    for (unsigned n : testsupport::ReadsToFail(reads)) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
      size_t seen = 0;
      const uint32_t mode = LookWithFailingRead(path, n, seen);
      EXPECT_TRUE(mode == c.mode || mode == kRawBinUnreadable) << mode;
    }
  }
}

} // namespace
