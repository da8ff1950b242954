// The three Windows-like facilities over the drive registry: the
// pass-through on drive letters, the ASPI layer and the "cdc" driver, each
// listing the drives and carrying commands, only where its Windows kind has it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/aspi.h"
#include "platform/cdc_driver.h"
#include "platform/directory.h"
#include "platform/os_version.h"
#include "platform/scsi_backend.h"
#include "platform/spti.h"
#include "support/emulated_media.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::EnvOverride;

// The 24 bytes an INQUIRY answer carries from offset 8 for the writer, eight of vendor and sixteen
// of product, each padded with spaces; every facility's answer is compared with these.
const std::string kWriterId = "ORVEK   EMU WRITER      ";

// A drive registry of two rows, a writer with a disc and a reader without one, and a system
// folder, set up before each test. The row order sets the numbering the tests rely on: the writer
// is letter d, ASPI target 0 and driver device id 1; the reader is letter E, target 1 and device
// id 2. Services are reset around each test, because a started service otherwise stays installed
// for later openers.
class Facilities : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::WriteTestDisc(dir / "disc", 0x08, {{platform::emu::TrackMode::Mode1, 20}});
    // max_transfer is the value the cdc driver's drive list reports as the writer's maximum
    // transfer.
    testsupport::WriteWholeFile(dir / "drives", "product=\"EMU WRITER\" medium=disc max_transfer=32768\n"
                                                "product=\"EMPTY READER\" kind=reader\n");
    ASSERT_TRUE(platform::MakeDirectory(dir / "system"));
    platform::ResetDriverServices();
  }
  void TearDown() override { platform::ResetDriverServices(); }

  testsupport::ScratchDir dir;
  // Members are built in the order they are declared, so dir must come first: its path has to
  // exist before these overrides read it.
  EnvOverride drives_{"ORVEK_DRIVES", (dir / "drives").c_str()};
  EnvOverride system_{"ORVEK_SYSTEM_DIR", (dir / "system").c_str()};
  // A null value clears ORVEK_OS, so each test starts at the default kind, Windows NT, unless it
  // overrides it.
  EnvOverride os_{"ORVEK_OS", nullptr};
};

// No setting and "NT" give the same answer, so the value is read without regard to case; a kind it
// does not know, such as "os2", falls to Other with platform id 0 and major version 3.
TEST(OsVersion, FollowsTheSetting) {
  struct Case {
    const char *value;
    platform::OsFamily family;
    uint32_t platform_id, major;
  } cases[] = {{nullptr, platform::OsFamily::WindowsNt, 2, 5},
               {"NT", platform::OsFamily::WindowsNt, 2, 5},
               {"nt4", platform::OsFamily::WindowsNt4, 2, 4},
               {"9x", platform::OsFamily::Windows9x, 1, 4},
               {"os2", platform::OsFamily::Other, 0, 3}};
  for (const Case &c : cases) {
    // Scoped to one pass of the loop, so each case starts from its own setting and the old one
    // comes back after.
    EnvOverride os("ORVEK_OS", c.value);
    EXPECT_EQ(platform::OsKind(), c.family);
    EXPECT_EQ(platform::GetOsVersion().platform_id, c.platform_id);
    EXPECT_EQ(platform::GetOsVersion().major, c.major);
  }
}

TEST_F(Facilities, SystemFolderFilesAreFoundWithoutRegardToCase) {
  ASSERT_TRUE(platform::MakeDirectory(dir / "system/DRIVERS"));
  testsupport::WriteWholeFile(dir / "system/DRIVERS/Cdc.Sys", "x");
  // Backslashes count as separators and each part matches whatever its case.
  EXPECT_EQ(platform::FindInSystemFolder("drivers\\cdc.sys"), dir / "system/DRIVERS/Cdc.Sys");
  // A path that climbs with ".." is refused even where it would lead back to the same file.
  EXPECT_EQ(platform::FindInSystemFolder("Drivers/../DRIVERS/cdc.sys"), "");
  EXPECT_EQ(platform::FindInSystemFolder("Drivers"), ""); // a folder is not a file
}

