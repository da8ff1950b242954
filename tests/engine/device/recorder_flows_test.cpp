// Every write flow of the emulated recorder, driven through the device
// layer's own command routines: after each, the TOC, disc and track
// information answer as a real disc would, data sectors read back with
// their EDC/ECC holding, and the protocol log stays empty.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "platform/byte_order.h"
#include "platform/cdc_driver.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/scsi_backend.h"
#include "platform/emudrive/medium_state.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/raw_sector_check.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace {

using platform::emu::MediumState;

std::vector<uint8_t> Pattern(uint32_t blocks, uint32_t seed) {
  std::vector<uint8_t> data(size_t(blocks) * kSectorBytes);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = uint8_t((i / kSectorBytes) * 7 + i * 13 + seed);
  return data;
}

// The 60-byte MODE SELECT list with a write parameters page.
std::vector<uint8_t> WritePage(uint8_t byte10, uint8_t byte11, uint8_t block_type, uint8_t link = 0) {
  std::vector<uint8_t> list(60, 0);
  list[8] = 0x05;
  list[9] = 0x32;
  list[10] = byte10;
  list[11] = byte11;
  list[12] = block_type;
  list[13] = link;
  list[22] = 0;
  list[23] = 150;
  return list;
}

void PutEntry(std::vector<uint8_t> &sheet, uint8_t ctl_adr, uint8_t track, uint8_t index, uint8_t form, int64_t lba) {
  int64_t f = lba + 150;
  uint8_t e[8] = {ctl_adr, track, index, form, 0, uint8_t(f / 4500), uint8_t(f / 75 % 60), uint8_t(f % 75)};
  sheet.insert(sheet.end(), e, e + 8);
}

// The cue sheet of one track whose index 0 starts at LBA -150 and index 1
// at indexOne, its lead-out at leadOut: the drive makes the lead-in and
// lead-out in form `generated`, the host sends the track in form `host`.
std::vector<uint8_t> OneTrackSheet(uint8_t ctl_adr, uint8_t generated, uint8_t host, int64_t indexOne,
                                   int64_t leadOut) {
  std::vector<uint8_t> sheet;
  // Room for the four entries at once: growing the vector entry by entry
  // is what the optimizer's overflow warning misreads.
  sheet.reserve(4 * 8);
  PutEntry(sheet, ctl_adr, 0, 0, generated, -150);
  PutEntry(sheet, ctl_adr, 1, 0, host, -150);
  PutEntry(sheet, ctl_adr, 1, 1, host, indexOne);
  PutEntry(sheet, ctl_adr, 0xAA, 1, generated, leadOut);
  return sheet;
}

class RecorderFlows : public ::testing::Test {
protected:
  void SetUp() override {
    system_ = dir_ / "system";
    platform::MakeDirectory(system_);
    platform::MakeDirectory(system_ + "/Drivers");
    setenv("ORVEK_OS", "nt", 1);
    setenv("ORVEK_SYSTEM_DIR", system_.c_str(), 1);
  }
  void TearDown() override {
    ReleaseDrives();
    ShutdownDeviceLayer();
    platform::ResetDriverServices();
    for (const char *name : {"ORVEK_DRIVES", "ORVEK_SYSTEM_DIR", "ORVEK_OS"})
      unsetenv(name);
  }

