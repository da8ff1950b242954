// Sectors the emulated recorder cannot give, as a real drive answers for
// them: a read of the medium's sector file that fails (a failing disk under
// it; strace, attached to this process, injects EIO) is a medium error, as a
// scratched sector is, never zeros; sectors past the end of the sparse file
// were never written and read as zeros; the lead-out, lead-in and pregap
// between sessions hold no sector a READ reaches.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/emudrive/emulated_drive.h"
#include "platform/emudrive/medium_state.h"
#include "platform/emudrive/sector_store.h"
#include "support/drive_commands.h"
#include "support/emulated_media.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace {

using namespace platform::emu;
using testsupport::DriveAnswer;
using testsupport::SendCommand;

constexpr uint32_t kUnrecoveredRead = 0x031100, kLbaOutOfRange = 0x052100;

// The read commands a program reads a disc's sectors with.
struct ReadCommand {
  const char *name;
  std::vector<uint8_t> (*cdb)(uint32_t lba, uint32_t count);
  uint32_t sector_bytes; // what one sector gives
  bool cd_only;          // a DVD drive refuses it on a DVD whatever the address
};

std::vector<uint8_t> Read10Cdb(uint32_t lba, uint32_t count) {
  return {0x28,         0, uint8_t(lba >> 24),  uint8_t(lba >> 16), uint8_t(lba >> 8),
          uint8_t(lba), 0, uint8_t(count >> 8), uint8_t(count),     0};
}

// READ CD of the user data of any sector type.
std::vector<uint8_t> ReadCdCdb(uint32_t lba, uint32_t count) {
  return {0xBE,
          0,
          uint8_t(lba >> 24),
          uint8_t(lba >> 16),
          uint8_t(lba >> 8),
          uint8_t(lba),
          uint8_t(count >> 16),
          uint8_t(count >> 8),
          uint8_t(count),
          0x10,
          0,
          0};
}

// READ HEADER reads the sector for its mode byte; count is always one.
std::vector<uint8_t> ReadHeaderCdb(uint32_t lba, uint32_t) {
  return {0x44, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0, 8, 0};
}

const ReadCommand kReads[] = {
    {"READ(10)", Read10Cdb, 2048, false},
    {"READ CD", ReadCdCdb, 2048, true},
    {"READ HEADER", ReadHeaderCdb, 0, true},
};

class UnreadableSectors : public ::testing::Test {
protected:
  std::unique_ptr<EmulatedDrive> Drive() {
    std::vector<std::string> errors;
    std::vector<DriveConfig> configs = ParseDriveList("medium=medium", dir.path(), errors);
    EXPECT_TRUE(errors.empty());
    return configs.empty() ? nullptr : std::make_unique<EmulatedDrive>(configs[0]);
  }
  DriveAnswer Send(EmulatedDrive &drive, const ReadCommand &read, uint32_t lba, uint32_t count) {
    return SendCommand(drive, read.cdb(lba, count), read.sector_bytes ? count * read.sector_bytes : 8);
  }
  std::string Sectors() const { return dir / (std::string("medium/") + kSectorFile); }

  testsupport::ScratchDir dir;
};

// Each read command meets a sector file whose next read fails: 03/11/00,
// no data. The same read once the file reads again gives the sectors.
TEST_F(UnreadableSectors, AFailedReadOfTheMediumFileIsAMediumError) {
  testsupport::RequirePeer("strace");
  testsupport::WriteTestDisc(dir / "medium", kProfileCdRom, {{TrackMode::Mode1, 200}});
  for (const ReadCommand &read : kReads) {
    SCOPED_TRACE(read.name);
    auto drive = Drive();
    SendCommand(*drive, {0, 0, 0, 0, 0, 0}, 0); // the power-on attention, and the medium loaded
    const uint32_t count = read.sector_bytes ? 100 : 1;
    DriveAnswer failed;
    {
      testsupport::FailingReadsHere failing(Sectors(), 1);
      failed = Send(*drive, read, 30, count);
      EXPECT_EQ(failing.End(), 1u) << "the one read of the command";
    }
    EXPECT_FALSE(failed.Good());
    EXPECT_EQ(failed.SenseCode(), kUnrecoveredRead);
    EXPECT_TRUE(failed.data.empty());

    const DriveAnswer again = Send(*drive, read, 30, count);
    ASSERT_TRUE(again.Good()) << std::hex << again.SenseCode();
    if (read.sector_bytes) {
      ASSERT_EQ(again.data.size(), size_t(count) * 2048);
      for (uint32_t i : {0u, 63u, 64u, 99u})
        EXPECT_EQ(std::vector<uint8_t>(again.data.begin() + i * 2048, again.data.begin() + (i + 1) * 2048),
                  testsupport::TestUserData(30 + i))
            << i;
    } else {
      EXPECT_EQ(again.data[0], 1) << "Mode 1";
    }
  }

  // The store says so to whoever reads it directly.
  SectorStore store;
  ASSERT_TRUE(store.Open(dir / "medium", 2352, false));
  std::vector<uint8_t> raw(2352, 0xEE);
  {
    testsupport::FailingReadsHere failing(Sectors(), 1);
    EXPECT_FALSE(store.Read(5, 1, raw.data()));
  }
  EXPECT_TRUE(store.Read(5, 1, raw.data()));
}