TEST_F(Facilities, PassThroughOpensDriveLettersAndCarriesCommands) {
  // The pass-through answers alike under all three kinds, unlike ASPI and the driver further down.
  for (const char *os : {"nt", "nt4", "9x"}) {
    EnvOverride kind("ORVEK_OS", os);
    EXPECT_EQ(platform::GetDriveTypeOfLetter('c'), platform::kDriveFixed);
    EXPECT_EQ(platform::GetDriveTypeOfLetter('d'), platform::kDriveCdrom);
    EXPECT_EQ(platform::GetDriveTypeOfLetter('E'), platform::kDriveCdrom);
    // f is past the two registry drives, so it has no root folder and cannot be opened.
    EXPECT_EQ(platform::GetDriveTypeOfLetter('f'), platform::kDriveNoRootDir);
    EXPECT_EQ(platform::OpenSptiDevice("\\\\.\\f:"), platform::kInvalidSptiHandle);
    EXPECT_EQ(platform::OpenSptiDevice("d:"), platform::kInvalidSptiHandle);
    platform::SptiHandle handle = platform::OpenSptiDevice("\\\\.\\d:");
    ASSERT_NE(handle, platform::kInvalidSptiHandle);

    uint8_t data[256] = {};
    platform::SptiRequestBlock block;
    block.header.length = platform::kSptiHeaderLength;
    // The sense offset equals the header length because the sense bytes sit right after the header
    // in SptiRequestBlock.
    block.header.sense_info_offset = platform::kSptiHeaderLength;
    block.header.cdb_length = 6;
    block.header.sense_info_length = 18;
    block.header.data_in = platform::kSptiDataIn;
    // 255 bytes are asked for; the drive's INQUIRY answer is 36 long, and the call writes the
    // count it really moved back into data_transfer_length.
    block.header.data_transfer_length = 255;
    block.header.timeout_value = 7200;
    block.header.data_buffer = data;
    // INQUIRY: opcode 0x12, allocation length 0xFF in byte 4.
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 0xFF, 0};
    std::memcpy(block.header.cdb, inquiry, 6);
    // Preset to a value the call never writes, to show that the error code is set on success too.
    uint32_t error = 99;
    ASSERT_TRUE(platform::SptiPassThroughDirectCall(handle, block, &error));
    EXPECT_EQ(error, platform::kErrorSuccess);
    EXPECT_EQ(block.header.scsi_status, 0);
    EXPECT_EQ(block.header.data_transfer_length, 36u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data + 8), 24), kWriterId);
    EXPECT_TRUE(platform::CloseSptiDevice(handle));
    // A closed handle is refused with the invalid-handle code.
    EXPECT_FALSE(platform::SptiPassThroughDirectCall(handle, block, &error));
    EXPECT_EQ(error, platform::kErrorInvalidHandle);
  }
}

TEST_F(Facilities, PassThroughReportsCheckConditionsThroughSense) {
  platform::SptiHandle handle = platform::OpenSptiLetter('E'); // no medium
  platform::SptiRequestBlock block;
  block.header.length = platform::kSptiHeaderLength;
  block.header.sense_info_offset = platform::kSptiHeaderLength;
  block.header.cdb_length = 6; // TEST UNIT READY
  // Only 14 sense bytes are asked for; the rest of the buffer is filled with 0xAA to show where
  // writing stops.
  block.header.sense_info_length = 14;
  std::memset(block.sense, 0xAA, sizeof(block.sense));
  ASSERT_TRUE(platform::SptiPassThroughDirectCall(handle, block));
  EXPECT_EQ(block.header.scsi_status, platform::kScsiStatusCheckCondition);
  // Sense key 2 (NOT READY) at byte 2 and additional sense code 0x3A (medium not present) at byte
  // 12.
  EXPECT_EQ(block.sense[2], 0x02);
  EXPECT_EQ(block.sense[12], 0x3A);
  EXPECT_EQ(block.sense[14], 0xAA); // beyond the sense length: untouched

  uint32_t error = 0;
  // Any header length other than kSptiHeaderLength is refused as an invalid parameter.
  block.header.length = 40;
  EXPECT_FALSE(platform::SptiPassThroughDirectCall(handle, block, &error));
  EXPECT_EQ(error, platform::kErrorInvalidParameter);
  block.header.length = platform::kSptiHeaderLength;
  block.header.data_transfer_length = 10; // data without a buffer
  EXPECT_FALSE(platform::SptiPassThroughDirectCall(handle, block, &error));
  platform::CloseSptiDevice(handle);
}