  // A blank medium of profile in the drive; returns its handle.
  _CDC_HANDLE1 *Insert(const std::string &profile, const std::string &extra = "", uint32_t capacity = 0) {
    medium_ = dir_ / ("medium-" + profile);
    std::string command = testsupport::ShellQuote(testsupport::EmudiscToolPath()) + " new " +
                          testsupport::ShellQuote(medium_) + " --profile " + profile;
    if (capacity)
      command += " --capacity " + std::to_string(capacity);
    testsupport::RunPeer(command);
    testsupport::WriteWholeFile(dir_ / "drives",
                                "vendor=ORVEK product=\"EMU WRITER\" medium=" + medium_ + " " + extra + "\n");
    setenv("ORVEK_DRIVES", (dir_ / "drives").c_str(), 1);
    return Reload();
  }
  // Starts the device layer afresh, as a new process would.
  _CDC_HANDLE1 *Reload() {
    ReleaseDrives();
    ShutdownDeviceLayer();
    platform::ResetDriverServices();
    platform::ReloadScsiDrives();
    EXPECT_EQ(InitDeviceLayer(), 256);
    ReleaseDrives();
    ScanDrives();
    _Array<_CDC_CDROM_INFO> list;
    GetDriveList(list);
    EXPECT_EQ(list.GetCount(), 1);
    if (list.GetCount() != 1)
      return nullptr;
    _CDC_HANDLE1 *drive = list[0].handle;
    for (int tries = 0; tries < 3; ++tries) {
      uint8_t ready = 0;
      if (TestUnitReady(drive, ready) && ready)
        break;
    }
    return drive;
  }
  std::string ProtocolLog() const {
    std::string path = medium_ + "/protocol.log";
    return platform::FileExists(path) ? testsupport::ReadWholeFile(path) : std::string();
  }
  MediumState State() const {
    MediumState state;
    std::string error;
    EXPECT_TRUE(platform::emu::LoadMediumState(medium_, state, &error)) << error;
    return state;
  }

  static void Select(_CDC_HANDLE1 *drive, const std::vector<uint8_t> &list) {
    ASSERT_TRUE(ModeSelect(drive, 1, 0, list.data(), uint32_t(list.size())));
  }
  static void WriteAll(_CDC_HANDLE1 *drive, int32_t lba, const std::vector<uint8_t> &data,
                       uint32_t block = kSectorBytes, uint32_t chunk = 32) {
    uint32_t blocks = uint32_t(data.size() / block);
    for (uint32_t done = 0; done < blocks; done += chunk) {
      uint32_t n = std::min(chunk, blocks - done);
      ASSERT_TRUE(WriteBlocks(drive, lba + int32_t(done), n, data.data() + size_t(done) * block, n * block));
    }
  }
  static std::vector<uint8_t> ReadUser(_CDC_HANDLE1 *drive, uint32_t lba, uint32_t blocks) {
    std::vector<uint8_t> out(size_t(blocks) * kSectorBytes);
    for (uint32_t done = 0; done < blocks; done += 16) {
      uint32_t n = std::min(16u, blocks - done);
      EXPECT_TRUE(ReadBlocks(drive, lba + done, n, out.data() + size_t(done) * kSectorBytes, n * kSectorBytes));
    }
    return out;
  }
  // Every sector of [lba, lba + blocks) is a Mode 1 sector of its address whose
  // codes hold, and its user data is data.
  static void ExpectMode1Track(_CDC_HANDLE1 *drive, uint32_t lba, const std::vector<uint8_t> &data) {
    uint32_t blocks = uint32_t(data.size() / kSectorBytes);
    std::vector<uint8_t> raw(kRawSectorBytes * 8);
    for (uint32_t done = 0; done < blocks; done += 8) {
      uint32_t n = std::min(8u, blocks - done);
      ASSERT_TRUE(ReadCDRaw(drive, lba + done, n, raw.data(), n * kRawSectorBytes));
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t *s = raw.data() + size_t(i) * kRawSectorBytes;
        ASSERT_TRUE(testsupport::Mode1SectorVerifies(s)) << "sector " << lba + done + i;
        ASSERT_EQ(testsupport::HeaderAddress(s), long(lba + done + i + 150));
        ASSERT_EQ(0, std::memcmp(s + 16, data.data() + size_t(done + i) * kSectorBytes, kSectorBytes));
      }
    }
  }
  static _CDC_DISC_INFO DiscInfo(_CDC_HANDLE1 *drive) {
    _CDC_DISC_INFO info;
    EXPECT_TRUE(ReadDiscInformation(drive, info));
    return info;
  }
  static _CDC_TRACK_INFO TrackInfo(_CDC_HANDLE1 *drive, uint32_t number) {
    _CDC_TRACK_INFO info;
    EXPECT_TRUE(ReadTrackInfo(drive, number, kTrackByNumber, info));
    return info;
  }
  // The B0 point of a session in the full TOC: the next program area, or -1.
  static int64_t NextProgramArea(_CDC_HANDLE1 *drive, uint8_t session) {
    _bufferPtr<char> toc = ReadFullToc(drive, 0);
    const uint8_t *t = reinterpret_cast<const uint8_t *>(toc.GetData());
    if (!t)
      return -1;
    size_t length = get_be16(t) + 2;
    for (size_t at = 4; at + 11 <= length; at += 11)
      if (t[at] == session && t[at + 3] == 0xB0)
        return (int64_t(t[at + 4]) * 60 + t[at + 5]) * 75 + t[at + 6] - 150;
    return -1;
  }

  testsupport::ScratchDir dir_;
  std::string system_;
  std::string medium_;
};

