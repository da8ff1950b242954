// The drive list over emulated drives, on each Windows kind the layer knows:
// which transport lists which drive, the scan references, duplicates, and
// how each transport carries a command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/device/device_message.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "platform/cdc_driver.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/emulated_media.h"
#include "support/scratch_dir.h"

namespace {

std::vector<std::string> g_messages;
void CaptureMessage(const std::string &text, const std::string &caption) { g_messages.push_back(caption + "|" + text); }

// Two drive models, the second listed twice (once in other letter case),
// and a drive without a medium that answers its first command with a unit
// attention.
const char kDrives[] = "vendor=ORVEK product=\"EMU WRITER\" kind=writer max_transfer=1000\n"
                       "vendor=ORVEK product=\"EMU READER\" kind=reader\n"
                       "vendor=orvek product=\"emu reader\" kind=reader\n"
                       "vendor=ACMEDRV product=\"ATTENTION\" kind=writer unit_attention\n";

const std::string kWriterName = "ORVEK   EMU WRITER      ";
const std::string kReaderName = "ORVEK   EMU READER      ";
const std::string kAttentionName = "ACMEDRV ATTENTION       ";

class DriveList : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::WriteWholeFile(dir / "drives", kDrives);
    ASSERT_TRUE(platform::MakeDirectory(dir / "system"));
    setenv("ORVEK_DRIVES", (dir / "drives").c_str(), 1);
    setenv("ORVEK_SYSTEM_DIR", (dir / "system").c_str(), 1);
    setenv("ORVEK_SCSI_LOG", (dir / "scsi.log").c_str(), 1);
    platform::ResetDriverServices();
    g_messages.clear();
    previous_ = SetDeviceMessageHandler(CaptureMessage);
  }
  void TearDown() override {
    ShutdownDeviceLayer();
    SetDeviceMessageHandler(previous_);
    platform::ResetDriverServices();
    for (const char *name : {"ORVEK_DRIVES", "ORVEK_SYSTEM_DIR", "ORVEK_SCSI_LOG", "ORVEK_OS"})
      unsetenv(name);
  }

  static _Array<_CDC_CDROM_INFO> List() {
    _Array<_CDC_CDROM_INFO> list;
    list.Add(_CDC_CDROM_INFO()); // GetDriveList empties the caller's array first
    EXPECT_TRUE(GetDriveList(list));
    return list;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const _CDC_CDROM_INFO &drive : List())
      names.push_back(drive.name);
    return names;
  }
  static std::vector<uint32_t> Kinds() {
    std::vector<uint32_t> kinds;
    for (const _CDC_CDROM_INFO &drive : List())
      kinds.push_back(drive.handle->kind);
    return kinds;
  }
  _CDC_HANDLE1 *DriveNamed(const std::string &name) {
    for (const _CDC_CDROM_INFO &drive : List())
      if (drive.name == name)
        return drive.handle;
    return nullptr;
  }
  // Commands of one drive letter in the command log.
  int LoggedCommands(char letter, const std::string &cdb_prefix) {
    const std::string log = testsupport::ReadWholeFile(dir / "scsi.log");
    int count = 0;
    size_t at = 0;
    const std::string wanted = std::string(1, letter) + " cdb=" + cdb_prefix;
    while ((at = log.find(wanted, at)) != std::string::npos) {
      if (at == 0 || log[at - 1] == '\n')
        ++count;
      at += wanted.size();
    }
    return count;
  }
  void PlaceSystemFile(const std::string &relative) {
    const size_t slash = relative.find('/');
    if (slash != std::string::npos)
      platform::MakeDirectory(dir / ("system/" + relative.substr(0, slash)));
    testsupport::WriteWholeFile(dir / ("system/" + relative), "payload");
  }

  testsupport::ScratchDir dir;
  DeviceMessageHandler previous_ = nullptr;
};