TEST_F(Facilities, AspiLoadsOnlyOnWindows9xWithItsLibrary) {
  // ASPI needs three things at once: the 9x kind, the name wnaspi32.dll, and that file in the
  // system folder, where it is found in upper case as well.
  EXPECT_EQ(platform::LoadAspiLibrary("wnaspi32.dll"), 0); // nt, no file
  testsupport::WriteWholeFile(dir / "system/WNASPI32.DLL", "any");
  EXPECT_EQ(platform::LoadAspiLibrary("wnaspi32.dll"), 0); // still nt
  EnvOverride kind("ORVEK_OS", "9x");
  EXPECT_EQ(platform::LoadAspiLibrary("other.dll"), 0);
  platform::AspiLibrary library = platform::LoadAspiLibrary("wnaspi32.dll");
  ASSERT_NE(library, 0);
  auto info =
      reinterpret_cast<platform::GetASPI32SupportInfoFn>(platform::GetAspiProcAddress(library, "GetASPI32SupportInfo"));
  auto send =
      reinterpret_cast<platform::SendASPI32CommandFn>(platform::GetAspiProcAddress(library, "SendASPI32Command"));
  ASSERT_TRUE(info && send);
  EXPECT_EQ(platform::GetAspiProcAddress(library, "Nothing"), nullptr);
  EXPECT_EQ(info(), 0x0101u); // complete, one host adapter

  platform::AspiHostAdapterInquiry adapter;
  EXPECT_EQ(send(&adapter), platform::kAspiStatusComplete);
  EXPECT_EQ(adapter.adapter_count, 1);
  EXPECT_EQ(adapter.adapter_unique[3], 16);
  adapter.adapter = 1;
  // Only adapter 0 exists, as the support info reports one adapter.
  EXPECT_EQ(send(&adapter), platform::kAspiStatusInvalidAdapter);

  struct Target {
    uint8_t target, lun, status, type;
  } targets[] = {{0, 0, platform::kAspiStatusComplete, 5},
                 {1, 0, platform::kAspiStatusComplete, 5},
                 {2, 0, platform::kAspiStatusNoDevice, 0},
                 {0, 1, platform::kAspiStatusNoDevice, 0}};
  // Targets 0 and 1 are the two registry drives, device type 5 (a CD/DVD device); target 2 and LUN
  // 1 have no drive, and their type stays 0.
  for (const Target &t : targets) {
    platform::AspiGetDeviceType type;
    type.target = t.target;
    type.lun = t.lun;
    EXPECT_EQ(send(&type), t.status);
    EXPECT_EQ(type.device_type, t.type);
  }

  platform::AspiGetSetTimeouts timeouts;
  timeouts.adapter = timeouts.target = timeouts.lun = platform::kAspiAll;
  // The timeout field is a little-endian byte array in the request block, so it is written with
  // put_le32.
  put_le32(timeouts.timeout, 14400);
  EXPECT_EQ(send(&timeouts), platform::kAspiStatusComplete);
  // 0x42 is not a command code ASPI knows; the rest of the block is zero.
  uint8_t unknown[16] = {0x42};
  EXPECT_EQ(send(unknown), platform::kAspiStatusInvalidCommand);
}

