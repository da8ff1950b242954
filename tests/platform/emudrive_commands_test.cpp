// The emulated recorder's answers, byte for byte, as an MMC drive gives them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/emudrive/emulated_drive.h"
#include "platform/emudrive/medium_state.h"
#include "platform/emudrive/sector_store.h"
#include "support/drive_commands.h"
#include "support/emulated_media.h"
#include "support/scratch_dir.h"

namespace {

using namespace platform::emu;
using testsupport::DriveAnswer;
using testsupport::SendCommand;
using testsupport::TestTrack;

// "00 1a 01" -> bytes.
std::vector<uint8_t> Hex(const std::string &text) {
  // Skips spaces, then reads two characters at a time, so adjacent literals joined without a space
  // still split correctly: "20 20" "42" becomes "20 2042" and is read as 20, 20, 42; the loop test
  // is the same as i < size.
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size() + 1;) {
    while (i < text.size() && text[i] == ' ')
      ++i;
    if (i >= text.size())
      break;
    bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// A range past the end gives an empty vector, so a short answer fails the comparison instead of
// being read past its end.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &v, size_t at, size_t n) {
  return at + n <= v.size() ? std::vector<uint8_t>(v.begin() + at, v.begin() + at + n) : std::vector<uint8_t>();
}

// Each code packs the sense key, ASC and ASCQ into one byte each, the form SenseCode is compared
// in: 0x052400 is key 5, ASC 0x24, ASCQ 0.
constexpr uint32_t kNotReady = 0x023A00, kTrayOpen = 0x023A02, kInvalidOpcode = 0x052000, kLbaOutOfRange = 0x052100,
                   kInvalidField = 0x052400, kIllegalMode = 0x056400;

class EmulatedDriveTest : public ::testing::Test {
protected:
  // A drive from one drives-file line (its medium is dir/medium).
  std::unique_ptr<EmulatedDrive> Drive(const std::string &line = "") {
    std::vector<std::string> errors;
    // Every drive line starts with medium=medium, resolved against the scratch directory, so the
    // extra words only add options.
    std::vector<DriveConfig> configs = ParseDriveList("medium=medium " + line, dir.path(), errors);
    // The text after << is built only when the check fails, so errors.front() is never called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Returns nullptr when the line yields no drive; the tests dereference the result, so a bad
    // line crashes after the failed check.
    return configs.empty() ? nullptr : std::make_unique<EmulatedDrive>(configs[0]);
  }
  MediumState Disc(uint16_t profile, const std::vector<TestTrack> &tracks) {
    // Rewrites dir/medium; a drive made earlier notices the new disc on its next command, which
    // TrayAndMediumChanges relies on.
    return testsupport::WriteTestDisc(dir / "medium", profile, tracks);
  }
  // One data track and one audio track, one session.
  MediumState DataAndAudio() { return Disc(kProfileCdRom, {{TrackMode::Mode1, 300}, {TrackMode::Audio, 400}}); }
  // Two data sessions on a CD-R.
  MediumState TwoSessions(uint16_t profile = kProfileCdR) {
    // Tracks are {mode, blocks, session}: 300 blocks in session 1 and 200 in session 2.
    return Disc(profile, {{TrackMode::Mode1, 300, 1}, {TrackMode::Mode1, 200, 2}});
  }

  testsupport::ScratchDir dir;
};

// READ(10) puts the LBA big-endian in bytes 2 to 5 and the block count in bytes 7 and 8; buffer is
// how many bytes the host offers.
DriveAnswer Read10(EmulatedDrive &drive, uint32_t lba, uint16_t count, uint32_t buffer) {
  return SendCommand(drive,
                     {0x28, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0,
                      uint8_t(count >> 8), uint8_t(count), 0},
                     buffer);
}

// READ CD puts the expected sector type in bits 2 to 4 of byte 1, a 24-bit count in bytes 6 to 8,
// the field flags in byte 9 and the sub-channel selection in byte 10; 2700 bytes per sector leaves
// room for the largest answer tested, 2352 + 294 = 2646.
DriveAnswer ReadCd(EmulatedDrive &drive, uint32_t lba, uint32_t count, uint8_t flags, uint8_t type = 0,
                   uint8_t subchannel = 0) {
  return SendCommand(drive,
                     {0xBE, uint8_t(type << 2), uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba),
                      uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count), flags, subchannel, 0},
                     count * 2700);
}

// MSF is bit 1 of byte 1, the format is byte 2, the starting track or session is byte 6, and the
// allocation length in bytes 7 and 8 also sets the buffer size.
DriveAnswer ReadToc(EmulatedDrive &drive, uint8_t format, bool msf, uint8_t number, uint16_t length = 1024) {
  return SendCommand(
      drive, {0x43, uint8_t(msf ? 2 : 0), format, 0, 0, 0, number, uint8_t(length >> 8), uint8_t(length), 0}, length);
}