TEST_F(RecorderFlows, CdTrackAtOnceTwoTracksThenASecondSession) {
  _CDC_HANDLE1 *drive = Insert("cd-r");
  ASSERT_TRUE(drive);
  _CDC_DISC_INFO blank = DiscInfo(drive);
  EXPECT_EQ(blank.disc_status, 0);
  uint8_t toc[64];
  EXPECT_FALSE(ReadToc(drive, 0, 1, toc, sizeof toc)); // a blank disc has no TOC
  _CDC_TRACK_INFO invisible;
  ASSERT_TRUE(ReadInvisibleTrackInfo(drive, invisible));
  EXPECT_EQ(invisible.nwa_valid, 1);
  EXPECT_EQ(invisible.next_writable, 0u);

  std::vector<uint8_t> page = WritePage(0x01, 0xC4, 8);
  Select(drive, page);
  std::vector<uint8_t> one = Pattern(100, 1), two = Pattern(40, 2);
  WriteAll(drive, 0, one);
  ASSERT_TRUE(SynchronizeCache(drive));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 1, 0, 1));
  ASSERT_TRUE(ReadInvisibleTrackInfo(drive, invisible));
  EXPECT_EQ(invisible.next_writable, 100u + 2 + 150); // run-out and the next pregap
  WriteAll(drive, 252, two);
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));

  _CDC_DISC_INFO info = DiscInfo(drive);
  EXPECT_EQ(info.disc_status, 1);
  EXPECT_EQ(info.sessions, 2); // the empty next session counts
  uint8_t first = 0, last = 0;
  _Array<_CDC_TOC_DESC> list;
  ASSERT_TRUE(ReadTocEntries(drive, first, last, list));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list[1].start_lba, 252u);
  uint32_t leadout = 252 + 40 + 2;
  EXPECT_EQ(NextProgramArea(drive, 1), int64_t(leadout) + 11400);
  ExpectMode1Track(drive, 0, one);
  ExpectMode1Track(drive, 252, two);
  EXPECT_EQ(TrackInfo(drive, 1).track_size, 252u);

  // A second session in another process, at the B0 address.
  drive = Reload();
  Select(drive, page);
  std::vector<uint8_t> three = Pattern(30, 3);
  ASSERT_TRUE(ReadInvisibleTrackInfo(drive, invisible));
  ASSERT_EQ(invisible.next_writable, leadout + 11400);
  WriteAll(drive, int32_t(invisible.next_writable), three);
  std::vector<uint8_t> closing = WritePage(0x01, 0x04, 8);
  Select(drive, closing);
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));
  info = DiscInfo(drive);
  EXPECT_EQ(info.disc_status, 2);
  _bufferPtr<char> session = ReadSessionInfo(drive, 0);
  ASSERT_TRUE(session.GetData());
  EXPECT_EQ(uint8_t(session.GetData()[3]), 2);
  EXPECT_EQ(get_be32(reinterpret_cast<const uint8_t *>(session.GetData()) + 8), leadout + 11400);
  ExpectMode1Track(drive, leadout + 11400, three);
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RecorderFlows, CdSessionAtOnceFromACueSheetThenAContinuedSession) {
  _CDC_HANDLE1 *drive = Insert("cd-r");
  ASSERT_TRUE(drive);
  std::vector<uint8_t> page = WritePage(0x02, 0xC0, 8);
  Select(drive, page);
  std::vector<uint8_t> data = Pattern(300, 4);
  const std::vector<uint8_t> sheet = OneTrackSheet(0x41, 0x14, 0x10, 0, 300);
  ASSERT_TRUE(SendCueSheet(drive, sheet.data(), uint32_t(sheet.size())));
  WriteAll(drive, -150, std::vector<uint8_t>(150 * kSectorBytes, 0));
  _CDC_DISC_INFO info = DiscInfo(drive);
  EXPECT_EQ(info.disc_status, 1); // not closed before the last block
  WriteAll(drive, 0, data);
  info = DiscInfo(drive);
  EXPECT_EQ(info.disc_status, 1);
  EXPECT_EQ(info.last_session_state, 0); // closed, the next one waits
  ExpectMode1Track(drive, 0, data);
  int64_t next = NextProgramArea(drive, 1);
  EXPECT_EQ(next, 300 + 11400);

  // The continued session starts its pregap 150 blocks before B0.
  drive = Reload();
  Select(drive, page);
  int64_t s = next - 150;
  std::vector<uint8_t> more = Pattern(300, 5), second;
  PutEntry(second, 0x41, 0, 0, 0x14, -150);
  PutEntry(second, 0x41, 2, 0, 0x10, s);
  PutEntry(second, 0x41, 2, 1, 0x10, s + 150);
  PutEntry(second, 0x41, 0xAA, 1, 0x01, s + 450);
  ASSERT_TRUE(SendCueSheet(drive, second.data(), uint32_t(second.size()))) << ProtocolLog();
  WriteAll(drive, int32_t(s), std::vector<uint8_t>(150 * kSectorBytes, 0));
  WriteAll(drive, int32_t(s + 150), more);
  std::vector<uint8_t> closing = WritePage(0x02, 0x04, 0);
  Select(drive, closing);
  uint8_t f = 0, l = 0;
  _Array<_CDC_TOC_DESC> list;
  ASSERT_TRUE(ReadTocEntries(drive, f, l, list));
  ASSERT_EQ(l, 2);
  EXPECT_EQ(list[1].start_lba, uint32_t(s + 150));
  ExpectMode1Track(drive, uint32_t(s + 150), more);
  EXPECT_EQ(NextProgramArea(drive, 2), s + 450 + 6900);
  EXPECT_EQ(ProtocolLog(), "");
}