// A track recorded further than its sector file reaches (its last sectors
// written as zeros, which the store never stores) reads zeros there, in the
// read that runs from stored sectors into them and in one wholly past them.
TEST_F(UnreadableSectors, SectorsPastTheEndOfTheFileReadAsZeros) {
  testsupport::WriteTestDisc(dir / "medium", kProfileCdRom, {{TrackMode::Mode1, 200}});
  ASSERT_EQ(::truncate(Sectors().c_str(), 150 * 2352 + 1000), 0); // ends inside sector 150
  auto drive = Drive();
  SendCommand(*drive, {0, 0, 0, 0, 0, 0}, 0);
  const DriveAnswer across = Send(*drive, kReads[0], 140, 20);
  ASSERT_TRUE(across.Good()) << std::hex << across.SenseCode();
  ASSERT_EQ(across.data.size(), 20u * 2048);
  EXPECT_EQ(std::vector<uint8_t>(across.data.begin(), across.data.begin() + 2048), testsupport::TestUserData(140));
  EXPECT_EQ(std::vector<uint8_t>(across.data.begin() + 11 * 2048, across.data.end()),
            std::vector<uint8_t>(9 * 2048, 0));
  const DriveAnswer past = Send(*drive, kReads[1], 180, 20);
  ASSERT_TRUE(past.Good()) << std::hex << past.SenseCode();
  EXPECT_EQ(past.data, std::vector<uint8_t>(20 * 2048, 0));
}

// A sector file that is not there was never written: its sectors read as
// zeros. One that is there but cannot be opened (a link, which the drive
// never follows, or a folder) holds sectors the drive cannot give: every
// read is a medium error, never zeros.
TEST_F(UnreadableSectors, ASectorFileThatIsThereButCannotBeOpenedIsAMediumError) {
  const struct Case {
    const char *name;
    void (*put)(const std::string &sectors, const std::string &elsewhere);
    bool readable;
  } cases[] = {
      {"missing", [](const std::string &sectors, const std::string &) { std::remove(sectors.c_str()); }, true},
      {"a link to the sectors",
       [](const std::string &sectors, const std::string &elsewhere) {
         ASSERT_EQ(::rename(sectors.c_str(), elsewhere.c_str()), 0);
         ASSERT_EQ(::symlink(elsewhere.c_str(), sectors.c_str()), 0);
       },
       false},
      {"a folder",
       [](const std::string &sectors, const std::string &) {
         std::remove(sectors.c_str());
         ASSERT_EQ(::mkdir(sectors.c_str(), 0755), 0);
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir own;
    const std::string medium = own / "medium";
    testsupport::WriteTestDisc(medium, kProfileCdRom, {{TrackMode::Mode1, 200}});
    c.put(medium + "/" + kSectorFile, own / "elsewhere.bin");
    std::vector<std::string> errors;
    std::vector<DriveConfig> configs = ParseDriveList("medium=medium", own.path(), errors);
    ASSERT_EQ(configs.size(), 1u);
    EmulatedDrive drive(configs[0]);
    SendCommand(drive, {0, 0, 0, 0, 0, 0}, 0);
    for (const ReadCommand &read : kReads) {
      SCOPED_TRACE(read.name);
      const DriveAnswer answer = Send(drive, read, 30, 1);
      if (c.readable) {
        ASSERT_TRUE(answer.Good()) << std::hex << answer.SenseCode();
        if (read.sector_bytes) {
          EXPECT_EQ(answer.data, std::vector<uint8_t>(2048, 0));
        }
      } else {
        EXPECT_FALSE(answer.Good());
        EXPECT_EQ(answer.SenseCode(), kUnrecoveredRead);
        EXPECT_TRUE(answer.data.empty());
      }
    }
  }
}

// Between two sessions lie the first one's lead-out, the second one's
// lead-in and its first track's pregap (on a DVD-R, the border-out and
// border-in): every read command that reaches into them, from a recorded
// sector or from inside, is refused as an address no READ reaches (as one
// past the disc's last sector), never answered with zeros; the sectors on
// either side read.
TEST_F(UnreadableSectors, TheGapBetweenSessionsAnswersAnError) {
  struct Disc {
    const char *name;
    uint16_t profile;
    bool cd;
  } discs[] = {{"CD-ROM", kProfileCdRom, true}, {"CD-R", kProfileCdR, true}, {"DVD-R", kProfileDvdR, false}};
  for (const Disc &disc : discs) {
    const MediumState state = testsupport::WriteTestDisc(
        dir / "medium", disc.profile,
        {{TrackMode::Mode1, 300, 1}, {TrackMode::Mode1, 100, 2}, {TrackMode::Mode1, 100, 3}});
    ASSERT_EQ(state.sessions.size(), 3u);
    auto drive = Drive();
    SendCommand(*drive, {0, 0, 0, 0, 0, 0}, 0);
    for (size_t s = 0; s + 1 < state.sessions.size(); ++s) {
      const uint32_t leadout = state.sessions[s].leadout, next = state.tracks[s + 1].start;
      const uint32_t addresses[] = {leadout, leadout + 1, leadout + 6750, (leadout + next) / 2, next - 150, next - 1};
      for (const ReadCommand &read : kReads) {
        if (read.cd_only && !disc.cd)
          continue;
        for (uint32_t lba : addresses) {
          SCOPED_TRACE(std::string(disc.name) + " " + read.name + " at " + std::to_string(lba));
          EXPECT_EQ(Send(*drive, read, lba, 1).SenseCode(), kLbaOutOfRange);
        }
        if (read.sector_bytes) { // from the last sector before the gap, and across it whole
          EXPECT_EQ(Send(*drive, read, leadout - 1, 2).SenseCode(), kLbaOutOfRange) << read.name;
          EXPECT_EQ(Send(*drive, read, leadout - 1, next - leadout + 2).SenseCode(), kLbaOutOfRange) << read.name;
        }
        EXPECT_TRUE(Send(*drive, read, leadout - 1, 1).Good()) << read.name;
        EXPECT_TRUE(Send(*drive, read, next, 1).Good()) << read.name;
      }
    }
  }
}

} // namespace
