// One scenario on each Windows kind (later NT, NT 4, 9x): emulated drives
// holding pressed discs are listed with their names and capabilities, and
// the discs read back equal to their source images through READ(10) and
// READ CD.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "platform/byte_order.h"
#include "platform/cdc_driver.h"
#include "platform/directory.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kDataSectors = 150;
constexpr uint32_t kAudioTracks = 29; // tracks 2 to 30: more than one 24-track answer holds
constexpr uint32_t kAudioSectors = 10;
constexpr uint32_t kIsoBlocks = 400;

std::string EmudiscTool() {
  // The environment directory wins when it is set and not empty. Otherwise the tool is looked up
  // beside the test executable.
  if (const char *bin = std::getenv("ORVEK_BIN_DIR"); bin && *bin)
    return std::string(bin) + "/tools/emudisc/orvek-emudisc";
  // The test runs from <build>/tests.
  char self[PATH_MAX] = {};
  // readlink does not terminate its output, so the string is built from the returned length. A
  // failed call leaves the path empty.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? size_t(n) : 0);
  // The first cut drops the executable's name and the second drops the tests directory. That
  // leaves the build root for the tool path.
  path = path.substr(0, path.rfind('/'));
  path = path.substr(0, path.rfind('/'));
  return path + "/tools/emudisc/orvek-emudisc";
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  // A fixed seed makes every run produce the same image bytes. Each byte is the low 8 bits of one
  // generator output.
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t &b : bytes)
    b = uint8_t(generator());
  return bytes;
}