TEST_F(Facilities, AspiCarriesCommandsAndPostsItsEvent) {
  EnvOverride kind("ORVEK_OS", "9x");
  uint8_t data[256] = {};
  platform::Event done(true, false);
  platform::AspiExecScsiCommand exec;
  exec.flags = platform::kAspiFlagDataIn | platform::kAspiFlagEventNotify;
  exec.buffer = data;
  exec.buffer_length = 255;
  exec.sense_length = platform::kAspiSenseLength;
  exec.cdb_length = 6;
  exec.cdb[0] = 0x12;
  exec.cdb[4] = 0xFF;
  exec.post_event = &done;
  // A command with event notify reports pending, yet the event is already set when it is checked
  // with no wait, so the work is done before the call returns.
  EXPECT_EQ(platform::SendASPI32Command(&exec), platform::kAspiStatusPending);
  EXPECT_TRUE(done.Wait(0));
  EXPECT_EQ(exec.status, platform::kAspiStatusComplete); // a short answer completes
  EXPECT_EQ(std::string(reinterpret_cast<char *>(data + 8), 24), kWriterId);

  // The empty drive answers TEST UNIT READY with a check condition.
  platform::AspiExecScsiCommand tur;
  // Target 1 is the reader with no medium; an all-zero CDB is TEST UNIT READY, sent without data.
  tur.target = 1;
  tur.sense_length = platform::kAspiSenseLength;
  tur.cdb_length = 6;
  std::memset(tur.sense_area, 0xAA, sizeof(tur.sense_area));
  platform::SendASPI32Command(&tur);
  // A check condition shows as an ASPI error status, with the SCSI status kept in target_status.
  EXPECT_EQ(tur.status, platform::kAspiStatusError);
  EXPECT_EQ(tur.target_status, platform::kScsiStatusCheckCondition);
  EXPECT_EQ(tur.sense_area[2], 0x02);
  EXPECT_EQ(tur.sense_area[14], 0xAA); // 14 sense bytes come back, no more

  platform::AspiExecScsiCommand nobody;
  nobody.target = 5;
  nobody.cdb_length = 6;
  platform::SendASPI32Command(&nobody);
  // A target past the registry's drives reports no device.
  EXPECT_EQ(nobody.status, platform::kAspiStatusNoDevice);
}

// The request blocks are read and written by byte position, so their fields must stay at these
// offsets.
TEST(AspiLayout, RequestBlocksKeepTheirByteOffsets) {
  EXPECT_EQ(offsetof(platform::AspiHostAdapterInquiry, adapter_count), 8u);
  EXPECT_EQ(offsetof(platform::AspiHostAdapterInquiry, adapter_unique), 42u);
  EXPECT_EQ(offsetof(platform::AspiGetDeviceType, device_type), 10u);
  EXPECT_EQ(offsetof(platform::AspiGetSetTimeouts, timeout), 10u);
  EXPECT_EQ(offsetof(platform::AspiExecScsiCommand, buffer_length), 12u);
}

// One execute-command buffer: header, sense area, data area.
std::vector<uint8_t> DriverCommand(uint32_t id, std::vector<uint8_t> cdb, uint32_t sense, uint32_t data,
                                   uint32_t direction = 0) {
  // The layout: a 56-byte header, then sense, then data. Header fields are 0 device id, 4 total
  // size, 8 status (written back), 12 timeout, 16 direction, 20 data length, 24 data offset, 28
  // sense length, 32 sense offset, 36 CDB length, and the CDB from byte 40. With sense 18 and data
  // 36 the buffer is 110 bytes, with data at 74.
  std::vector<uint8_t> buffer(56 + sense + data, 0);
  put_le32(&buffer[0], id);
  put_le32(&buffer[4], uint32_t(buffer.size()));
  put_le32(&buffer[12], 7200);
  put_le32(&buffer[16], direction);
  put_le32(&buffer[20], data);
  put_le32(&buffer[24], data ? 56 + sense : 0);
  put_le32(&buffer[28], sense);
  put_le32(&buffer[32], sense ? 56 : 0);
  put_le32(&buffer[36], uint32_t(cdb.size()));
  std::memcpy(&buffer[40], cdb.data(), cdb.size());
  return buffer;
}