// A first track whose index 1 lies past LBA 0, as the sheet of a hidden
// first track gives it: the TOC starts the track at its index 1, and the
// blocks from LBA 0 to there (its index 0, written with it) read back as
// they were written, as that track's.
TEST_F(RecorderFlows, CdSessionAtOnceFirstTracksIndexZeroReadsBackFromLbaZero) {
  _CDC_HANDLE1 *drive = Insert("cd-r");
  ASSERT_TRUE(drive);
  Select(drive, WritePage(0x02, 0x00, 0));
  const std::vector<uint8_t> sheet = OneTrackSheet(0x01, 0x01, 0x00, 40, 100);
  ASSERT_TRUE(SendCueSheet(drive, sheet.data(), uint32_t(sheet.size())));
  std::vector<uint8_t> sound(100 * kRawSectorBytes);
  for (size_t i = 0; i < sound.size(); ++i)
    sound[i] = uint8_t(i * 13 + i / kRawSectorBytes);
  WriteAll(drive, -150, std::vector<uint8_t>(150 * kRawSectorBytes, 0), kRawSectorBytes, 20);
  WriteAll(drive, 0, sound, kRawSectorBytes, 20);
  uint8_t first = 0, last = 0;
  _Array<_CDC_TOC_DESC> toc;
  ASSERT_TRUE(ReadTocEntries(drive, first, last, toc));
  ASSERT_EQ(last, 1);
  EXPECT_EQ(toc[0].start_lba, 40u);
  _CDC_TRACK_INFO info;
  ASSERT_TRUE(ReadTrackInfo(drive, 0, kTrackByLba, info));
  EXPECT_EQ(info.track_number, 1);
  std::vector<uint8_t> back(sound.size());
  for (uint32_t lba = 0; lba < 100; lba += 20)
    ASSERT_TRUE(ReadCDRaw(drive, lba, 20, back.data() + size_t(lba) * kRawSectorBytes, 20 * kRawSectorBytes)) << lba;
  EXPECT_TRUE(back == sound);
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RecorderFlows, RefusalsCarryARealDrivesSenseAndAreLogged) {
  _CDC_HANDLE1 *drive = Insert("cd-r", "", 2000);
  ASSERT_TRUE(drive);
  std::vector<uint8_t> page = WritePage(0x01, 0x04, 8);
  Select(drive, page);
  std::vector<uint8_t> block = Pattern(1, 0);
  EXPECT_FALSE(WriteBlocks(drive, 5, 1, block.data(), kSectorBytes)); // gap
  EXPECT_TRUE(WriteBlocks(drive, 0, 1, block.data(), kSectorBytes));
  EXPECT_FALSE(WriteBlocks(drive, 0, 1, block.data(), kSectorBytes)); // rewrite of a write-once block
  std::vector<uint8_t> big = Pattern(16, 0);
  EXPECT_FALSE(WriteBlocks(drive, 1990, 16, big.data(), 16 * kSectorBytes)); // not at the NWA
  std::vector<uint8_t> bad = WritePage(0x01, 0x04, 9); // no such block type: refused, as a probe is
  EXPECT_FALSE(ModeSelect(drive, 1, 0, bad.data(), uint32_t(bad.size())));
  std::vector<uint8_t> broken = WritePage(0x0F, 0x04, 8); // no such write type
  EXPECT_FALSE(ModeSelect(drive, 1, 0, broken.data(), uint32_t(broken.size())));
  std::string log = ProtocolLog();
  EXPECT_NE(log.find("gap in sequential writing"), std::string::npos) << log;
  EXPECT_NE(log.find("rewrite of written blocks"), std::string::npos) << log;
  EXPECT_NE(log.find("write parameters"), std::string::npos) << log;

  // A cue sheet whose lead-out lies past the medium is refused.
  drive = Insert("cd-r", "", 2000);
  std::vector<uint8_t> sao = WritePage(0x02, 0x00, 8);
  Select(drive, sao);
  std::vector<uint8_t> sheet;
  PutEntry(sheet, 0x41, 0, 0, 0x14, -150);
  PutEntry(sheet, 0x41, 1, 0, 0x10, -150);
  PutEntry(sheet, 0x41, 1, 1, 0x10, 0);
  PutEntry(sheet, 0x41, 0xAA, 1, 0x14, 3000);
  EXPECT_FALSE(SendCueSheet(drive, sheet.data(), uint32_t(sheet.size())));
  EXPECT_NE(ProtocolLog().find("does not fit the medium"), std::string::npos) << ProtocolLog();
}

