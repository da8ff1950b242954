// The own pass-through driver "cdc" of Windows NT 4: its service, its control
// device and the byte layouts of its three control codes.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "engine/device/driver_resource.h"
#include "engine/device/drive_list.h"
#include "platform/cdc_driver.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/os_version.h"
#include "engine/device/transports.h"

namespace {

constexpr uint32_t kDriverResource = 132;
constexpr char kDriverFile[] = "Drivers\\cdc.sys";
constexpr uint32_t kFirstListBuffer = 10240;
// No driver knows more drives than this; a larger count is not believed.
constexpr uint32_t kMaxDriverDrives = 4096;
constexpr uint32_t kMinDriverVersion = 256;
// Largest data transfer the command buffer's 32-bit size field can describe.
constexpr uint32_t kMaxDriverData = 0xFFFFFFFFu - platform::kCdcCommandHeaderSize - platform::kCdcMaxSenseLength;

// The byte layouts of the driver's records, as the driver reads them.
static_assert(platform::kCdcOffCdb + kMaxCdbLength == platform::kCdcCommandHeaderSize);
static_assert(platform::kCdcListRowSize == 8 + platform::kCdcNameSize);
static_assert(sizeof(_CDC_CDROM_INFO::name) == platform::kCdcNameSize);

// The open control device; kInvalidCdcHandle while closed.
std::atomic<platform::CdcHandle> g_device{platform::kInvalidCdcHandle};

// Closes a service handle when the scope ends.
struct ServiceCloser {
  platform::ServiceHandle handle;
  ~ServiceCloser() {
    if (handle)
      platform::CloseServiceHandle(handle);
  }
};

// Starts the stopped service with the driver file written for it, and
// removes the file again: the file is on disc only for the start.
bool StartWithDriverFile(platform::ServiceHandle service) {
  // System folder names match without regard to case, as on Windows.
  std::string path = platform::FindInSystemFolder(kDriverFile);
  if (path.empty())
    path = platform::JoinPath(platform::SystemFolder(), "Drivers/cdc.sys");
  ExtractDriverResource(path, nullptr, kDriverResource);
  const bool started = platform::StartDriverService(service);
  const std::string written = platform::FindInSystemFolder(kDriverFile);
  if (!written.empty())
    platform::RemoveFile(written);
  return started;
}

} // namespace

bool InstallDriverService() {
  // The service calls are always present here; there is no library to load.
  const ServiceCloser manager{platform::OpenServiceManager(platform::kServiceManagerAllAccess)};
  if (!manager.handle)
    return false;
  platform::ServiceHandle service = platform::OpenDriverService(manager.handle, "cdc", platform::kServiceAllAccess);
  if (!service)
    service = platform::CreateDriverService(manager.handle, "cdc", "CDRom Control", platform::kServiceAllAccess,
                                            platform::kServiceKernelDriver, platform::kServiceDemandStart,
                                            platform::kServiceErrorNormal, "System32\\DRIVERS\\cdc.sys");
  const ServiceCloser service_closer{service};
  platform::ServiceStatus status;
  if (!service || !platform::QueryDriverServiceStatus(service, status))
    return false;
  if (status.current_state == platform::kServiceStopped)
    return StartWithDriverFile(service);
  return true;
}

bool OpenDriverDevice() {
  if (!LegacyTransportActive())
    return false;
  CloseDriverDevice();
  const platform::CdcHandle device = platform::OpenCdcDevice(platform::kCdcDevicePath);
  if (device == platform::kInvalidCdcHandle)
    return false;
  g_device = device;
  uint8_t version[4] = {};
  uint32_t returned = 0;
  return platform::CdcDeviceIoControl(device, platform::kCdcIoctlVersion, nullptr, 0, version, sizeof version,
                                      &returned) &&
         returned >= sizeof version && get_le32(version) >= kMinDriverVersion;
}

void CloseDriverDevice() {
  if (!LegacyTransportActive())
    return;
  const platform::CdcHandle device = g_device.exchange(platform::kInvalidCdcHandle);
  if (device != platform::kInvalidCdcHandle)
    platform::CloseCdcDevice(device);
}