TEST_F(Facilities, DriverServiceStartsOnNt4WhenItsFileIsThere) {
  {
    EnvOverride kind("ORVEK_OS", "9x");
    // Windows 9x has no service manager.
    EXPECT_EQ(platform::OpenServiceManager(platform::kServiceManagerAllAccess), 0);
  }
  EnvOverride kind("ORVEK_OS", "nt4");
  platform::ServiceHandle manager = platform::OpenServiceManager(platform::kServiceManagerAllAccess);
  ASSERT_NE(manager, 0);
  // Before it is created the service cannot be opened.
  EXPECT_EQ(platform::OpenDriverService(manager, "cdc", platform::kServiceAllAccess), 0);
  platform::ServiceHandle service = platform::CreateDriverService(
      manager, "cdc", "CDRom Control", platform::kServiceAllAccess, platform::kServiceKernelDriver,
      platform::kServiceDemandStart, platform::kServiceErrorNormal, "System32\\DRIVERS\\cdc.sys");
  ASSERT_NE(service, 0);
  // A second service of the same name in another case is refused, so names match without regard to
  // case.
  EXPECT_EQ(platform::CreateDriverService(manager, "CDC", "again", 0, 1, 3, 1, "x.sys"), 0);
  platform::ServiceStatus status;
  ASSERT_TRUE(platform::QueryDriverServiceStatus(service, status));
  EXPECT_EQ(status.current_state, platform::kServiceStopped);
  EXPECT_FALSE(platform::StartDriverService(service)); // no driver file
  // The device stays shut while the service has not started.
  EXPECT_EQ(platform::OpenCdcDevice(platform::kCdcDevicePath), platform::kInvalidCdcHandle);

  ASSERT_TRUE(platform::MakeDirectory(dir / "system/drivers"));
  testsupport::WriteWholeFile(dir / "system/drivers/cdc.sys", "driver");
  EXPECT_TRUE(platform::StartDriverService(service));
  EXPECT_FALSE(platform::StartDriverService(service)); // already running
  ASSERT_TRUE(platform::QueryDriverServiceStatus(service, status));
  EXPECT_EQ(status.current_state, platform::kServiceRunning);
  EXPECT_TRUE(platform::CloseServiceHandle(service));
  // A closed service handle is refused.
  EXPECT_FALSE(platform::QueryDriverServiceStatus(service, status));
  // The service stays installed and running for later openers.
  platform::ServiceHandle again = platform::OpenDriverService(manager, "cdc", platform::kServiceAllAccess);
  ASSERT_TRUE(platform::QueryDriverServiceStatus(again, status));
  EXPECT_EQ(status.current_state, platform::kServiceRunning);
  EXPECT_NE(platform::OpenCdcDevice("\\\\.\\cdrom_control"), platform::kInvalidCdcHandle);
  {
    EnvOverride later("ORVEK_OS", "nt");
    // Under NT the device is refused even with the service running.
    EXPECT_EQ(platform::OpenCdcDevice(platform::kCdcDevicePath), platform::kInvalidCdcHandle);
  }
}