TEST_F(RecorderFlows, TestWriteChangesNothing) {
  _CDC_HANDLE1 *drive = Insert("cd-r");
  ASSERT_TRUE(drive);
  std::vector<uint8_t> page = WritePage(0x11, 0x04, 8);
  Select(drive, page);
  WriteAll(drive, 0, Pattern(64, 6));
  ASSERT_TRUE(SynchronizeCache(drive));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));
  EXPECT_EQ(DiscInfo(drive).disc_status, 0);
  EXPECT_EQ(State().disc, platform::emu::DiscStatus::Blank);
  EXPECT_EQ(platform::FileSize(medium_ + "/sectors.bin") > 0, false);
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RecorderFlows, CdRwIsBlankedBackToBlank) {
  _CDC_HANDLE1 *drive = Insert("cd-rw");
  ASSERT_TRUE(drive);
  std::vector<uint8_t> page = WritePage(0x01, 0x04, 8);
  Select(drive, page);
  WriteAll(drive, 0, Pattern(20, 7));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));
  EXPECT_EQ(DiscInfo(drive).disc_status, 2);
  EXPECT_EQ(DiscInfo(drive).erasable, 1);
  ASSERT_TRUE(BlankDisc(drive, 0));
  drive = Reload();
  EXPECT_EQ(DiscInfo(drive).disc_status, 0);
  WriteAll(drive, 0, Pattern(20, 8)); // writable again from the start
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RecorderFlows, DvdPlusRwIsFormattedAndWrittenAtRandom) {
  _CDC_HANDLE1 *drive = Insert("dvd+rw", "", 20000);
  ASSERT_TRUE(drive);
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> formats;
  ASSERT_TRUE(ReadFormatCapacities(drive, formats));
  ASSERT_GE(formats.GetCount(), 2);
  EXPECT_EQ(formats[0].descriptor_type, 1); // unformatted
  EXPECT_EQ(formats[1].format_type, 0x26);
  ASSERT_TRUE(FormatUnit(drive, &formats[1], 1));
  EXPECT_EQ(DiscInfo(drive).background_format_status, 3);
  std::vector<uint8_t> tail = Pattern(32, 9), head = Pattern(32, 10);
  WriteAll(drive, 1000, tail);
  WriteAll(drive, 0, head);
  WriteAll(drive, 16, tail); // overwriting is what this medium is for
  drive = Reload();
  EXPECT_EQ(ReadUser(drive, 1000, 32), tail);
  std::vector<uint8_t> front = ReadUser(drive, 0, 48);
  EXPECT_EQ(0, std::memcmp(front.data(), head.data(), 16 * kSectorBytes));
  EXPECT_EQ(0, std::memcmp(front.data() + 16 * kSectorBytes, tail.data(), 32 * kSectorBytes));
  uint32_t last = 0, size = 0;
  ASSERT_TRUE(ReadCapacity(drive, last, size));
  EXPECT_EQ(last, 19999u);
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RecorderFlows, DvdMinusRIncrementalWithReservationAndTwoSessions) {
  _CDC_HANDLE1 *drive = Insert("dvd-r", "", 100000);
  ASSERT_TRUE(drive);
  std::vector<uint8_t> page = WritePage(0x60, 0xC5, 8, 16);
  Select(drive, page);
  ASSERT_TRUE(ReserveTrack(drive, 64));
  _CDC_TRACK_INFO t1 = TrackInfo(drive, 1);
  EXPECT_EQ(t1.track_size, 64u);
  _CDC_TRACK_INFO invisible;
  ASSERT_TRUE(ReadInvisibleTrackInfo(drive, invisible));
  EXPECT_EQ(invisible.next_writable, 64u);
  std::vector<uint8_t> one = Pattern(64, 11), two = Pattern(40, 12);
  WriteAll(drive, 0, one);
  WriteAll(drive, 64, two);
  ASSERT_TRUE(CloseTrackSession(drive, 0, 1, 0, 1));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 1, 0, 2));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));
  _CDC_DISC_INFO info = DiscInfo(drive);
  EXPECT_EQ(info.disc_status, 1);
  ASSERT_TRUE(ReadInvisibleTrackInfo(drive, invisible));
  EXPECT_EQ(invisible.next_writable % 16, 0u);
  EXPECT_GT(invisible.next_writable, 64u + 48);
  drive = Reload();
  EXPECT_EQ(ReadUser(drive, 0, 64), one);
  EXPECT_EQ(ReadUser(drive, 64, 40), two);
  Select(drive, page);
  std::vector<uint8_t> three = Pattern(32, 13);
  WriteAll(drive, int32_t(invisible.next_writable), three);
  std::vector<uint8_t> final_page = WritePage(0x60, 0x05, 8, 16);
  Select(drive, final_page);
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));
  EXPECT_EQ(DiscInfo(drive).disc_status, 2);
  EXPECT_EQ(ReadUser(drive, invisible.next_writable, 32), three);
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RecorderFlows, DvdPlusRSessionsStayAppendable) {
  _CDC_HANDLE1 *drive = Insert("dvd+r", "", 100000);
  ASSERT_TRUE(drive);
  std::vector<uint8_t> one = Pattern(160, 14);
  WriteAll(drive, 0, one);
  ASSERT_TRUE(CloseTrackSession(drive, 0, 1, 0, 1));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 255));
  _CDC_DISC_INFO info = DiscInfo(drive);
  EXPECT_EQ(info.disc_status, 1);
  EXPECT_EQ(get_be32(info.last_possible_lead_out), 100000u);
  _CDC_TRACK_INFO invisible;
  ASSERT_TRUE(ReadInvisibleTrackInfo(drive, invisible));
  std::vector<uint8_t> two = Pattern(160, 15);
  WriteAll(drive, int32_t(invisible.next_writable), two);
  ASSERT_TRUE(CloseTrackSession(drive, 0, 1, 0, 255));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 255));
  drive = Reload();
  EXPECT_EQ(DiscInfo(drive).sessions, 3);
  EXPECT_EQ(ReadUser(drive, 0, 160), one);
  EXPECT_EQ(ReadUser(drive, invisible.next_writable, 160), two);
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RecorderFlows, DvdMinusRwSequentialThenRestrictedOverwriteThenBlank) {
  _CDC_HANDLE1 *drive = Insert("dvd-rw", "", 50000);
  ASSERT_TRUE(drive);
  std::vector<uint8_t> page = WritePage(0x60, 0xC5, 8, 16);
  Select(drive, page);
  WriteAll(drive, 0, Pattern(48, 16));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));
  EXPECT_EQ(DiscInfo(drive).disc_status, 1);
  ASSERT_TRUE(BlankDisc(drive, 0));
  EXPECT_EQ(DiscInfo(drive).disc_status, 0);

  _CDC_FORMAT_CAPACITY_DESCRIPTOR quick;
  quick.format_type = 0x15;
  quick.parameter = 16;
  ASSERT_TRUE(FormatUnit(drive, &quick, 1));
  uint16_t current = 0;
  _Array<_CDC_DEVICE_PROFILE> profiles;
  ASSERT_TRUE(GetProfiles(drive, profiles, &current));
  EXPECT_EQ(current, 0x13);
  Select(drive, page);
  std::vector<uint8_t> data = Pattern(64, 17);
  WriteAll(drive, 32, data);
  WriteAll(drive, 0, Pattern(32, 18));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));
  drive = Reload();
  EXPECT_EQ(ReadUser(drive, 32, 64), data);
  _CDC_TRACK_INFO track = TrackInfo(drive, 1);
  EXPECT_EQ(track.nwa_valid, 1);
  EXPECT_EQ(track.next_writable, 96u);
  ASSERT_TRUE(BlankDisc(drive, 0));
  ASSERT_TRUE(GetProfiles(drive, profiles, &current));
  EXPECT_EQ(current, 0x14);
  EXPECT_EQ(ProtocolLog(), "");
}