bool EnumDriverDrives(std::vector<FoundDrive> &list) {
  const platform::CdcHandle device = g_device;
  if (!LegacyTransportActive() || device == platform::kInvalidCdcHandle)
    return false;
  list.clear();
  std::vector<uint8_t> buffer(kFirstListBuffer, 0);
  for (;;) {
    uint32_t returned = 0;
    if (!platform::CdcDeviceIoControl(device, platform::kCdcIoctlListDrives, nullptr, 0, buffer.data(),
                                      uint32_t(buffer.size()), &returned) ||
        returned < platform::kCdcListHeaderSize)
      return false;
    const uint32_t rows = get_le32(buffer.data());
    const uint32_t known = get_le32(buffer.data() + 4);
    if (rows >= known) {
      // Only rows that came back whole are read.
      const size_t received = std::min<size_t>(returned, buffer.size());
      const size_t whole = (received - platform::kCdcListHeaderSize) / platform::kCdcListRowSize;
      for (size_t i = 0; i < std::min<size_t>(rows, whole); ++i) {
        const uint8_t *row = buffer.data() + platform::kCdcListHeaderSize + platform::kCdcListRowSize * i;
        FoundDrive found;
        found.value = intptr_t(get_le32(row));
        found.info.max_transfer = get_le32(row + 4);
        std::memcpy(found.info.name, row + 8, platform::kCdcNameSize);
        found.info.name[sizeof found.info.name - 1] = 0;
        list.push_back(found);
      }
      return true;
    }
    if (known > kMaxDriverDrives)
      return false;
    const size_t needed = size_t(platform::kCdcListRowSize) * known + platform::kCdcListHeaderSize;
    if (buffer.size() >= needed)
      return false;
    buffer.assign(needed, 0);
  }
}

bool ExecDriverCommand(intptr_t device_id, _CDC_SCSI_COMMAND *command) {
  const platform::CdcHandle device = g_device;
  if (!DeviceLayerState() || !LegacyTransportActive() || !command || device_id == 0 ||
      device == platform::kInvalidCdcHandle || command->size != kScsiCommandSize)
    return false;
  const uint32_t sense_length = command->sense ? std::min(command->sense_length, platform::kCdcMaxSenseLength) : 0;
  const uint32_t data_length = command->data ? command->data_length : 0;
  if (data_length > kMaxDriverData)
    return false;
  const uint32_t header = platform::kCdcCommandHeaderSize;
  const uint32_t total = header + sense_length + data_length;

  std::vector<uint8_t> buffer(total, 0);
  uint8_t *b = buffer.data();
  put_le32(b + platform::kCdcOffDeviceId, uint32_t(device_id));
  put_le32(b + platform::kCdcOffTotalSize, total);
  put_le32(b + platform::kCdcOffTimeout, command->timeout);
  put_le32(b + platform::kCdcOffDirection, command->direction);
  put_le32(b + platform::kCdcOffDataLength, data_length);
  put_le32(b + platform::kCdcOffDataOffset, data_length ? header + sense_length : 0);
  put_le32(b + platform::kCdcOffSenseLength, sense_length);
  put_le32(b + platform::kCdcOffSenseOffset, sense_length ? header : 0);
  put_le32(b + platform::kCdcOffCdbLength, std::min(command->cdb_length, kMaxCdbLength));
  std::memcpy(b + platform::kCdcOffCdb, command->cdb, kMaxCdbLength);
  if (sense_length)
    std::memcpy(b + header, command->sense, sense_length);
  if (data_length)
    std::memcpy(b + header + sense_length, command->data, data_length);

  uint32_t returned = 0;
  if (!platform::CdcDeviceIoControl(device, platform::kCdcIoctlExecCommand, b, total, b, total, &returned) ||
      returned < total)
    return false;
  if (sense_length)
    std::memcpy(command->sense, b + header, sense_length);
  // Data sent to the drive is not copied back: the caller's buffer may be
  // read-only.
  if (data_length && command->direction == kDirectionIn)
    std::memcpy(command->data, b + header + sense_length, data_length);
  command->request_status = get_le32(b + platform::kCdcOffStatus);
  return true;
}