TEST_F(Facilities, DriverListsDrivesAndCarriesCommands) {
  EnvOverride kind("ORVEK_OS", "nt4");
  ASSERT_TRUE(platform::MakeDirectory(dir / "system/Drivers"));
  testsupport::WriteWholeFile(dir / "system/Drivers/cdc.sys", "driver");
  platform::ServiceHandle manager = platform::OpenServiceManager(platform::kServiceManagerAllAccess);
  platform::ServiceHandle service = platform::CreateDriverService(
      manager, "cdc", "CDRom Control", platform::kServiceAllAccess, 1, 3, 1, "System32\\DRIVERS\\cdc.sys");
  ASSERT_TRUE(platform::StartDriverService(service));
  platform::CdcHandle device = platform::OpenCdcDevice(platform::kCdcDevicePath);
  ASSERT_NE(device, platform::kInvalidCdcHandle);

  uint8_t version[4] = {};
  uint32_t returned = 0;
  // The version ioctl fills 4 little-endian bytes and reports 4 returned.
  ASSERT_TRUE(platform::CdcDeviceIoControl(device, platform::kCdcIoctlVersion, nullptr, 0, version, 4, &returned));
  EXPECT_EQ(returned, 4u);
  EXPECT_GT(get_le32(version), 255u);

  // Eight bytes of header and one 72-byte row, while the registry holds two drives; the driver
  // fills what fits.
  std::vector<uint8_t> list(8 + 72, 0xEE); // room for one row of two
  ASSERT_TRUE(platform::CdcDeviceIoControl(device, platform::kCdcIoctlListDrives, nullptr, 0, list.data(),
                                           uint32_t(list.size()), &returned));
  EXPECT_EQ(returned, 80u);
  // The first word counts the rows written and the second counts all the drives.
  EXPECT_EQ(get_le32(&list[0]), 1u);
  EXPECT_EQ(get_le32(&list[4]), 2u);
  EXPECT_EQ(get_le32(&list[8]), 1u);      // device id
  EXPECT_EQ(get_le32(&list[12]), 32768u); // maximum transfer
  EXPECT_EQ(std::string(reinterpret_cast<char *>(&list[16])), kWriterId);
  // Seven bytes cannot even hold the 8-byte header, so the call is refused.
  EXPECT_FALSE(
      platform::CdcDeviceIoControl(device, platform::kCdcIoctlListDrives, nullptr, 0, list.data(), 7, &returned));

  struct Case {
    uint32_t id;
    std::vector<uint8_t> cdb;
    uint32_t data;
    uint32_t status;
  } cases[] = {
      {1, {0x12, 0, 0, 0, 36, 0}, 36, 0x01},    // exact answer
      {1, {0x12, 0, 0, 0, 0xFF, 0}, 255, 0x12}, // short answer: underrun
      {2, {0, 0, 0, 0, 0, 0}, 0, 0x84},         // check condition with sense
  };
  for (const Case &c : cases) {
    // Each command uses 18 sense bytes, so its data starts at 56 + 18.
    std::vector<uint8_t> buffer = DriverCommand(c.id, c.cdb, 18, c.data);
    ASSERT_TRUE(platform::CdcDeviceIoControl(device, platform::kCdcIoctlExecCommand, buffer.data(),
                                             uint32_t(buffer.size()), buffer.data(), uint32_t(buffer.size()),
                                             &returned));
    EXPECT_EQ(returned, buffer.size());
    // The driver writes the command's status word back at byte 8 of the same buffer.
    EXPECT_EQ(get_le32(&buffer[8]), c.status);
    if (c.data)
      EXPECT_EQ(std::string(reinterpret_cast<char *>(&buffer[56 + 18 + 8]), 24), kWriterId);
    else
      EXPECT_EQ(buffer[56 + 2], 0x02); // NOT READY in the sense area
  }

  // Malformed buffers are refused, never read past.
  std::vector<uint8_t> bad = DriverCommand(1, {0x12, 0, 0, 0, 36, 0}, 18, 36);
  auto refused = [&](std::vector<uint8_t> buffer, uint32_t size) {
    return !platform::CdcDeviceIoControl(device, platform::kCdcIoctlExecCommand, buffer.data(), size, buffer.data(),
                                         size, &returned);
  };
  // The size passed is one byte short of the total the header gives.
  EXPECT_TRUE(refused(bad, uint32_t(bad.size()) - 1)); // total larger than the buffer
  std::vector<uint8_t> spoiled = bad;
  put_le32(&spoiled[28], 19); // sense longer than 18
  EXPECT_TRUE(refused(spoiled, uint32_t(spoiled.size())));
  spoiled = bad;
  put_le32(&spoiled[0], 0); // no device 0
  EXPECT_TRUE(refused(spoiled, uint32_t(spoiled.size())));
  spoiled = bad;
  // Data at offset 56 would overlap the 18 sense bytes that start there.
  put_le32(&spoiled[24], 56); // data offset on top of the sense area
  EXPECT_TRUE(refused(spoiled, uint32_t(spoiled.size())));
  spoiled = bad;
  // A CDB of 17 bytes does not fit the 16 between byte 40 and the end of the header.
  put_le32(&spoiled[36], 17);
  EXPECT_TRUE(refused(spoiled, uint32_t(spoiled.size())));
  // An ioctl code the driver does not know is refused.
  EXPECT_FALSE(platform::CdcDeviceIoControl(device, 0x42410, nullptr, 0, version, 4, &returned));
  EXPECT_TRUE(platform::CloseCdcDevice(device));
  // After close, the handle is refused even for the version query.
  EXPECT_FALSE(platform::CdcDeviceIoControl(device, platform::kCdcIoctlVersion, nullptr, 0, version, 4, &returned));
}

} // namespace