TEST_F(RecorderFlows, FaultTogglesAndAnInterruptedBurn) {
  _CDC_HANDLE1 *drive = Insert("cd-r", "long_write=3 read_errors=5");
  ASSERT_TRUE(drive);
  std::vector<uint8_t> page = WritePage(0x01, 0x04, 8);
  Select(drive, page);
  std::vector<uint8_t> data = Pattern(32, 19);
  WriteAll(drive, 0, data); // the routine asks again while the drive is busy
  // The burn stops here, as if killed: another process finds an open track.
  drive = Reload();
  _CDC_DISC_INFO info = DiscInfo(drive);
  EXPECT_EQ(info.disc_status, 1);
  EXPECT_EQ(info.last_session_state, 1);
  _CDC_TRACK_INFO track = TrackInfo(drive, 1);
  EXPECT_EQ(track.nwa_valid, 1);
  EXPECT_EQ(track.next_writable, 32u);
  std::vector<uint8_t> user(kSectorBytes * 8);
  EXPECT_TRUE(ReadBlocks(drive, 0, 4, user.data(), 4 * kSectorBytes));
  EXPECT_FALSE(ReadBlocks(drive, 4, 4, user.data(), 4 * kSectorBytes)); // block 5 fails
  Select(drive, page);
  WriteAll(drive, 32, data);
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));
  EXPECT_EQ(DiscInfo(drive).disc_status, 2);
}