// Packs a value below 100 into two decimal digits, one per nibble. Example: 23 gives 0x23.
uint8_t Bcd(uint32_t v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// A raw Mode 1 sector at lba: sync, header, user data; the drive hands back
// what is stored, so the EDC/ECC area is left as the image has it.
void Mode1Frame(uint8_t *raw, uint32_t lba) {
  // Each raw sector starts with the 12-byte CD sync pattern, then a 4-byte header: minute, second
  // and frame in BCD, then the mode byte. Bytes 16 to 2063 are the user data, which ReadUser
  // compares against.
  static const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  std::memcpy(raw, sync, sizeof sync);
  // Header addresses count from the two-second lead-in of 150 frames, at 75 frames a second and
  // 4500 a minute. Example: lba 0 gives a = 150, which is 00:02:00 and is stored as bytes 0x00,
  // 0x02, 0x00.
  const uint32_t a = lba + 150;
  raw[12] = Bcd(a / 4500);
  raw[13] = Bcd(a / 75 % 60);
  raw[14] = Bcd(a % 75);
  raw[15] = 1;
}

const char kWriterName[] = "ORVEK   EMU WRITER      ";
const char kReaderName[] = "ORVEK   EMU READER      ";
const char kDvdName[] = "ORVEK   EMU DVD         ";

class DeviceScenario : public ::testing::TestWithParam<const char *> {
protected:
  // The images, pressed discs and drive file are built once and shared by every test of every
  // platform instance. folder_ lives on the heap so it outlasts the single tests.
  static void SetUpTestSuite() {
    folder_ = new testsupport::ScratchDir;
    const testsupport::ScratchDir &dir = *folder_;
    // A CD with one data track and many audio tracks, from a cue sheet.
    bin_ = RandomBytes(size_t(kDataSectors + kAudioTracks * kAudioSectors) * kRawSectorBytes, 1);
    for (uint32_t lba = 0; lba < kDataSectors; ++lba)
      Mode1Frame(bin_.data() + size_t(lba) * kRawSectorBytes, lba);
    testsupport::WriteWholeFile(dir / "disc.bin", std::string(bin_.begin(), bin_.end()));
    std::string cue = "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    for (uint32_t t = 0; t < kAudioTracks; ++t) {
      // Track t+2 starts right after the data track and the audio tracks before it. Example: t = 0
      // gives 150, written as INDEX 01 00:02:00, with no lead-in offset because cue times are file
      // positions.
      const uint32_t at = kDataSectors + t * kAudioSectors;
      char line[96];
      std::snprintf(line, sizeof line, "  TRACK %02u AUDIO\n    INDEX 01 %02u:%02u:%02u\n", t + 2, at / 4500,
                    at / 75 % 60, at % 75);
      cue += line;
    }
    testsupport::WriteWholeFile(dir / "disc.cue", cue);
    iso_ = RandomBytes(size_t(kIsoBlocks) * kSectorBytes, 2);
    testsupport::WriteWholeFile(dir / "disc.iso", std::string(iso_.begin(), iso_.end()));

    const std::string tool = testsupport::ShellQuote(EmudiscTool());
    testsupport::RunPeer(tool + " press " + testsupport::ShellQuote(dir / "cd") + " --from " +
                         testsupport::ShellQuote(dir / "disc.cue"));
    testsupport::RunPeer(tool + " press " + testsupport::ShellQuote(dir / "isocd") + " --from " +
                         testsupport::ShellQuote(dir / "disc.iso"));
    testsupport::RunPeer(tool + " press " + testsupport::ShellQuote(dir / "dvd") + " --from " +
                         testsupport::ShellQuote(dir / "disc.iso") + " --profile dvd-rom");
    // Drives are listed in this order. The reader's max_transfer of 30000 is checked by the ISO
    // test, which expects it to show up only on nt4.
    testsupport::WriteWholeFile(dir / "drives",
                                "vendor=ORVEK product=\"EMU WRITER\" write_speeds=7056,5645,2822 medium=cd\n"
                                "vendor=ORVEK product=\"EMU READER\" kind=reader medium=isocd max_transfer=30000\n"
                                "vendor=ORVEK product=\"EMU DVD\" kind=reader medium=dvd\n");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    const testsupport::ScratchDir &dir = *folder_;
    const std::string os = GetParam();
    // Each platform gets its own system folder. The file placed in it selects the transport:
    // wnaspi32.dll for ASPI on 9x, Drivers/cdc.sys for the driver on nt4, and neither for the
    // pass-through.
    const std::string system = dir / ("system-" + os);
    platform::MakeDirectory(system);
    platform::MakeDirectory(system + "/Drivers");
    if (os == "9x")
      testsupport::WriteWholeFile(system + "/wnaspi32.dll", "payload");
    if (os == "nt4")
      testsupport::WriteWholeFile(system + "/Drivers/cdc.sys", "payload");
    setenv("ORVEK_OS", os.c_str(), 1);
    setenv("ORVEK_SYSTEM_DIR", system.c_str(), 1);
    setenv("ORVEK_DRIVES", (dir / "drives").c_str(), 1);
    // Clears any driver service state left by the previous instance before the layer starts again.
    platform::ResetDriverServices();
    ASSERT_EQ(InitDeviceLayer(), 256);
    // Drops the reference taken by the layer's start, so the following scan holds the only one.
    // TearDown's ReleaseDrives pairs with that scan.
    ReleaseDrives();
    ScanDrives(); // this scenario's own reference
  }
  void TearDown() override {
    ReleaseDrives();
    ShutdownDeviceLayer();
    platform::ResetDriverServices();
    for (const char *name : {"ORVEK_DRIVES", "ORVEK_SYSTEM_DIR", "ORVEK_OS"})
      unsetenv(name);
  }

  // Looks the drive up by its padded inquiry name. If it is missing, the failure is recorded and a
  // default entry is returned, so the caller's next assertion stops the test.
  static _CDC_CDROM_INFO Drive(const char *name) {
    _Array<_CDC_CDROM_INFO> list;
    GetDriveList(list);
    for (const _CDC_CDROM_INFO &drive : list)
      if (std::string(drive.name) == name)
        return drive;
    ADD_FAILURE() << "no drive " << name;
    return _CDC_CDROM_INFO();
  }

  // A loaded medium first answers with a unit attention; then it is ready.
  static bool WaitReady(_CDC_HANDLE1 *drive) {
    // The first command after loading can use up a try on the unit attention, so three tries leave
    // room for it.
    for (int tries = 0; tries < 3; ++tries) {
      uint8_t ready = 0;
      if (TestUnitReady(drive, ready) && ready)
        return true;
    }
    return false;
  }

  // Reads count sectors of sector_size bytes from first on with read (ReadBlocks
  // or ReadCDRaw), in runs the drive's maximum transfer allows.
  template <typename Read>
  static std::vector<uint8_t> ReadRuns(const _CDC_CDROM_INFO &drive, uint32_t first, uint32_t count,
                                       uint32_t sector_size, Read read) {
    std::vector<uint8_t> out(size_t(count) * sector_size);
    // The number of sectors per command is the drive's transfer limit divided by the sector size.
    // Example: 65536 / 2048 gives 32 user sectors, and 30000 / 2352 gives 12 raw sectors. The last
    // run takes whatever is left.
    const uint32_t run = drive.max_transfer / sector_size;
    for (uint32_t done = 0; done < count; done += run) {
      const uint32_t n = std::min(run, count - done);
      EXPECT_TRUE(read(drive.handle, first + done, n, out.data() + size_t(done) * sector_size, n * sector_size));
    }
    return out;
  }
  static std::vector<uint8_t> ReadUser(const _CDC_CDROM_INFO &drive, uint32_t first, uint32_t count) {
    return ReadRuns(drive, first, count, kSectorBytes, ReadBlocks);
  }
  static std::vector<uint8_t> ReadRaw(const _CDC_CDROM_INFO &drive, uint32_t first, uint32_t count) {
    return ReadRuns(drive, first, count, kRawSectorBytes, ReadCDRaw);
  }

  static testsupport::ScratchDir *folder_;
  static std::vector<uint8_t> bin_;
  static std::vector<uint8_t> iso_;
};

