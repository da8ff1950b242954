// -b onto a disc too small for the image: every writable medium is judged by
// the free blocks its drive reports, not by the size such a disc usually
// has. An image that just fills the free room burns; one sector more is
// refused before anything is written, with the image's and the free
// space's sizes under "No enough disk space!", and the disc stays blank.
// thread lane: vesk reads the image ahead of the burn on a thread of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::ShellQuote;

class VeskDiscRoom : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    testsupport::WriteWholeFile(dir / "a.txt", "alpha");
    testsupport::RunPeer("xorriso -as mkisofs -quiet -J -R -o " + ShellQuote(dir / "small.iso") + " " +
                         ShellQuote(dir / "a.txt") + " 2>/dev/null");
    small = testsupport::ReadWholeFile(dir / "small.iso");
  }

  // A blank medium of the profile in the one drive; capacity 0 keeps the
  // profile's own.
  std::string NewMedium(const std::string &profile, uint32_t capacity) {
    const std::string medium = dir / ("m-" + profile);
    testsupport::RunPeer("rm -rf " + ShellQuote(medium) + " && " + ShellQuote(testsupport::EmudiscToolPath()) +
                         " new " + ShellQuote(medium) + " --profile " + profile +
                         (capacity ? " --capacity " + std::to_string(capacity) : "") + " >/dev/null");
    testsupport::WriteWholeFile(dir / "drives.txt", "vendor=ORVEK product=\"EMU WRITER\" medium=\"" + medium + "\"\n");
    return medium;
  }

  // An ISO image of `sectors` sectors: the small image, then a sparse tail.
  std::string SparseIso(uint64_t sectors) {
    const std::string path = dir / "room.iso";
    testsupport::WriteWholeFile(path, small);
    EXPECT_EQ(truncate(path.c_str(), off_t(sectors * 2048)), 0);
    return path;
  }

  std::string Info(const std::string &medium) {
    return testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " info " + ShellQuote(medium));
  }

  static std::string RefusalText(uint64_t needed, uint64_t free) {
    return "error - 'No enough disk space!'\r\n  The image needs " + std::to_string(needed) + " sectors (" +
           std::to_string(needed / 512) + " MB) on the disc; the disc has " + std::to_string(free) + " sectors (" +
           std::to_string(free / 512) + " MB) free.\r\n";
  }

  testsupport::ScratchDir dir;
  testsupport::EnvOverride drives{"ORVEK_DRIVES", (dir / "drives.txt").c_str()};
  testsupport::EnvOverride sleep{"ORVEK_SLEEP_SCALE", "0"};
  std::string small;
};

// The largest image each medium of 6,400 free blocks takes: a CD keeps its
// last block short of the lead-out; DVD-R and DVD+R pad the session with
// 4,096 zero sectors cut to a 16-sector boundary, DVD-RW with 4,096; a
// DVD+RW needs 150 blocks beyond the image.
struct RoomCase {
  const char *profile;
  uint64_t largest; // sectors of the largest image that burns
  uint64_t needed;  // blocks the burn needs for one sector more
};
constexpr uint32_t kFree = 6400;
const RoomCase kCases[] = {
    {"cd-r", kFree - 1, kFree + 1},      {"cd-rw", kFree - 1, kFree + 1},     {"dvd-r", kFree - 4081, kFree + 16},
    {"dvd-rw", kFree - 4096, kFree + 1}, {"dvd+r", kFree - 4081, kFree + 16}, {"dvd+rw", kFree - 150, kFree + 1},
};

TEST_F(VeskDiscRoom, AnImageThatFillsTheFreeRoomBurnsAndOneSectorMoreIsRefused) {
  for (const RoomCase &c : kCases) {
    SCOPED_TRACE(c.profile);
    std::string medium = NewMedium(c.profile, kFree);
    SparseIso(c.largest + 1);
    const testsupport::VeskRun refused = testsupport::RunVesk({"room.iso", "-b", "1"}, dir.path());
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(refused.out.find(RefusalText(c.needed, kFree)), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find('%'), std::string::npos) << refused.out; // not a sector was written
    EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
    EXPECT_EQ(testsupport::ReadWholeFile(medium + "/protocol.log"), "");

    medium = NewMedium(c.profile, kFree);
    SparseIso(c.largest);
    const testsupport::VeskRun burnt = testsupport::RunVesk({"room.iso", "-b", "1"}, dir.path());
    EXPECT_EQ(burnt.status, 0) << burnt.out << burnt.err;
    EXPECT_EQ(burnt.out.find("No enough disk space!"), std::string::npos) << burnt.out;
    EXPECT_EQ(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
    EXPECT_EQ(testsupport::ReadWholeFile(medium + "/protocol.log"), "");
  }
}

// The case: a 4,600 MiB image onto media of their real sizes (a
// DVD-R of 2,298,496 blocks among them), refused at once, and an 800 MiB
// one onto a CD. Sparse images keep this cheap.
TEST_F(VeskDiscRoom, ImagesLargerThanRealMediaAreRefusedAtOnce) {
  const struct {
    const char *profile;
    uint64_t sectors;
    uint64_t needed, free;
  } cases[] = {
      {"cd-r", 409600, 409601, 359849},     {"cd-rw", 409600, 409601, 359849},
      {"dvd-r", 2355200, 2359296, 2298496}, {"dvd-rw", 2355200, 2359296, 2298496},
      {"dvd+r", 2355200, 2359296, 2295104}, {"dvd+rw", 2355200, 2355350, 2295104},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.profile);
    const std::string medium = NewMedium(c.profile, 0);
    SparseIso(c.sectors);
    const testsupport::VeskRun refused = testsupport::RunVesk({"room.iso", "-b", "1"}, dir.path());
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(refused.out.find(RefusalText(c.needed, c.free)), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find('%'), std::string::npos) << refused.out;
    EXPECT_NE(Info(medium).find("disc blank"), std::string::npos) << Info(medium);
    EXPECT_EQ(testsupport::ReadWholeFile(medium + "/protocol.log"), "");
  }
  std::remove((dir / "room.iso").c_str());
}

} // namespace