TEST_F(EmulatedDriveTest, InquiryAnswersTheConfiguredIdentification) {
  auto drive = Drive("vendor=ACME product=\"BURNER 9000\" revision=2.5");
  // The answer is 36 bytes long, so of the 255 bytes offered, 219 are left as residue.
  DriveAnswer a = SendCommand(*drive, {0x12, 0, 0, 0, 0xFF, 0}, 255);
  ASSERT_TRUE(a.Good());
  EXPECT_EQ(a.data, Hex("05 80 00 02 1f 00 00 00 41 43 4d 45 20 20 20 20"
                        "42 55 52 4e 45 52 20 39 30 30 30 20 20 20 20 20 32 2e 35 20"));
  EXPECT_EQ(a.result.residue, 255u - 36u);
}

TEST_F(EmulatedDriveTest, AnswersAreCutToAllocationLengthAndBuffer) {
  DataAndAudio();
  auto drive = Drive();
  struct Case {
    std::vector<uint8_t> cdb;
    uint32_t buffer;
    size_t moved;
  } cases[] = {
      {{0x12, 0, 0, 0, 8, 0}, 255, 8},                  // allocation shorter than the answer
      {{0x12, 0, 0, 0, 0xFF, 0}, 20, 20},               // buffer shorter than the answer
      {{0x12, 0, 0, 0, 0, 0}, 64, 0},                   // allocation 0 moves nothing
      {{0x43, 0, 0, 0, 0, 0, 1, 0, 12, 0}, 200, 12},    // READ TOC format 0, 12 of 28 bytes
      {{0x51, 0, 0, 0, 0, 0, 0, 0, 255, 0}, 255, 34},   // disc information, whole
      {{0x52, 1, 0, 0, 0, 1, 0, 0, 4, 0}, 64, 4},       // track information, header only
      {{0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 16, 0}, 256, 16}, // mode sense, cut inside the page
  };
  // The bytes moved are the least of the answer, the allocation length and the buffer; the residue
  // is the buffer bytes left over. For example, INQUIRY with allocation 8 into 255 bytes moves 8
  // and leaves 247.
  for (const Case &c : cases) {
    DriveAnswer a = SendCommand(*drive, c.cdb, c.buffer);
    ASSERT_TRUE(a.Good()) << std::hex << int(c.cdb[0]);
    EXPECT_EQ(a.data.size(), c.moved) << std::hex << int(c.cdb[0]);
    EXPECT_EQ(a.result.residue, c.buffer - c.moved) << std::hex << int(c.cdb[0]);
  }
}