TEST_F(DriveList, LaterNtListsPassThroughDrivesOnlyWhileScanned) {
  setenv("ORVEK_OS", "nt", 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  EXPECT_EQ(PlatformIsNT, 1);
  // The duplicate model is left out, whatever the letter case.
  EXPECT_EQ(Names(), (std::vector<std::string>{kWriterName, kReaderName, kAttentionName}));
  EXPECT_EQ(Kinds(), (std::vector<uint32_t>{kHandleSpti, kHandleSpti, kHandleSpti}));
  for (const _CDC_CDROM_INFO &drive : List())
    EXPECT_EQ(drive.max_transfer, 65536u);

  _CDC_HANDLE1 *writer = DriveNamed(kWriterName);
  EXPECT_TRUE(IsListedDrive(writer));
  ReleaseDrives(); // the start's own reference
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(IsListedDrive(writer)) << "a handle kept across scans is not listed any more";
  EXPECT_FALSE(IsListedDrive(nullptr));
  ScanDrives();
  ScanDrives();
  EXPECT_EQ(Names().size(), 3u);
  ReleaseDrives();
  EXPECT_EQ(Names().size(), 3u) << "the first of two releases removes nothing";
  ReleaseDrives();
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DriveList, AReleaseWithoutAScanLeavesTheNextScanEmpty) {
  setenv("ORVEK_OS", "nt", 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  ReleaseDrives();
  ReleaseDrives(); // unpaired: the count drops below zero
  ScanDrives();
  EXPECT_TRUE(Names().empty());
  ScanDrives();
  EXPECT_EQ(Names().size(), 3u);
  ReleaseDrives();
  ReleaseDrives();
  EXPECT_TRUE(Names().empty());
}

TEST_F(DriveList, ADriveWhoseInquiryIsCutShortIsListedAsUnknown) {
  testsupport::WriteWholeFile(dir / "drives", "vendor=MUTE product=\"SHORT\" answer_limit=20\n"
                                              "vendor=ORVEK product=\"EMU READER\" kind=reader\n");
  setenv("ORVEK_OS", "nt", 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Unknown CD-ROM Driver", kReaderName}));
}

TEST_F(DriveList, UnknownPlatformStartsNothing) {
  setenv("ORVEK_OS", "os2", 1);
  EXPECT_EQ(InitDeviceLayer(), 0);
  EXPECT_EQ(DeviceLayerState(), 0u);
  EXPECT_TRUE(Names().empty());
}

TEST_F(DriveList, Windows9xListsAspiDrivesForTheWholeRun) {
  setenv("ORVEK_OS", "9x", 1);
  PlaceSystemFile("WNASPI32.DLL");
  ASSERT_EQ(InitDeviceLayer(), 256);
  EXPECT_EQ(PlatformIsNT, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{kWriterName, kReaderName, kAttentionName}));
  // The pass-through finds the same drives and adds none of them again.
  EXPECT_EQ(Kinds(), (std::vector<uint32_t>{kHandleAspi, kHandleAspi, kHandleAspi}));
  ReleaseDrives();
  ASSERT_EQ(Names().size(), 3u);
  // Drive i sits at adapter 0, target i.
  _Array<_CDC_CDROM_INFO> list = List();
  EXPECT_EQ(list[0].handle->value, 0);
  EXPECT_EQ(list[1].handle->value, 1);
  EXPECT_EQ(list[2].handle->value, 3);
  EXPECT_EQ(list[0].max_transfer, 65536u);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DriveList, Windows9xWithoutAspiSaysSoAndUsesThePassThrough) {
  setenv("ORVEK_OS", "9x", 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  EXPECT_EQ(g_messages, (std::vector<std::string>{"ERROR|Not found wnaspi32.dll,Please install it!"}));
  EXPECT_EQ(Kinds(), (std::vector<uint32_t>{kHandleSpti, kHandleSpti, kHandleSpti}));
  EXPECT_FALSE(platform::FileExists(dir / "system/wnaspi32.dll")) << "there is no payload to write";
}

TEST_F(DriveList, Nt4ListsTheDriverDrivesAndRemovesTheDriverFile) {
  setenv("ORVEK_OS", "nt4", 1);
  PlaceSystemFile("drivers/CDC.SYS");
  ASSERT_EQ(InitDeviceLayer(), 256);
  EXPECT_EQ(PlatformIsNT, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{kWriterName, kReaderName, kAttentionName}));
  EXPECT_EQ(Kinds(), (std::vector<uint32_t>{kHandleDriver, kHandleDriver, kHandleDriver}));
  _Array<_CDC_CDROM_INFO> list = List();
  EXPECT_EQ(list[0].handle->value, 1);
  EXPECT_EQ(list[2].handle->value, 4);
  EXPECT_EQ(list[0].max_transfer, 2352u) << "a transfer below one sector is raised to one sector";
  EXPECT_EQ(list[1].max_transfer, 65536u);
  EXPECT_FALSE(platform::FileExists(dir / "system/drivers/CDC.SYS"));
  ReleaseDrives();
  EXPECT_EQ(Names().size(), 3u);

  // A second start finds the service running and needs no file.
  ASSERT_EQ(InitDeviceLayer(), 256);
  EXPECT_EQ(Kinds(), (std::vector<uint32_t>{kHandleDriver, kHandleDriver, kHandleDriver}));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DriveList, Nt4WithoutTheDriverFileGoesOnWithThePassThrough) {
  setenv("ORVEK_OS", "nt4", 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  EXPECT_EQ(Kinds(), (std::vector<uint32_t>{kHandleSpti, kHandleSpti, kHandleSpti}));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DriveList, UnknownHandleKindsAndMissingHandlesCarryNothing) {
  setenv("ORVEK_OS", "nt", 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  _CDC_SCSI_COMMAND command;
  command.size = kScsiCommandSize;
  command.cdb_length = 6;
  _CDC_HANDLE1 odd{7, 0};
  EXPECT_FALSE(ExecScsiCommand(&odd, &command));
  EXPECT_FALSE(ExecScsiCommand(nullptr, &command));
  // A driver handle is refused once the driver is no transport.
  _CDC_HANDLE1 driver{kHandleDriver, 1};
  EXPECT_FALSE(ExecScsiCommand(&driver, &command));
}

// TEST UNIT READY on a drive without a medium, through each transport.
TEST_F(DriveList, CheckConditionsThroughEachTransport) {
  struct Case {
    const char *os;
    const char *system_file;
    bool result;
    int sends;
  } cases[] = {
      {"nt", nullptr, true, 1},
      {"nt4", "Drivers/cdc.sys", true, 1},
      // ASPI fails a request that ends in a check condition, after 12 sends.
      {"9x", "wnaspi32.dll", false, 12},
  };
  for (const Case &c : cases) {
    setenv("ORVEK_OS", c.os, 1);
    if (c.system_file)
      PlaceSystemFile(c.system_file);
    platform::RemoveFile(dir / "scsi.log");
    ASSERT_EQ(InitDeviceLayer(), 256) << c.os;
    _CDC_HANDLE1 *reader = DriveNamed(kReaderName);
    ASSERT_NE(reader, nullptr) << c.os;
    uint8_t ready = 9;
    EXPECT_EQ(TestUnitReady(reader, ready), c.result) << c.os;
    EXPECT_EQ(ready, c.result ? 0 : 9) << c.os;
    EXPECT_EQ(LoggedCommands('E', "000000000000"), c.sends) << c.os;
    ShutdownDeviceLayer();
    platform::ResetDriverServices();
  }
}

TEST_F(DriveList, PassThroughHandsBackTheSenseOfACheckCondition) {
  setenv("ORVEK_OS", "nt", 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  uint8_t sense[18] = {};
  _CDC_SCSI_COMMAND command;
  command.size = kScsiCommandSize;
  command.timeout = kScsiTimeout;
  command.sense = sense;
  command.sense_length = 18;
  command.cdb_length = 6; // TEST UNIT READY
  ASSERT_TRUE(ExecScsiCommand(DriveNamed(kReaderName), &command));
  EXPECT_EQ(command.request_status, 1u);
  EXPECT_EQ(sense[2] & 0x0F, 2);
  EXPECT_EQ(sense[12], 0x3A); // medium not present
}

TEST_F(DriveList, AspiEndsAtTheFirstUnitAttention) {
  setenv("ORVEK_OS", "9x", 1);
  PlaceSystemFile("wnaspi32.dll");
  ASSERT_EQ(InitDeviceLayer(), 256);
  _CDC_HANDLE1 *drive = DriveNamed(kAttentionName);
  ASSERT_NE(drive, nullptr);
  uint8_t ready = 9;
  // The attention ends the ASPI request at its first send; the drive list
  // sends the command again, and the missing medium is then retried by ASPI
  // (12 sends) before the request fails.
  EXPECT_FALSE(TestUnitReady(drive, ready));
  EXPECT_EQ(LoggedCommands('G', "000000000000"), 1 + 12);
  // The attention was reported once.
  EXPECT_FALSE(TestUnitReady(drive, ready));
  EXPECT_EQ(LoggedCommands('G', "000000000000"), 1 + 12 + 12);
}

// A disc put into a drive is noticed by the drive with a unit attention on
// the next command, as real drives do after every disc change. Through each
// transport the command still works at its first try, also a command sent
// without a sense area (MODE SENSE of the capabilities page).
TEST_F(DriveList, TheFirstCommandAfterADiscChangeWorksThroughEachTransport) {
  testsupport::WriteWholeFile(dir / "drives",
                              "vendor=ORVEK product=\"EMU WRITER\" kind=writer medium=\"" + (dir / "disc") + "\"\n");
  struct Case {
    const char *os;
    const char *system_file;
  } cases[] = {{"nt", nullptr}, {"nt4", "Drivers/cdc.sys"}, {"9x", "wnaspi32.dll"}};
  uint32_t length = 20;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.os);
    setenv("ORVEK_OS", c.os, 1);
    if (c.system_file)
      PlaceSystemFile(c.system_file);
    ASSERT_EQ(InitDeviceLayer(), 256);
    _CDC_HANDLE1 *writer = DriveNamed(kWriterName);
    ASSERT_NE(writer, nullptr);
    platform::RemoveFile(dir / "scsi.log");
    testsupport::WriteTestDisc(dir / "disc", 0x08, {{platform::emu::TrackMode::Mode1, ++length}});
    uint8_t ready = 9;
    EXPECT_TRUE(TestUnitReady(writer, ready));
    EXPECT_EQ(ready, 1);
    // The attention, then the command again.
    EXPECT_EQ(LoggedCommands('D', "000000000000"), 2);
    uint32_t last = 0, block = 0;
    EXPECT_TRUE(ReadCapacity(writer, last, block));
    EXPECT_EQ(last, length - 1);

    testsupport::WriteTestDisc(dir / "disc", 0x08, {{platform::emu::TrackMode::Mode1, ++length}});
    _CDC_CAPABILITIES caps{};
    EXPECT_TRUE(GetDriveCapabilities(writer, caps));
    EXPECT_TRUE(caps.write_cdr);
    EXPECT_TRUE(ReadCapacity(writer, last, block));
    EXPECT_EQ(last, length - 1);
    ShutdownDeviceLayer();
    platform::ResetDriverServices();
  }
}

} // namespace