testsupport::ScratchDir *DeviceScenario::folder_ = nullptr;
std::vector<uint8_t> DeviceScenario::bin_;
std::vector<uint8_t> DeviceScenario::iso_;

TEST_P(DeviceScenario, DrivesAreListedWithTheirNamesAndCapabilities) {
  _Array<_CDC_CDROM_INFO> list;
  ASSERT_TRUE(GetDriveList(list));
  // The drives appear in the order of the drives file.
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_STREQ(list[0].name, kWriterName);
  EXPECT_STREQ(list[1].name, kReaderName);
  EXPECT_STREQ(list[2].name, kDvdName);
  // The handle kind shows which transport the layer picked for this platform.
  const uint32_t kind = std::string(GetParam()) == "9x"    ? kHandleAspi
                        : std::string(GetParam()) == "nt4" ? kHandleDriver
                                                           : kHandleSpti;
  for (const _CDC_CDROM_INFO &drive : list)
    EXPECT_EQ(drive.handle->kind, kind);

  _CDC_CAPABILITIES caps;
  _Array<_CDC_WRITE_SPEED_DESC> speeds;
  // The speeds come back in the order the drives file lists them, so the first one is also the
  // maximum.
  ASSERT_TRUE(GetWriteSpeeds(list[0].handle, caps, speeds));
  EXPECT_EQ(caps.write_cdr, 1);
  EXPECT_EQ(caps.write_cdrw, 1);
  EXPECT_EQ(caps.max_write_speed, 7056);
  ASSERT_EQ(speeds.GetCount(), 3);
  EXPECT_EQ(speeds[0].write_speed, 7056);
  EXPECT_EQ(speeds[2].write_speed, 2822);
  ASSERT_TRUE(GetDriveCapabilities(list[1].handle, caps));
  EXPECT_EQ(caps.read_cdr, 1);
  // Adding the two flags checks that neither write capability is set on the reader.
  EXPECT_EQ(caps.write_cdr + caps.write_cdrw, 0);
  EXPECT_EQ(caps.max_write_speed, 0);

  _Array<_CDC_DEVICE_PROFILE> profiles;
  uint16_t current = 0;
  ASSERT_TRUE(GetProfiles(list[2].handle, profiles, &current));
  EXPECT_EQ(current, 0x10); // DVD-ROM
  EXPECT_TRUE(WaitReady(list[1].handle));
  EXPECT_TRUE(SupportsReadCd(list[1].handle));
}