TEST_F(EmulatedDriveTest, UnknownCommandsAreRefusedAsARealDriveDoes) {
  DataAndAudio();
  auto drive = Drive();
  // The drive does not answer these opcodes; each is sent as ten bytes with no data and has to get
  // the same fixed-format sense with CHECK CONDITION.
  for (uint8_t opcode : {0x3B, 0x5C, 0xA8, 0xFF}) {
    DriveAnswer a = SendCommand(*drive, {opcode, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0);
    EXPECT_TRUE(a.result.carried);
    EXPECT_EQ(a.result.status, platform::kScsiStatusCheckCondition);
    EXPECT_EQ(a.sense, Hex("70 00 05 00 00 00 00 0a 00 00 00 00 20 00 00 00 00 00")) << int(opcode);
  }
}

TEST_F(EmulatedDriveTest, WithoutMediumTheDriveIsNotReadyButAnswersAboutItself) {
  auto drive = Drive(); // the medium folder does not exist
  // Commands that need a medium fail with not ready, while INQUIRY, GET CONFIGURATION and READ
  // FORMAT CAPACITIES still answer.
  EXPECT_EQ(SendCommand(*drive, {0, 0, 0, 0, 0, 0}, 0).SenseCode(), kNotReady);
  EXPECT_EQ(Read10(*drive, 0, 1, 2048).SenseCode(), kNotReady);
  EXPECT_TRUE(SendCommand(*drive, {0x12, 0, 0, 0, 36, 0}, 36).Good());
  DriveAnswer config = SendCommand(*drive, {0x46, 2, 0, 0, 0, 0, 0, 4, 0, 0}, 1024);
  ASSERT_TRUE(config.Good());
  EXPECT_EQ(Slice(config.data, 6, 2), Hex("00 00")); // no current profile
  DriveAnswer formats = SendCommand(*drive, {0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, 252);
  ASSERT_TRUE(formats.Good());
  // A capacity list length of 8 means one 8-byte descriptor after the 4-byte header.
  EXPECT_EQ(formats.data[3], 8);
  EXPECT_EQ(formats.data[8] & 3, 3); // no medium present
}

TEST_F(EmulatedDriveTest, TocFormatZeroInBothAddressForms) {
  DataAndAudio();
  auto drive = Drive();
  // Track 2 starts at 0x12c = 300 and the lead-out at 0x2bc = 700, after DataAndAudio's 300 and
  // 400 blocks. The MSF form adds 150 blocks: 450 is 00:06:00 and 850 is 00:11:25, hence 0b 19.
  // The length 0x1a = 26 covers 2 header bytes and three 8-byte descriptors.
  EXPECT_EQ(ReadToc(*drive, 0, false, 1).data, Hex("00 1a 01 02 00 14 01 00 00 00 00 00 00 10 02 00 00 00 01 2c"
                                                   "00 10 aa 00 00 00 02 bc"));
  EXPECT_EQ(ReadToc(*drive, 0, true, 1).data, Hex("00 1a 01 02 00 14 01 00 00 00 02 00 00 10 02 00 00 00 06 00"
                                                  "00 10 aa 00 00 00 0b 19"));
  // Starting at track 2 drops track 1, starting at 0xAA gives the lead-out alone, and track 3 does
  // not exist.
  EXPECT_EQ(ReadToc(*drive, 0, false, 2).data, Hex("00 12 01 02 00 10 02 00 00 00 01 2c 00 10 aa 00 00 00 02 bc"));
  EXPECT_EQ(ReadToc(*drive, 0, false, 0xAA).data, Hex("00 0a 01 02 00 10 aa 00 00 00 02 bc"));
  EXPECT_EQ(ReadToc(*drive, 0, false, 3).SenseCode(), kInvalidField);
  EXPECT_EQ(ReadToc(*drive, 4, false, 0).SenseCode(), kInvalidField); // ATIP is not offered
}

TEST_F(EmulatedDriveTest, FullTocListsLeadInPointsOfEverySession) {
  TwoSessions();
  auto drive = Drive();
  // Format 2 uses 11-byte descriptors, so the length 0x70 = 112 is 2 + 10 * 11.
  DriveAnswer a = ReadToc(*drive, 2, false, 0);
  ASSERT_TRUE(a.Good());
  EXPECT_EQ(a.data, Hex("00 70 01 02"
                        "01 14 00 a0 00 00 00 00 01 00 00"
                        "01 14 00 a1 00 00 00 00 01 00 00"
                        "01 14 00 a2 00 00 00 00 00 06 00"
                        "01 14 00 01 00 00 00 00 00 02 00"
                        "01 54 00 b0 02 26 00 01 4f 3b 4a"
                        "01 50 00 c0 00 00 00 00 61 1b 00"
                        "02 14 00 a0 00 00 00 00 02 00 00"
                        "02 14 00 a1 00 00 00 00 02 00 00"
                        "02 14 00 a2 00 00 00 00 02 28 32"
                        "02 14 00 02 00 00 00 00 02 26 00"));
  // From session 2 on only that session's points.
  DriveAnswer second = ReadToc(*drive, 2, false, 2);
  // Session 2 has four descriptors: 2 + 4 * 11 = 46 = 0x2e.
  EXPECT_EQ(Slice(second.data, 0, 4), Hex("00 2e 01 02"));
  // Format 1 gives the first and last session and where the first track of the last session
  // starts: 0x2db4 = 11700.
  EXPECT_EQ(ReadToc(*drive, 1, false, 0).data, Hex("00 0a 01 02 00 14 02 00 00 00 2d b4"));
}

TEST_F(EmulatedDriveTest, PressedMultiSessionCdHasB0WithoutC0) {
  TwoSessions(kProfileCdRom);
  auto drive = Drive();
  DriveAnswer a = ReadToc(*drive, 2, true, 1);
  ASSERT_TRUE(a.Good());
  // Nine descriptors instead of the CD-R's ten.
  EXPECT_EQ(a.data.size(), 4u + 9 * 11);
  EXPECT_EQ(Slice(a.data, 4 + 4 * 11, 11), Hex("01 54 00 b0 02 26 00 00 02 28 32")); // max lead-out = disc end
}

TEST_F(EmulatedDriveTest, DvdHasNoFullToc) {
  Disc(kProfileDvdRom, {{TrackMode::Dvd, 100}});
  auto drive = Drive();
  EXPECT_EQ(ReadToc(*drive, 2, false, 0).SenseCode(), kInvalidField);
  // The DVD lists one track and a lead-out at 0x64 = 100, the track's length.
  EXPECT_EQ(ReadToc(*drive, 0, false, 1).data, Hex("00 12 01 01 00 14 01 00 00 00 00 00 00 14 aa 00 00 00 00 64"));
}

TEST_F(EmulatedDriveTest, ReadCdSelectsSectorFields) {
  Disc(kProfileCdRom, {{TrackMode::Mode1, 20}, {TrackMode::Mode2, 20}, {TrackMode::Audio, 20}});
  auto drive = Drive();
  // LBAs 5, 25 and 45 fall in the three 20-block tracks: Mode 1, Mode 2 and audio.
  std::vector<uint8_t> mode1 = testsupport::TestRawSector(5, TrackMode::Mode1);
  std::vector<uint8_t> form1 = testsupport::TestRawSector(25, TrackMode::Mode2);
  std::vector<uint8_t> audio = testsupport::TestRawSector(45, TrackMode::Audio);
  struct Case {
    uint32_t lba;
    uint8_t flags;
    std::vector<uint8_t> want;
  } cases[] = {
      {5, 0xF8, mode1},                   // raw
      {5, 0x10, Slice(mode1, 16, 2048)},  // user data only
      {5, 0xB0, Slice(mode1, 0, 2064)},   // sync, header, user data
      {5, 0x18, Slice(mode1, 16, 2336)},  // user data, EDC/ECC
      {25, 0xF8, form1},                  // raw Mode 2
      {25, 0x10, Slice(form1, 24, 2048)}, // form 1 user data
      {25, 0x50, Slice(form1, 16, 2056)}, // subheader, user data
      {45, 0xF8, audio},                  // audio as stored
      {45, 0x10, audio},                  // audio is all user data
  };
  for (const Case &c : cases) {
    // The flags follow READ CD byte 9: 0x80 sync, 0x20 header, 0x40 subheader, 0x10 user data,
    // 0x08 EDC/ECC; 0xF8 asks for all of them.
    DriveAnswer a = ReadCd(*drive, c.lba, 1, c.flags);
    ASSERT_TRUE(a.Good()) << c.lba << " " << int(c.flags);
    EXPECT_EQ(a.data, c.want) << c.lba << " " << int(c.flags);
  }
  // 0xFA adds 0x02, the C2 error pointers: 294 bytes after the raw sector.
  DriveAnswer c2 = ReadCd(*drive, 5, 1, 0xFA);
  EXPECT_EQ(c2.data.size(), 2352u + 294u);
  // Several sectors across a track change come back in order.
  DriveAnswer span = ReadCd(*drive, 19, 2, 0xF8);
  EXPECT_EQ(Slice(span.data, 2352, 2352), testsupport::TestRawSector(20, TrackMode::Mode2));
}

TEST_F(EmulatedDriveTest, ReadCdRefusesWhatADriveRefuses) {
  Disc(kProfileCdRom, {{TrackMode::Mode1, 20}, {TrackMode::Audio, 20}});
  auto drive = Drive();
  EXPECT_EQ(ReadCd(*drive, 0, 1, 0x80).SenseCode(), kInvalidField);       // sync without header
  EXPECT_EQ(ReadCd(*drive, 0, 1, 0x08).SenseCode(), kInvalidField);       // EDC without user data
  EXPECT_EQ(ReadCd(*drive, 0, 1, 0x10, 0, 2).SenseCode(), kInvalidField); // sub-channel
  EXPECT_EQ(ReadCd(*drive, 25, 1, 0x10, 2).SenseCode(), kIllegalMode);    // Mode 1 expected, audio found
  EXPECT_EQ(ReadCd(*drive, 5, 1, 0x10, 1).SenseCode(), kIllegalMode);     // CD-DA expected, Mode 1 found
  // The disc holds blocks 0 to 39.
  EXPECT_EQ(ReadCd(*drive, 40, 1, 0x10).SenseCode(), kLbaOutOfRange);
}

TEST_F(EmulatedDriveTest, Read10GivesUserDataOfDataTracksOnly) {
  TwoSessions();
  auto drive = Drive();
  // 299 is the last block of track 1.
  DriveAnswer a = Read10(*drive, 299, 1, 2048);
  ASSERT_TRUE(a.Good());
  EXPECT_EQ(a.data, testsupport::TestUserData(299));
  // A buffer that holds fewer blocks than asked for gets whole blocks only.
  DriveAnswer cut = Read10(*drive, 0, 3, 2 * 2048 + 100);
  ASSERT_TRUE(cut.Good());
  EXPECT_EQ(cut.data.size(), 2u * 2048);
  EXPECT_EQ(cut.result.residue, 100u);
  EXPECT_EQ(Read10(*drive, 299, 2, 4096).SenseCode(), kLbaOutOfRange);   // into the gap between sessions
  // Track 2 covers 11700 to 11899, so 11900 is the first block past the end and 11700 is the first
  // readable block of session 2.
  EXPECT_EQ(Read10(*drive, 11900, 1, 2048).SenseCode(), kLbaOutOfRange); // past the end
  EXPECT_TRUE(Read10(*drive, 11700, 1, 2048).Good());

  // Replaces the disc and makes a new drive for it; LBA 310 lies in the audio track that starts at
  // 300.
  DataAndAudio();
  auto audio = Drive();
  EXPECT_EQ(Read10(*audio, 310, 1, 2048).SenseCode(), kIllegalMode);
}

TEST_F(EmulatedDriveTest, ReadHeaderCapacityAndDvdBlocks) {
  Disc(kProfileCdRom, {{TrackMode::Mode1, 10}, {TrackMode::Mode2, 10}});
  auto drive = Drive();
  // READ HEADER gives the sector's mode and address: block 3 is Mode 1 in LBA form, and block 12
  // is Mode 2 in MSF form, where 12 + 150 = 162 is 00:02:12, hence 02 0c.
  EXPECT_EQ(SendCommand(*drive, {0x44, 0, 0, 0, 0, 3, 0, 0, 8, 0}, 8).data, Hex("01 00 00 00 00 00 00 03"));
  EXPECT_EQ(SendCommand(*drive, {0x44, 2, 0, 0, 0, 12, 0, 0, 8, 0}, 8).data, Hex("02 00 00 00 00 00 02 0c"));
  // READ CAPACITY answers with the last block, 0x13 = 19 of 20, and a block length of 0x800 =
  // 2048.
  EXPECT_EQ(SendCommand(*drive, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8).data, Hex("00 00 00 13 00 00 08 00"));

  Disc(kProfileDvdRom, {{TrackMode::Dvd, 40}});
  auto dvd = Drive();
  EXPECT_EQ(Read10(*dvd, 39, 1, 2048).data, testsupport::TestUserData(39));
  // 0x27 = 39, the last of 40 blocks.
  EXPECT_EQ(SendCommand(*dvd, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8).data, Hex("00 00 00 27 00 00 08 00"));
}

TEST_F(EmulatedDriveTest, DiscInformationOfPressedAndBlankMedia) {
  DataAndAudio();
  auto drive = Drive();
  EXPECT_EQ(SendCommand(*drive, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34).data,
            Hex("00 20 0e 01 01 01 02 20 00 00 00 00 00 00 00 00 ff ff ff ff ff ff ff ff"
                "00 00 00 00 00 00 00 00 00 00"));

  MediumState blank;
  blank.profile = kProfileCdRw;
  // 359849 blocks plus 150 is 359999, which is 79:59:74 (79 * 4500 + 59 * 75 + 74), the 4f 3b 4a
  // in the disc information; the track information shows 359849 as 0x57da9.
  blank.capacity = 359849;
  blank.disc = DiscStatus::Blank;
  blank.erasable = true;
  std::string error;
  ASSERT_TRUE(SaveMediumState(dir / "medium", blank, &error)) << error;
  auto empty = Drive();
  EXPECT_EQ(Slice(SendCommand(*empty, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34).data, 0, 24),
            Hex("00 20 10 01 01 01 01 20 00 00 00 00 00 00 00 00 00 61 1b 00 00 4f 3b 4a"));
  // The invisible track of a blank disc is the whole medium, writable from 0.
  EXPECT_EQ(Slice(SendCommand(*empty, {0x52, 1, 0, 0, 0, 0xFF, 0, 0, 48, 0}, 48).data, 0, 28),
            Hex("00 2e 01 01 00 04 4f 01 00 00 00 00 00 00 00 00 00 05 7d a9 00 00 00 00 00 05 7d a9"));
  // A blank disc has no TOC to read.
  EXPECT_EQ(ReadToc(*empty, 0, false, 1).SenseCode(), kInvalidField);
}

TEST_F(EmulatedDriveTest, TrackInformationByNumberAddressAndSession) {
  TwoSessions();
  auto drive = Drive();
  // Track 2 of TwoSessions starts at 0x2db4 = 11700 and is 0xc8 = 200 blocks long.
  const std::string second = "00 2e 02 02 00 04 01 00 00 00 2d b4 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 c8";
  // The same track is asked for three ways: by number (type 1), by an LBA inside it, 0x2dc0 =
  // 11712 (type 0), and by session 2 (type 2).
  for (std::vector<uint8_t> cdb : {std::vector<uint8_t>{0x52, 1, 0, 0, 0, 2, 0, 0, 48, 0},
                                   std::vector<uint8_t>{0x52, 0, 0, 0, 0x2D, 0xC0, 0, 0, 48, 0},
                                   std::vector<uint8_t>{0x52, 2, 0, 0, 0, 2, 0, 0, 48, 0}})
    EXPECT_EQ(Slice(SendCommand(*drive, cdb, 48).data, 0, 28), Hex(second));
  // A closed disc has no invisible track.
  EXPECT_EQ(SendCommand(*drive, {0x52, 1, 0, 0, 0, 0xFF, 0, 0, 48, 0}, 48).SenseCode(), kInvalidField);
  // LBA 0x1000 = 4096 lies in the gap between block 299 and block 11700.
  EXPECT_EQ(SendCommand(*drive, {0x52, 0, 0, 0, 0x10, 0, 0, 0, 48, 0}, 48).SenseCode(), kLbaOutOfRange);
}

TEST_F(EmulatedDriveTest, ProfileListMarksTheCurrentProfile) {
  TwoSessions(kProfileCdR);
  auto writer = Drive("kind=writer");
  // RT 2 starting at feature 0 gives only the profile list, with the current profile flagged.
  EXPECT_EQ(SendCommand(*writer, {0x46, 2, 0, 0, 0, 0, 0, 4, 0, 0}, 1024).data,
            Hex("00 00 00 2c 00 00 00 09 00 00 03 24 00 1b 00 00 00 1a 00 00 00 14 00 00 00 13 00 00"
                "00 11 00 00 00 10 00 00 00 0a 00 00 00 09 01 00 00 08 00 00"));
  // A reader sees the same disc as a CD-ROM.
  auto reader = Drive("kind=reader");
  EXPECT_EQ(SendCommand(*reader, {0x46, 2, 0, 0, 0, 0, 0, 4, 0, 0}, 1024).data,
            Hex("00 00 00 10 00 00 00 08 00 00 03 08 00 10 00 00 00 08 01 00"));
}

// Feature codes of a GET CONFIGURATION answer.
std::vector<uint16_t> FeatureCodes(const std::vector<uint8_t> &answer) {
  std::vector<uint16_t> codes;
  // Skips the 8-byte header; each descriptor is 4 bytes plus the additional length in its byte 3,
  // and a descriptor cut short by the buffer ends the walk.
  for (size_t at = 8; at + 4 <= answer.size(); at += 4 + answer[at + 3])
    codes.push_back(uint16_t(answer[at] << 8 | answer[at + 1]));
  return codes;
}

TEST_F(EmulatedDriveTest, CurrentFeaturesFollowTheMedium) {
  auto has = [](const std::vector<uint16_t> &codes, uint16_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  DataAndAudio();
  auto cd = Drive();
  // RT 1 lists only the features that are current for the medium.
  std::vector<uint16_t> current = FeatureCodes(SendCommand(*cd, {0x46, 1, 0, 0, 0, 0, 0, 4, 0, 0}, 1024).data);
  EXPECT_TRUE(has(current, 0x001E));
  EXPECT_TRUE(has(current, 0x001D));
  EXPECT_FALSE(has(current, 0x001F));
  EXPECT_FALSE(has(current, 0x002E)); // a pressed disc takes no writing
  // RT 0 starting at 0x1E lists every feature from there on.
  std::vector<uint16_t> from = FeatureCodes(SendCommand(*cd, {0x46, 0, 0, 0x1E, 0, 0, 0, 4, 0, 0}, 1024).data);
  EXPECT_EQ(from.front(), 0x001E);
  EXPECT_TRUE(has(from, 0x001F)); // all features, current or not

  MediumState blank;
  blank.profile = kProfileCdR;
  blank.capacity = 1000;
  blank.disc = DiscStatus::Blank;
  std::string error;
  ASSERT_TRUE(SaveMediumState(dir / "medium", blank, &error)) << error;
  auto writer = Drive();
  std::vector<uint8_t> mastering(1024);
  DriveAnswer a = SendCommand(*writer, {0x46, 2, 0, 0x2E, 0, 0, 0, 4, 0, 0}, 1024);
  EXPECT_EQ(Slice(a.data, 8, 8), Hex("00 2e 01 04 66 00 0f ff")); // current, session at once

  // Random writable: current on a formatted DVD+RW only, up to its last block.
  for (DiscStatus status : {DiscStatus::Blank, DiscStatus::Complete}) {
    MediumState plus;
    plus.profile = kProfileDvdPlusRw;
    plus.capacity = 5000;
    plus.disc = status;
    if (status != DiscStatus::Blank) {
      plus.sessions.push_back(SessionState{1, SessionStatus::Complete, 4800});
      plus.tracks.push_back(TrackState{1, 1, 0, 4800, 4, TrackMode::Dvd});
    }
    ASSERT_TRUE(SaveMediumState(dir / "medium", plus, &error)) << error;
    auto dvd = Drive();
    // RT 2 gives only the feature asked for, 0x20, as one 16-byte descriptor.
    DriveAnswer r = SendCommand(*dvd, {0x46, 2, 0, 0x20, 0, 0, 0, 4, 0, 0}, 1024);
    ASSERT_EQ(r.data.size(), 8u + 16u);
    const bool formatted = status != DiscStatus::Blank;
    // Formatted, the last block is 0x12bf = 4799 of the 4800-block track and the current bit is
    // set; blank, it is 0 and not current.
    EXPECT_EQ(Slice(r.data, 8, 16), Hex(formatted ? "00 20 01 0c 00 00 12 bf 00 00 08 00 00 10 00 00"
                                                  : "00 20 00 0c 00 00 00 00 00 00 08 00 00 10 00 00"));
  }
}

TEST_F(EmulatedDriveTest, CapabilitiesPageListsWriteSpeeds) {
  // The write speeds come back as 0x160d = 5645 and 0x0b06 = 2822, the read speed as 0x1b90 = 7056
  // and the buffer as 0x1000 = 4096.
  auto writer = Drive("write_speeds=5645,2822 read_speed=7056 buffer_kb=4096");
  DriveAnswer a = SendCommand(*writer, {0x5A, 0, 0x2A, 0, 0, 0, 0, 1, 0, 0}, 256);
  ASSERT_TRUE(a.Good());
  EXPECT_EQ(a.data, Hex("00 2e 00 00 00 00 00 00"
                        "2a 26 1f 17 f1 03 29 00 1b 90 01 00 10 00 1b 90 00 00 16 0d 16 0d 00 00 00 00 00 00"
                        "16 0d 00 02 00 00 16 0d 00 00 0b 06"));
  auto reader = Drive("kind=reader");
  DriveAnswer r = SendCommand(*reader, {0x5A, 0, 0x2A, 0, 0, 0, 0, 1, 0, 0}, 256);
  // The reader's page is 32 bytes after the 8-byte header.
  EXPECT_EQ(r.data.size(), 8u + 32u);
  EXPECT_EQ(r.data[8 + 3], 0); // writes nothing
  EXPECT_EQ(SendCommand(*reader, {0x5A, 0, 0x05, 0, 0, 0, 0, 1, 0, 0}, 256).SenseCode(), kInvalidField);
  EXPECT_TRUE(SendCommand(*writer, {0x5A, 0, 0x05, 0, 0, 0, 0, 1, 0, 0}, 256).Good()); // write parameters
  // Write speed descriptors of GET PERFORMANCE, two asked for of two.
  DriveAnswer p = SendCommand(*writer, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 0}, 1024);
  EXPECT_EQ(p.data, Hex("00 00 00 24 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1b 90 00 00 16 0d"
                        "00 00 00 00 00 00 00 00 00 00 1b 90 00 00 0b 06"));
}

TEST_F(EmulatedDriveTest, FaultTogglesBehaveAsConfigured) {
  DataAndAudio();
  auto attention = Drive("unit_attention");
  EXPECT_TRUE(SendCommand(*attention, {0x12, 0, 0, 0, 36, 0}, 36).Good()); // INQUIRY passes through
  // The first TEST UNIT READY gets the attention once; the next one finds the drive ready.
  EXPECT_EQ(SendCommand(*attention, {0, 0, 0, 0, 0, 0}, 0).SenseCode(), 0x062900u);
  EXPECT_TRUE(SendCommand(*attention, {0, 0, 0, 0, 0, 0}, 0).Good());

  auto slow = Drive("becoming_ready=2");
  // becoming_ready=2 gives two answers of 0x020401 before the drive is ready.
  EXPECT_EQ(SendCommand(*slow, {0, 0, 0, 0, 0, 0}, 0).SenseCode(), 0x020401u);
  EXPECT_EQ(SendCommand(*slow, {0, 0, 0, 0, 0, 0}, 0).SenseCode(), 0x020401u);
  EXPECT_TRUE(SendCommand(*slow, {0, 0, 0, 0, 0, 0}, 0).Good());

  auto terse = Drive("answer_limit=10");
  // answer_limit cuts command answers to 10 bytes.
  EXPECT_EQ(SendCommand(*terse, {0x12, 0, 0, 0, 0xFF, 0}, 255).data.size(), 10u);
  EXPECT_EQ(Read10(*terse, 0, 1, 2048).data.size(), 2048u); // sector data is not cut

  auto plain = Drive("no_get_performance");
  // no_get_performance makes GET PERFORMANCE fail as an unknown opcode.
  EXPECT_EQ(SendCommand(*plain, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 0}, 64).SenseCode(), kInvalidOpcode);
}

TEST_F(EmulatedDriveTest, TrayAndMediumChanges) {
  DataAndAudio();
  auto drive = Drive();
  EXPECT_TRUE(SendCommand(*drive, {0x1B, 0, 0, 0, 0x02, 0}, 0).Good()); // eject
  EXPECT_EQ(SendCommand(*drive, {0, 0, 0, 0, 0, 0}, 0).SenseCode(), kTrayOpen);
  EXPECT_TRUE(SendCommand(*drive, {0x1B, 0, 0, 0, 0x03, 0}, 0).Good()); // load
  // After a load the change is reported once, then the drive is ready again.
  EXPECT_EQ(SendCommand(*drive, {0, 0, 0, 0, 0, 0}, 0).SenseCode(), 0x062800u);
  EXPECT_TRUE(SendCommand(*drive, {0, 0, 0, 0, 0, 0}, 0).Good());

  EXPECT_TRUE(SendCommand(*drive, {0x1E, 0, 0, 0, 0x01, 0}, 0).Good()); // prevent removal
  // While removal is prevented, an eject is refused with 0x055302.
  EXPECT_EQ(SendCommand(*drive, {0x1B, 0, 0, 0, 0x02, 0}, 0).SenseCode(), 0x055302u);

  // Another disc put into the folder is noticed with a unit attention.
  Disc(kProfileCdRom, {{TrackMode::Mode1, 50}});
  EXPECT_EQ(SendCommand(*drive, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8).SenseCode(), 0x062800u);
  // The second READ CAPACITY reads the new 50-block disc: its last block is 0x31 = 49.
  EXPECT_EQ(SendCommand(*drive, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8).data, Hex("00 00 00 31 00 00 08 00"));
}

// The medium folder is shared with whoever set the medium up: a link at one of
// the drive's file names never makes the drive write into the file it names.
TEST_F(EmulatedDriveTest, LinksInTheMediumFolderAreNeverWrittenThrough) {
  const std::string victim = dir / "victim";
  testsupport::WriteWholeFile(victim, "keep");
  const std::string medium = dir / "medium";
  for (const char *log : {"", "protocol_log=burn.log"}) {
    TwoSessions(); // closed sessions: a CLOSE SESSION is a questionable command
    // Without protocol_log the log is protocol.log; with it, burn.log. Either one is made a link
    // to victim before the drive starts.
    const std::string name = *log ? "burn.log" : "protocol.log";
    ASSERT_EQ(::symlink(victim.c_str(), (medium + "/" + name).c_str()), 0);
    auto drive = Drive(log);
    // TEST UNIT READY and then CLOSE SESSION; afterwards victim must still hold "keep".
    SendCommand(*drive, {0, 0, 0, 0, 0, 0}, 0);
    SendCommand(*drive, {0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}, 0);
    EXPECT_EQ(testsupport::ReadWholeFile(victim), "keep") << name;
    ::unlink((medium + "/" + name).c_str());
  }

  // The sector file and the state file behind links are no medium at all.
  TwoSessions();
  const std::string sectors = medium + "/" + kSectorFile;
  ASSERT_EQ(::rename(sectors.c_str(), (dir / "real-sectors").c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), sectors.c_str()), 0);
  SectorStore store;
  // A writable open through a link fails, and a read-only open succeeds but the read fails instead
  // of returning data.
  EXPECT_FALSE(store.Open(medium, 2048, true));
  // Read, the sectors behind the link are ones the drive cannot give, as
  // on a disc it cannot read: never zeros taken for data.
  EXPECT_TRUE(store.Open(medium, 2048, false));
  std::vector<uint8_t> sector(2048, 1);
  EXPECT_FALSE(store.Read(0, 1, sector.data()));
  ASSERT_EQ(::unlink(sectors.c_str()), 0);
  ASSERT_EQ(::mkfifo(sectors.c_str(), 0600), 0); // would block an open without O_NONBLOCK
  // A writable open of a FIFO is refused instead of blocking.
  EXPECT_FALSE(store.Open(medium, 2048, true));

  const std::string state = medium + "/" + kMediumStateFile;
  const std::string saved = testsupport::ReadWholeFile(state);
  ASSERT_EQ(::rename(state.c_str(), (dir / "real-state").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "real-state").c_str(), state.c_str()), 0);
  MediumState loaded;
  std::string error;
  // Even a link to the real state file is refused, and a drive on this folder is not ready.
  EXPECT_FALSE(LoadMediumState(medium, loaded, &error));
  EXPECT_EQ(SendCommand(*Drive(), {0, 0, 0, 0, 0, 0}, 0).SenseCode(), kNotReady);
  // Saving replaces the link with a file of its own.
  ASSERT_EQ(::unlink(state.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), state.c_str()), 0);
  // Parses the saved text back so it can be written through SaveMediumState.
  ASSERT_TRUE(ParseMediumState(saved, loaded, &error)) << error;
  EXPECT_TRUE(SaveMediumState(medium, loaded, &error)) << error;
  EXPECT_EQ(testsupport::ReadWholeFile(victim), "keep");
  struct stat st;
  // lstat looks at the name itself, not at whatever a link would point to.
  ASSERT_EQ(::lstat(state.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(testsupport::ReadWholeFile(state), saved);
}

} // namespace
