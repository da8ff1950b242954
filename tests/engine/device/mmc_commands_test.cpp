// Every command routine's command block, parameter data and result rule,
// checked against a scripted drive.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/device/mmc_commands.h"
#include "support/scripted_drive.h"

namespace {

using MmcCommands = ScriptedDriveTest;

// One row per routine: how to call it, and what the scripted drive must record for each command it
// sends.
struct BlockCase {
  const char *name;
  std::function<void(_CDC_HANDLE1 *)> call;
  std::vector<std::string> cdbs; // one per command sent, hex
  // The recorded transfer direction. The out data is compared only when it is 1.
  uint32_t direction;
  // The buffer length handed to the transport, which can differ from the allocation field in the
  // command block.
  uint32_t data_length;
  uint32_t sense_length;     // 18, or 0 for commands sent without a sense area
  std::string data_out = ""; // hex of the parameter data, for out commands
};

// Room for eight raw 2352-byte sectors, which is what caps the cut ReadCDRaw case at eight.
uint8_t g_buffer[8 * 2352];
// Eight bytes of parameter data shared by the out commands, so their expected data is always
// 0006000000000000.
const uint8_t g_params[8] = {0, 6, 0, 0, 0, 0, 0, 0};

std::vector<BlockCase> BlockCases() {
  // Rows are blocks, format type, descriptor type and parameter. FormatUnit sends each row as 8
  // bytes with the format type shifted left by two and no descriptor type, so 0x26 becomes 0x98
  // and 0x10 becomes 0x40.
  static const _CDC_FORMAT_CAPACITY_DESCRIPTOR rows[2] = {{0x00112233, 0x26, 0, 0x000800}, {0x10, 0x10, 2, 0xABCDEF}};
  // 24 bytes of storage, but SendCueSheet is given 8, and only those 8 appear in the data out.
  static const uint8_t cue[24] = {0x41, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00};
  // Sent as a 28-byte block: the first field in byte 0 followed by three zero bytes, then each of
  // the six others as a big-endian 32-bit word, so 1000 becomes 000003e8.
  _CDC_STREAMING_DESC streaming{0x04, 1, 0x2000, 0x3000, 1000, 1500, 1000};
  // StartStopUnit puts 02 in byte 4 for 1 and 03 for any other value. ModeSelect sets PF (0x10)
  // and SP (0x01) in byte 1 only for arguments equal to 1. ReadToc sends format 0x12 as 02. Counts
  // larger than the buffer holds are cut to whole blocks: 9 blocks in 4196 bytes become 2, and 100
  // raw sectors in g_buffer become 8. WriteBlocks writes LBA -150 in two's complement, ffffff6a.
  return {
      {"TestUnitReady",
       [](auto d) {
         // TestUnitReady needs an output byte even though only the command block is checked.
         uint8_t r = 0;
         TestUnitReady(d, r);
       },
       {"000000000000"},
       1,
       0,
       18},
      {"StartStopUnit eject", [](auto d) { StartStopUnit(d, 1); }, {"1b0000000200"}, 1, 0, 18},
      {"StartStopUnit load", [](auto d) { StartStopUnit(d, 0); }, {"1b0000000300"}, 1, 0, 18},
      {"StartStopUnit other", [](auto d) { StartStopUnit(d, 7); }, {"1b0000000300"}, 1, 0, 18},
      {"ModeSelect PF SP",
       [](auto d) { ModeSelect(d, 1, 1, g_params, 8); },
       {"55110000000000000800"},
       1,
       8,
       18,
       "0006000000000000"},
      {"ModeSelect PF",
       [](auto d) { ModeSelect(d, 1, 0, g_params, 8); },
       {"55100000000000000800"},
       1,
       8,
       18,
       "0006000000000000"},
      {"ModeSelect neither",
       [](auto d) { ModeSelect(d, 2, 3, g_params, 8); },
       {"55000000000000000800"},
       1,
       8,
       18,
       "0006000000000000"},
      {"SetCDSpeed", [](auto d) { SetCDSpeed(d, 0x1234, 0xFFFF); }, {"bb001234ffff000000000000"}, 0, 0, 0},
      {"RezeroUnit", [](auto d) { RezeroUnit(d); }, {"010000000000"}, 0, 0, 18},
      {"ReadDiscInformation",
       [](auto d) {
         // ReadDiscInformation asks for 255 bytes. Like SetCDSpeed, SynchronizeCache and the two
         // MODE SENSE users, it is sent without a sense area.
         _CDC_DISC_INFO i;
         ReadDiscInformation(d, i);
       },
       {"5100000000000000ff00"},
       0,
       255,
       0},
      {"SynchronizeCache", [](auto d) { SynchronizeCache(d); }, {"35000000000000000000"}, 0, 0, 0},
      {"GetDriveCapabilities",
       [](auto d) {
         // MODE SENSE(10) for page 0x2A with a 256-byte allocation; GetWriteSpeeds sends the
         // identical block.
         _CDC_CAPABILITIES c;
         GetDriveCapabilities(d, c);
       },
       {"5a002a00000000010000"},
       0,
       256,
       0},
      {"GetWriteSpeeds",
       [](auto d) {
         _CDC_CAPABILITIES c;
         _Array<_CDC_WRITE_SPEED_DESC> l;
         GetWriteSpeeds(d, c, l);
       },
       {"5a002a00000000010000"},
       0,
       256,
       0},
      {"ReadCapacity",
       [](auto d) {
         // ReadCapacity hands the transport a 200-byte buffer, though the answer it reads is eight
         // bytes.
         uint32_t a, b;
         ReadCapacity(d, a, b);
       },
       {"25000000000000000000"},
       0,
       200,
       18},
      {"ReadFullToc", [](auto d) { ReadFullToc(d, 3); }, {"43000200000003040000"}, 0, 1024, 18},
      {"ReadSessionInfo", [](auto d) { ReadSessionInfo(d, 1); }, {"43000100000001002000"}, 0, 32, 18},
      {"ReadToc", [](auto d) { ReadToc(d, 0x12, 5, g_buffer, 100); }, {"43000200000005006400"}, 0, 100, 18},
      {"ReadBlocks",
       [](auto d) { ReadBlocks(d, 0x01020304, 3, g_buffer, 3 * 2048); },
       {"28000102030400000300"},
       0,
       3 * 2048,
       18},
      {"ReadBlocks cut to the buffer",
       [](auto d) { ReadBlocks(d, 16, 9, g_buffer, 2 * 2048 + 100); },
       {"28000000001000000200"},
       0,
       2 * 2048 + 100,
       18},
      {"ReadHeaderMode",
       [](auto d) {
         // LBA 0x10 goes in bytes 2..5 and the 1024-byte allocation in bytes 7..8.
         uint8_t m;
         ReadHeaderMode(d, 0x10, m);
       },
       {"440000000010000400000000"},
       0,
       1024,
       18},
      {"ReadCDRaw",
       [](auto d) { ReadCDRaw(d, 0x10, 2, g_buffer, 2 * 2352); },
       {"be0000000010000002f80000"},
       0,
       2 * 2352,
       18},
      {"ReadCDRaw cut to the buffer",
       [](auto d) { ReadCDRaw(d, 0, 100, g_buffer, sizeof g_buffer); },
       {"be0000000000000008f80000"},
       0,
       sizeof g_buffer,
       18},
      {"ReadFormatCapacities",
       [](auto d) {
         _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> l;
         ReadFormatCapacities(d, l);
       },
       {"23000000000000040000"},
       0,
       1024,
       18},
      {"GetPerformance",
       [](auto d) {
         _CDC_PERFORMANCE p;
         GetPerformance(d, p);
       },
       {"ac0000000000000000320300"},
       0,
       1024,
       18},
      {"SetStreaming",
       [streaming](auto d) { SetStreaming(d, streaming); },
       {"b60000000000000000001c00"},
       1,
       28,
       18,
       "04000000000000010000200000003000000003e8000005dc000003e8"},
      {"FormatUnit",
       [](auto d) { FormatUnit(d, rows, 2); },
       {"041100000000"},
       1,
       20,
       18,
       "00800010"
       "0011223398000800"
       "0000001040abcdef"},
      {"GetProfiles",
       [](auto d) {
         // GetProfiles uses request type 2 in byte 1. HasFeature, SupportsReadCd and
         // GetFeatureDescriptor all send type 1 starting from feature 0, whatever feature they
         // look for, and search the whole answer.
         _Array<_CDC_DEVICE_PROFILE> l;
         GetProfiles(d, l);
       },
       {"46020000000000040000"},
       0,
       1024,
       18},
      {"HasFeature", [](auto d) { HasFeature(d, 0x1E); }, {"46010000000000040000"}, 0, 1024, 18},
      {"SupportsReadCd", [](auto d) { SupportsReadCd(d); }, {"46010000000000040000"}, 0, 1024, 18},
      {"GetFeatureDescriptor",
       [](auto d) { GetFeatureDescriptor(d, 0x2E, g_buffer, 16); },
       {"46010000000000040000"},
       0,
       1024,
       18},
      {"ReadTrackInformation",
       [](auto d) { ReadTrackInformation(d, 0x12345678, 0x11, g_buffer, 1024); },
       {"52011234567800004000"},
       0,
       1024,
       18},
      {"ReadTrackInfo",
       [](auto d) {
         // Track 5 goes into the address bytes 2..5 with address type 1 in byte 1;
         // ReadInvisibleTrackInfo sends 0xFF there.
         _CDC_TRACK_INFO t;
         ReadTrackInfo(d, 5, 1, t);
       },
       {"52010000000500004000"},
       0,
       255,
       18},
      {"ReadInvisibleTrackInfo",
       [](auto d) {
         _CDC_TRACK_INFO t;
         ReadInvisibleTrackInfo(d, t);
       },
       {"5201000000ff00004000"},
       0,
       255,
       18},
      {"WriteBlocks in the lead-in gap",
       [](auto d) { WriteBlocks(d, -150, 2, g_params, 8, 1); },
       {"2a00ffffff6a00000200"},
       1,
       8,
       18,
       "0006000000000000"},
      {"ReserveTrack", [](auto d) { ReserveTrack(d, 0x1000); }, {"53000000000000100000"}, 1, 0, 18},
      {"CloseTrackSession track", [](auto d) { CloseTrackSession(d, 1, 1, 0, 7); }, {"5b010100000700000000"}, 1, 0, 18},
      {"CloseTrackSession session",
       [](auto d) { CloseTrackSession(d, 0, 0, 1, 0); },
       {"5b000200000000000000"},
       1,
       0,
       18},
      {"BlankDisc immediate", [](auto d) { BlankDisc(d, 1); }, {"a11100000000000000000000"}, 1, 0, 18},
      {"BlankDisc", [](auto d) { BlankDisc(d, 0); }, {"a10100000000000000000000"}, 1, 0, 18},
      {"SendCueSheet", [](auto d) { SendCueSheet(d, cue, 8); }, {"5d000000000000000800"}, 1, 8, 18, "4100001400000000"},
  };
}

// Every command is expected with size 52 and timeout 7200. The data and sense presence flags must
// match whether their lengths are nonzero.
TEST_F(MmcCommands, EachRoutineSendsItsCommandBlock) {
  for (const BlockCase &c : BlockCases()) {
    // Cleared per case, because the drive's record of sent commands accumulates across calls.
    drive.sent.clear();
    c.call(drive.Handle());
    ASSERT_EQ(drive.sent.size(), c.cdbs.size()) << c.name;
    for (size_t i = 0; i < c.cdbs.size(); ++i) {
      const SentCommand &s = drive.sent[i];
      EXPECT_EQ(ScriptedDrive::Hex(s.cdb), c.cdbs[i]) << c.name;
      EXPECT_EQ(s.size, 52u) << c.name;
      EXPECT_EQ(s.timeout, 7200u) << c.name;
      EXPECT_EQ(s.direction, c.direction) << c.name;
      EXPECT_EQ(s.data_length, c.data_length) << c.name;
      EXPECT_EQ(s.has_data, c.data_length != 0) << c.name;
      EXPECT_EQ(s.sense_length, c.sense_length) << c.name;
      EXPECT_EQ(s.has_sense, c.sense_length != 0) << c.name;
      if (c.direction == 1) {
        EXPECT_EQ(ScriptedDrive::Hex(s.data_out), c.data_out) << c.name;
      }
    }
  }
}

TEST_F(MmcCommands, ReadTocEntriesAsksForAllTracksInBothAddressForms) {
  std::vector<uint8_t> answer(804, 0);
  answer[1] = 10;
  answer[2] = 3;
  answer[3] = 3;
  drive.ThenData(answer);
  uint8_t first = 1, last = 0;
  _Array<_CDC_TOC_DESC> list;
  ASSERT_TRUE(ReadTocEntries(drive.Handle(), first, last, list));
  ASSERT_EQ(drive.sent.size(), 2u);
  // 804 bytes: 99 tracks and the lead-out; the MSF pass starts at the first
  // track the LBA pass reported.
  EXPECT_EQ(ScriptedDrive::Hex(drive.sent[0].cdb), "43000000000001032400");
  // The second block sets the MSF bit (0x02 in byte 1) and start track 3 in byte 6. Both blocks
  // use 0x0324 = 804 as the allocation.
  EXPECT_EQ(ScriptedDrive::Hex(drive.sent[1].cdb), "43020000000003032400");
  EXPECT_EQ(drive.sent[0].data_length, 804u);
}

// A buffer smaller than one block cuts the count to 0, and a count of 0 returns true without
// sending anything.
TEST_F(MmcCommands, NothingIsSentForBuffersBelowOneBlock) {
  EXPECT_TRUE(ReadBlocks(drive.Handle(), 0, 1, g_buffer, 2047));
  EXPECT_TRUE(ReadBlocks(drive.Handle(), 0, 0, g_buffer, 4096));
  EXPECT_TRUE(ReadCDRaw(drive.Handle(), 0, 1, g_buffer, 2351));
  EXPECT_TRUE(ReadCDRaw(drive.Handle(), 0, 0, g_buffer, 2352));
  EXPECT_TRUE(drive.sent.empty());
}

// 8192 rows of eight bytes are 65536 bytes, one more than the 16-bit parameter length holds, so
// the call fails before sending.
TEST_F(MmcCommands, FormatUnitRefusesMoreRowsThanItsLengthFieldHolds) {
  std::vector<_CDC_FORMAT_CAPACITY_DESCRIPTOR> rows(8192);
  EXPECT_FALSE(FormatUnit(drive.Handle(), rows.data(), 8192));
  EXPECT_TRUE(drive.sent.empty());
}

// After ShutdownDeviceLayer these five routines return false without sending and leave their
// outputs as given. RezeroUnit is not among them and still sends its one command.
TEST_F(MmcCommands, RoutinesMarkedStateSendNothingBeforeTheLayerStarts) {
  ShutdownDeviceLayer();
  uint8_t ready = 7;
  _CDC_DISC_INFO disc;
  _CDC_CAPABILITIES caps;
  uint32_t a = 0, b = 0;
  uint8_t first = 1, last = 0;
  _Array<_CDC_TOC_DESC> toc;
  EXPECT_FALSE(TestUnitReady(drive.Handle(), ready));
  EXPECT_FALSE(ReadDiscInformation(drive.Handle(), disc));
  EXPECT_FALSE(GetDriveCapabilities(drive.Handle(), caps));
  EXPECT_FALSE(ReadCapacity(drive.Handle(), a, b));
  EXPECT_FALSE(ReadTocEntries(drive.Handle(), first, last, toc));
  EXPECT_TRUE(drive.sent.empty());
  EXPECT_EQ(ready, 7);
  // The others still send.
  EXPECT_TRUE(RezeroUnit(drive.Handle()));
  EXPECT_EQ(drive.sent.size(), 1u);
}

// Result rules: what each routine makes of the answer's status and sense.
struct ResultCase {
  const char *name;
  std::function<bool(_CDC_HANDLE1 *)> call;
  ScriptedAnswer answer;
  bool expected;
};

// kGood carries status 1, the plain success value. kNotCarried has its first field false, which
// every routine below treats as a failure.
const ScriptedAnswer kGood{true, 1, {}, {}};
const ScriptedAnswer kNotCarried{false, 0, {}, {}};
const ScriptedAnswer kNotReady{true, 1, {}, SenseOf(2, 0x3A)};
const ScriptedAnswer kIllegal{true, 1, {}, SenseOf(5, 0x20)};
const ScriptedAnswer kStatusError{true, 4, {}, {}};

// Routines differ in what fails them. Most fail on sense, while SetStreaming, FormatUnit,
// CloseTrackSession and BlankDisc ignore it, and SetCDSpeed and SynchronizeCache still return true
// on status 4. A request that is not carried fails each routine tested with it here.
TEST_F(MmcCommands, ResultRules) {
  const ResultCase cases[] = {
      {"StartStopUnit good", [](auto d) { return StartStopUnit(d, 1); }, kGood, true},
      {"StartStopUnit sense", [](auto d) { return StartStopUnit(d, 1); }, kNotReady, false},
      {"StartStopUnit not carried", [](auto d) { return StartStopUnit(d, 1); }, kNotCarried, false},
      {"ModeSelect sense", [](auto d) { return ModeSelect(d, 1, 0, g_params, 8); }, kIllegal, false},
      {"SetCDSpeed ignores status", [](auto d) { return SetCDSpeed(d, 1, 1); }, kStatusError, true},
      {"SetCDSpeed not carried", [](auto d) { return SetCDSpeed(d, 1, 1); }, kNotCarried, false},
      {"RezeroUnit sense", [](auto d) { return RezeroUnit(d); }, kNotReady, false},
      {"SynchronizeCache", [](auto d) { return SynchronizeCache(d); }, kStatusError, true},
      {"ReadToc sense", [](auto d) { return ReadToc(d, 0, 1, g_buffer, 64); }, kIllegal, false},
      {"ReadToc good", [](auto d) { return ReadToc(d, 0, 1, g_buffer, 64); }, kGood, true},
      {"ReadBlocks sense", [](auto d) { return ReadBlocks(d, 0, 1, g_buffer, 2048); }, kIllegal, false},
      {"ReadCDRaw sense", [](auto d) { return ReadCDRaw(d, 0, 1, g_buffer, 2352); }, kIllegal, false},
      {"ReadCDRaw not carried", [](auto d) { return ReadCDRaw(d, 0, 1, g_buffer, 2352); }, kNotCarried, false},
      {"SetStreaming ignores sense", [](auto d) { return SetStreaming(d, _CDC_STREAMING_DESC()); }, kIllegal, true},
      {"FormatUnit ignores sense", [](auto d) { return FormatUnit(d, nullptr, 0); }, kIllegal, true},
      {"CloseTrackSession ignores sense", [](auto d) { return CloseTrackSession(d, 0, 1, 0, 1); }, kIllegal, true},
      {"BlankDisc ignores sense", [](auto d) { return BlankDisc(d, 0); }, kIllegal, true},
      {"SendCueSheet sense", [](auto d) { return SendCueSheet(d, g_params, 8); }, kIllegal, false},
      {"WriteBlocks sense", [](auto d) { return WriteBlocks(d, 0, 1, g_buffer, 2048); }, kIllegal, false},
      {"ReserveTrack good", [](auto d) { return ReserveTrack(d, 10); }, kGood, true},
  };
  for (const ResultCase &c : cases) {
    drive.Otherwise(c.answer);
    EXPECT_EQ(c.call(drive.Handle()), c.expected) << c.name;
  }
}

// Flag bits are masked, so 0xC1 counts as success, but 0x12 does not. A not-ready sense still
// returns true with ready 0. A unit attention that keeps returning, or a request not carried,
// returns false and leaves ready untouched.
TEST_F(MmcCommands, TestUnitReadyTellsReadyNotReadyAndFailure) {
  struct Case {
    ScriptedAnswer answer;
    bool result;
    uint8_t ready;
  } cases[] = {
      {kGood, true, 1},
      {{true, 0xC1, {}, {}}, true, 1},             // flag bits are masked off
      {kNotReady, true, 0},                        // no disc: still true
      {{true, 4, {}, SenseOf(2, 4, 1)}, true, 0},  // becoming ready
      {{true, 1, {}, SenseOf(6, 0x28)}, false, 9}, // unit attention
      {{true, 0x12, {}, {}}, false, 9},            // only plain success counts
      {kNotCarried, false, 9},
  };
  for (const Case &c : cases) {
    drive.Otherwise(c.answer);
    // 9 marks an output the routine did not write.
    uint8_t ready = 9;
    EXPECT_EQ(TestUnitReady(drive.Handle(), ready), c.result);
    EXPECT_EQ(ready, c.ready);
  }
}

// A unit attention is the drive's notice of a disc change: the command goes
// again, a bounded number of times.
TEST_F(MmcCommands, AUnitAttentionSendsTheCommandAgain) {
  drive.ThenSense(SenseOf(6, 0x28));
  drive.Otherwise(kGood);
  uint8_t ready = 9;
  EXPECT_TRUE(TestUnitReady(drive.Handle(), ready));
  EXPECT_EQ(ready, 1);
  // One notice and then a good answer: two commands in all.
  EXPECT_EQ(drive.sent.size(), 2u);
  // Stacked notices (a reset, then a new disc) are taken too.
  drive.sent.clear();
  drive.ThenSense(SenseOf(6, 0x29));
  drive.ThenSense(SenseOf(6, 0x28));
  EXPECT_TRUE(StartStopUnit(drive.Handle(), 0));
  // Two notices in a row, then a good answer: three commands.
  EXPECT_EQ(drive.sent.size(), 3u);
  // A drive that never stops reporting one is not asked for ever.
  drive.sent.clear();
  drive.Otherwise({true, 1, {}, SenseOf(6, 0x28)});
  EXPECT_FALSE(TestUnitReady(drive.Handle(), ready));
  // Against endless unit attention the routine gives up after four commands in all.
  EXPECT_EQ(drive.sent.size(), 4u);
}

// The answer holds last LBA 0x00010203 big-endian, then block length 0x800 = 2048. Status 1, 0x12
// and 0x92 are all accepted. Status 4 or any sense refuses the answer and leaves both outputs at
// 77.
TEST_F(MmcCommands, ReadCapacityAcceptsUnderrunAndRefusesSense) {
  const std::vector<uint8_t> answer = {0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x08, 0x00};
  struct Case {
    uint32_t status;
    std::vector<uint8_t> sense;
    bool result;
  } cases[] = {{1, {}, true}, {0x12, {}, true}, {0x92, {}, true}, {4, {}, false}, {1, SenseOf(2, 0x3A), false}};
  for (const Case &c : cases) {
    drive.Otherwise({true, c.status, answer, c.sense});
    uint32_t last = 77, block = 77;
    EXPECT_EQ(ReadCapacity(drive.Handle(), last, block), c.result) << c.status;
    EXPECT_EQ(last, c.result ? 0x00010203u : 77u);
    EXPECT_EQ(block, c.result ? 2048u : 77u);
  }
}

TEST_F(MmcCommands, ReadCapacityNeedsItsEightBytes) {
  // Seven bytes, one short of the two 32-bit fields, so neither output is written and the sum
  // stays 77 + 77.
  drive.ThenData({0, 0, 1, 0, 0, 0, 8});
  uint32_t last = 77, block = 77;
  EXPECT_FALSE(ReadCapacity(drive.Handle(), last, block));
  EXPECT_EQ(last + block, 154u);
}

TEST_F(MmcCommands, ReadHeaderModeKeepsTheModeOnFailure) {
  // The mode is the first byte of the answer.
  drive.ThenData({2, 0, 0, 0});
  uint8_t mode = 9;
  EXPECT_TRUE(ReadHeaderMode(drive.Handle(), 16, mode));
  EXPECT_EQ(mode, 2);
  // A data byte arrives with the sense, yet the mode keeps its earlier value 2.
  drive.Then({true, 1, {1}, SenseOf(5, 0x64)});
  EXPECT_FALSE(ReadHeaderMode(drive.Handle(), 16, mode));
  EXPECT_EQ(mode, 2);
}

// Each long-write-in-progress sense makes WriteBlocks and ReserveTrack send the same command
// again. Five such senses and then a good answer give six identical commands and true.
TEST_F(MmcCommands, WritesAreRepeatedWhileALongWriteIsInProgress) {
  for (int routine = 0; routine < 2; ++routine) {
    drive.sent.clear();
    for (int i = 0; i < 5; ++i)
      drive.ThenSense(SenseOf(2, 0x04, 0x08));
    drive.Then(kGood);
    const bool result =
        routine == 0 ? WriteBlocks(drive.Handle(), 100, 1, g_buffer, 2048) : ReserveTrack(drive.Handle(), 1000);
    EXPECT_TRUE(result);
    ASSERT_EQ(drive.sent.size(), 6u);
    for (const SentCommand &s : drive.sent)
      EXPECT_EQ(s.cdb, drive.sent[0].cdb) << "the identical command is repeated";
  }
  // Another not-ready reason ends the loop at once, as a failure.
  drive.sent.clear();
  // A different third SenseOf argument, 0x07 instead of 0x08, stops after the single command.
  drive.ThenSense(SenseOf(2, 0x04, 0x07));
  EXPECT_FALSE(WriteBlocks(drive.Handle(), 100, 1, g_buffer, 2048));
  EXPECT_EQ(drive.sent.size(), 1u);
  // A transport failure ends it too.
  drive.ThenSense(SenseOf(2, 0x04, 0x08));
  // The repeat loop also ends when a request is not carried.
  drive.Then(kNotCarried);
  EXPECT_FALSE(WriteBlocks(drive.Handle(), 100, 1, g_buffer, 2048));
}

// When the drive answers busy every time, each routine stops after 2400 commands and returns
// false.
TEST_F(MmcCommands, ADriveThatStaysBusyEndsTheWriteWithAFailure) {
  setenv("ORVEK_SLEEP_SCALE", "0", 1);
  for (int routine = 0; routine < 2; ++routine) {
    drive.sent.clear();
    drive.Otherwise({true, 1, {}, SenseOf(2, 0x04, 0x08)});
    const bool result =
        routine == 0 ? WriteBlocks(drive.Handle(), 100, 1, g_buffer, 2048) : ReserveTrack(drive.Handle(), 1000);
    EXPECT_FALSE(result);
    EXPECT_EQ(drive.sent.size(), 2400u) << "asked again a bounded number of times";
  }
  unsetenv("ORVEK_SLEEP_SCALE");
}

// A request that is not carried, or is answered with status 4, gives empty TOC and session
// buffers. ReadTocEntries clears the seeded entry and returns false.
TEST_F(MmcCommands, FailedTocAnswersComeBackEmpty) {
  for (const ScriptedAnswer &answer : {kNotCarried, kStatusError}) {
    drive.Otherwise(answer);
    EXPECT_EQ(ReadFullToc(drive.Handle(), 1).GetSize(), 0);
    EXPECT_EQ(ReadSessionInfo(drive.Handle(), 1).GetSize(), 0);
    uint8_t first = 1, last = 0;
    _Array<_CDC_TOC_DESC> list;
    list.Add(_CDC_TOC_DESC());
    EXPECT_FALSE(ReadTocEntries(drive.Handle(), first, last, list));
    EXPECT_EQ(list.GetCount(), 0);
  }
  // Sense alone does not fail them: only the status counts.
  drive.Otherwise({true, 0x12, {0, 2, 1, 1}, SenseOf(3)});
  EXPECT_EQ(ReadFullToc(drive.Handle(), 1).GetSize(), 1024);
  EXPECT_EQ(ReadSessionInfo(drive.Handle(), 1).GetSize(), 32);
}

} // namespace