TEST_P(DeviceScenario, ManyTrackCdReadsBackEqualToItsImage) {
  const _CDC_CDROM_INFO drive = Drive(kWriterName);
  ASSERT_TRUE(WaitReady(drive.handle));
  const uint32_t sectors = kDataSectors + kAudioTracks * kAudioSectors;

  uint32_t last = 0, block = 0;
  ASSERT_TRUE(ReadCapacity(drive.handle, last, block));
  // 150 data sectors plus 29 tracks of 10 sectors each make 440 sectors, so the last LBA is 439.
  EXPECT_EQ(last, sectors - 1);
  EXPECT_EQ(block, kSectorBytes);

  uint8_t first = 1, last_track = 0;
  _Array<_CDC_TOC_DESC> toc;
  ASSERT_TRUE(ReadTocEntries(drive.handle, first, last_track, toc));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last_track, 1 + kAudioTracks);
  ASSERT_EQ(toc.GetCount(), int(1 + kAudioTracks));
  // Bit 2 of the control field marks a data track. It is set only on track 1.
  EXPECT_EQ(toc[0].control & 4, 4);
  for (uint32_t t = 1; t <= kAudioTracks; ++t) {
    const uint32_t start = kDataSectors + (t - 1) * kAudioSectors;
    EXPECT_EQ(toc[int(t)].track_number, t + 1);
    EXPECT_EQ(toc[int(t)].control & 4, 0);
    EXPECT_EQ(toc[int(t)].start_lba, start);
    // The MSF address is the LBA plus 150. Example: track 2 starts at 150, which gives 300 =
    // 00:04:00.
    EXPECT_EQ(toc[int(t)].minute * 4500 + toc[int(t)].second * 75 + toc[int(t)].frame, int(start + 150));
  }
  _bufferPtr<char> full = ReadFullToc(drive.handle, 1);
  ASSERT_GE(full.GetSize(), 4);
  // The full TOC's length field counts 2 header bytes plus one 11-byte descriptor per track and
  // three more. Here that is 2 + 11 × 33 = 365.
  EXPECT_EQ(get_be16(reinterpret_cast<uint8_t *>(full.GetData())), 2 + 11 * (kAudioTracks + 1 + 3));

  // READ CD gives the image's raw sectors, audio as stored.
  EXPECT_TRUE(ReadRaw(drive, 0, sectors) == bin_);
  // READ(10) gives the data track's user data.
  std::vector<uint8_t> user = ReadUser(drive, 0, kDataSectors);
  // Each 2048-byte block from READ(10) must equal bytes 16 onward of the matching raw sector in
  // the image.
  for (uint32_t lba = 0; lba < kDataSectors; ++lba)
    ASSERT_EQ(0, std::memcmp(user.data() + size_t(lba) * kSectorBytes, bin_.data() + size_t(lba) * kRawSectorBytes + 16,
                             kSectorBytes))
        << "block " << lba;
  uint8_t mode = 0;
  // Sector 16 lies in the data track, so its header gives the mode byte Mode1Frame wrote.
  ASSERT_TRUE(ReadHeaderMode(drive.handle, 16, mode));
  EXPECT_EQ(mode, 1);
}

TEST_P(DeviceScenario, IsoDiscsReadBackEqualToTheirImage) {
  const _CDC_CDROM_INFO cd = Drive(kReaderName);
  ASSERT_TRUE(WaitReady(cd.handle));
  // The 30000 from the drives file is expected to take effect only through the nt4 driver
  // transport. Every other platform is expected to report 65536.
  EXPECT_EQ(cd.max_transfer, std::string(GetParam()) == "nt4" ? 30000u : 65536u);
  EXPECT_TRUE(ReadUser(cd, 0, kIsoBlocks) == iso_);
  const std::vector<uint8_t> raw = ReadRaw(cd, 0, kIsoBlocks);
  // The drive builds raw sectors for a plain ISO. Only the sync and header, and then the user
  // data, are checked against what Mode1Frame and iso_ give. The EDC/ECC area is not compared.
  for (uint32_t lba = 0; lba < kIsoBlocks; ++lba) {
    uint8_t frame[16] = {};
    Mode1Frame(frame, lba);
    ASSERT_EQ(0, std::memcmp(raw.data() + size_t(lba) * kRawSectorBytes, frame, 16)) << "sector " << lba;
    ASSERT_EQ(0, std::memcmp(raw.data() + size_t(lba) * kRawSectorBytes + 16, iso_.data() + size_t(lba) * kSectorBytes,
                             kSectorBytes))
        << "sector " << lba;
  }

  const _CDC_CDROM_INFO dvd = Drive(kDvdName);
  ASSERT_TRUE(WaitReady(dvd.handle));
  uint32_t last = 0, block = 0;
  ASSERT_TRUE(ReadCapacity(dvd.handle, last, block));
  // The DVD is pressed from the same 400-block ISO, so its last LBA is 399.
  EXPECT_EQ(last, kIsoBlocks - 1);
  EXPECT_TRUE(ReadUser(dvd, 0, kIsoBlocks) == iso_);
}

// The name generator gives each instance its platform as the suffix: nt, nt4 or 9x.
INSTANTIATE_TEST_SUITE_P(Windows, DeviceScenario, ::testing::Values("nt", "nt4", "9x"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