// A burn killed mid-write (SIGKILL: nothing of the recorder runs after it)
// leaves a disc another process can read and continue: the state file is
// whole, every block it counts is on the disc, and writing goes on at the
// next writable address it gives. The SYNCHRONIZE CACHE half-way makes the
// recorder save what it has; how much of the rest the state counts depends
// on when it last saved, and the test holds for any such point. The child
// stops after its writes and reports through a pipe, so the kill never
// races the writes.
TEST_F(RecorderFlows, AKilledBurnLeavesADiscToContinue) {
  constexpr uint32_t kSynchronized = 1024, kWritten = 2048, kTotal = 2400;
  _CDC_HANDLE1 *drive = Insert("cd-r");
  ASSERT_TRUE(drive);
  const std::vector<uint8_t> page = WritePage(0x01, 0x04, 8);
  const std::vector<uint8_t> data = Pattern(kTotal, 23);
  int reached[2], hold[2];
  ASSERT_EQ(::pipe(reached), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(reached[0]);
    ::close(hold[1]);
    if (!ModeSelect(drive, 1, 0, page.data(), uint32_t(page.size())))
      _exit(3);
    for (uint32_t done = 0; done < kWritten; done += 32) {
      if (done == kSynchronized && !SynchronizeCache(drive))
        _exit(4);
      if (!WriteBlocks(drive, int32_t(done), 32, data.data() + size_t(done) * kSectorBytes, 32 * kSectorBytes))
        _exit(4);
    }
    const char byte = 'x';
    if (::write(reached[1], &byte, 1) != 1)
      _exit(5);
    char none;
    while (::read(hold[0], &none, 1) != 0) {
    }
    _exit(6); // the test went away without killing us
  }
  ::close(reached[1]);
  ::close(hold[0]);
  char byte = 0;
  const ssize_t got = ::read(reached[0], &byte, 1);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(reached[0]);
  ::close(hold[1]);
  ASSERT_EQ(got, 1) << "the child ended before its writes were done, status " << status;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  drive = Reload();
  ASSERT_TRUE(drive);
  (void)State(); // loads and passes every check of a state file
  _CDC_DISC_INFO info = DiscInfo(drive);
  EXPECT_EQ(info.disc_status, 1);
  EXPECT_EQ(info.last_session_state, 1);
  _CDC_TRACK_INFO track = TrackInfo(drive, 1);
  ASSERT_EQ(track.nwa_valid, 1);
  const uint32_t counted = track.next_writable;
  ASSERT_GE(counted, kSynchronized);
  ASSERT_LE(counted, kWritten);
  ASSERT_EQ(counted % 32, 0u);
  const std::vector<uint8_t> rest(data.begin() + ptrdiff_t(size_t(counted) * kSectorBytes), data.end());
  Select(drive, page);
  WriteAll(drive, int32_t(counted), rest);
  ASSERT_TRUE(SynchronizeCache(drive));
  ASSERT_TRUE(CloseTrackSession(drive, 0, 0, 1, 0));
  EXPECT_EQ(DiscInfo(drive).disc_status, 2);
  ExpectMode1Track(drive, 0, data);
  EXPECT_EQ(ProtocolLog(), "");
}

} // namespace
