/*
 * Emulates the NT service control manager for one pass-through driver service and the device that
 * driver exposes. Services live in one mutex-guarded table keyed by lower-case name. Service and
 * device handles come from separate handle tables and hold only a name or a presence flag. The
 * device opens only once the service exists and is running. Its control codes report the version,
 * list the registry's drives, or carry one command block to a drive through ExecuteScsi.
 */
#include "platform/cdc_driver.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/byte_order.h"
#include "platform/handle_table.h"
#include "platform/os_version.h"
#include "platform/scsi_backend.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr const char *kCdcServiceName = "cdc";

// One registered service with the settings it was created with; its state starts as stopped.
struct Service {
  std::string display_name;
  uint32_t service_type = 0;
  uint32_t start_type = 0;
  uint32_t error_control = 0;
  std::string image_path;
  uint32_t state = kServiceStopped;
};

struct ServiceTable {
  std::mutex mutex;                        // guards services
  std::map<std::string, Service> services; // by lower-case name
};

ServiceTable &Services() {
  static ServiceTable table;
  return table;
}

// A service handle names its service; the manager handle names nothing.
struct ServiceTarget {
  bool manager = false;
  std::string name;
};

HandleTable<ServiceTarget> &ServiceHandles() {
  static HandleTable<ServiceTarget> table(0x2000);
  return table;
}

HandleTable<bool> &CdcHandles() {
  static HandleTable<bool> table(0x3000);
  return table;
}

// False for unknown or closed handles as well as for service handles.
bool IsManager(ServiceHandle handle) {
  std::optional<ServiceTarget> target = ServiceHandles().Find(handle);
  return target && target->manager;
}

// Null for the manager handle and for unknown handles.
std::optional<std::string> ServiceName(ServiceHandle handle) {
  std::optional<ServiceTarget> target = ServiceHandles().Find(handle);
  if (!target || target->manager)
    return std::nullopt;
  return target->name;
}

// "System32\DRIVERS\cdc.sys" (optionally behind "\SystemRoot\") is a path in
// the system folder.
std::string DriverImageFile(const std::string &image_path) {
  // Each prefix is stripped at most once, in order, so "\SystemRoot\System32\DRIVERS\cdc.sys"
  // becomes "DRIVERS\cdc.sys".
  std::string rest = image_path;
  for (const char *prefix : {"\\SystemRoot\\", "System32\\"}) {
    size_t length = std::strlen(prefix);
    if (rest.size() >= length && AsciiEqualNoCase(rest.substr(0, length), prefix))
      rest = rest.substr(length);
  }
  return FindInSystemFolder(rest);
}

bool ServiceRunning(const std::string &name) {
  ServiceTable &table = Services();
  std::lock_guard<std::mutex> hold(table.mutex);
  auto it = table.services.find(name);
  return it != table.services.end() && it->second.state == kServiceRunning;
}

// Equal when the lengths match and each character matches, treating '/' as '\' and ignoring ASCII
// case.
bool SamePath(const std::string &a, const std::string &b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '/' ? '\\' : a[i];
    char y = b[i] == '/' ? '\\' : b[i];
    if (AsciiLower(x) != AsciiLower(y))
      return false;
  }
  return true;
}

bool ListDrives(uint8_t *out, uint32_t out_size, uint32_t *returned) {
  // A buffer too small for even the header fails without anything being written.
  if (out_size < kCdcListHeaderSize)
    return false;
  std::vector<std::shared_ptr<ScsiDrive>> drives = ScsiDrives();
  // Rows are cut to what fits. The header holds both the rows written and the full drive count, so
  // the caller can tell the list was cut.
  uint32_t fit = (out_size - kCdcListHeaderSize) / kCdcListRowSize;
  uint32_t rows = std::min<uint32_t>(fit, uint32_t(drives.size()));
  put_le32(out, rows);
  put_le32(out + 4, uint32_t(drives.size()));
  for (uint32_t i = 0; i < rows; ++i) {
    uint8_t *row = out + kCdcListHeaderSize + kCdcListRowSize * i;
    std::memset(row, 0, kCdcListRowSize);
    // Device ids start at 1, and ExecCommand maps an id back to drives[id - 1].
    put_le32(row, i + 1);
    put_le32(row + 4, drives[i]->max_transfer);
    const std::string &name = drives[i]->identification;
    // The row was zeroed, so the name, cut to kCdcNameSize - 1 bytes, always ends with a zero.
    std::memcpy(row + 8, name.data(), std::min<size_t>(name.size(), kCdcNameSize - 1));
  }
  *returned = kCdcListHeaderSize + kCdcListRowSize * rows;
  return true;
}

uint32_t RequestStatus(const ScsiResult &result) {
  // A good status with bytes left over is reported as data overrun. A failure flags autosense when
  // sense bytes came back.
  if (result.status == kScsiStatusGood)
    return result.residue ? kSrbStatusDataOverrun : kSrbStatusSuccess;
  return kSrbStatusError | (result.sense_length ? kSrbStatusAutosenseValid : 0);
}

bool ExecCommand(const void *in, uint32_t in_size, void *out, uint32_t out_size, uint32_t *returned) {
  if (in_size < kCdcCommandHeaderSize || out_size < kCdcCommandHeaderSize)
    return false;
  const uint8_t *header = static_cast<const uint8_t *>(in);
  uint32_t total = get_le32(header + kCdcOffTotalSize);
  uint32_t data_length = get_le32(header + kCdcOffDataLength);
  uint32_t sense_length = get_le32(header + kCdcOffSenseLength);
  uint32_t cdb_length = get_le32(header + kCdcOffCdbLength);
  uint32_t direction = get_le32(header + kCdcOffDirection);
  // The block is the header, then sense, then data, with nothing between: sense 14 and data 2048
  // make a total of header plus 2062. The sum is taken in 64 bits, so it cannot wrap.
  uint64_t expected = uint64_t(kCdcCommandHeaderSize) + sense_length + data_length;
  // The total must fit both buffers, the CDB must be 1 to kMaxCdbLength bytes, and the direction
  // is 0 (in) or 1 (out).
  if (sense_length > kCdcMaxSenseLength || expected != total || total > in_size || total > out_size ||
      cdb_length == 0 || cdb_length > kMaxCdbLength || direction > 1)
    return false;
  // The offsets must match that packed layout exactly and are 0 for an empty part: with sense 14,
  // the data offset is header plus 14.
  if (get_le32(header + kCdcOffSenseOffset) != (sense_length ? kCdcCommandHeaderSize : 0) ||
      get_le32(header + kCdcOffDataOffset) != (data_length ? kCdcCommandHeaderSize + sense_length : 0))
    return false;
  std::vector<std::shared_ptr<ScsiDrive>> drives = ScsiDrives();
  uint32_t id = get_le32(header + kCdcOffDeviceId);
  // Ids are 1-based and checked against the registry as it is now.
  if (id == 0 || id > drives.size())
    return false;

  // Work on a copy: the caller passes one buffer both ways.
  std::vector<uint8_t> buffer(static_cast<const uint8_t *>(in), static_cast<const uint8_t *>(in) + total);
  ScsiRequest request;
  std::memcpy(request.cdb, buffer.data() + kCdcOffCdb, cdb_length);
  request.cdb_length = uint8_t(cdb_length);
  request.timeout_seconds = get_le32(header + kCdcOffTimeout);
  uint8_t sense[kCdcMaxSenseLength] = {};
  request.sense = sense;
  // The drive can write no more sense than the caller reserved.
  request.sense_capacity = uint8_t(sense_length);
  if (data_length) {
    request.data = buffer.data() + kCdcCommandHeaderSize + sense_length;
    request.data_length = data_length;
    request.direction = direction == 1 ? ScsiDirection::Out : ScsiDirection::In;
  }
  ScsiResult result = ExecuteScsi(*drives[id - 1], request);
  // A command that never reached the drive fails the call, so that no caller
  // mistakes it for a completed one.
  if (!result.carried)
    return false;
  // Only the sense bytes actually returned overwrite the sense area; the rest keeps what the
  // caller sent.
  std::memcpy(buffer.data() + kCdcCommandHeaderSize, sense, result.sense_length);
  put_le32(buffer.data() + kCdcOffStatus, RequestStatus(result));
  // The whole block, with the header's status, the sense and the data, is copied back, so out
  // receives total bytes.
  std::memcpy(out, buffer.data(), total);
  *returned = total;
  return true;
}

} // namespace

ServiceHandle OpenServiceManager(uint32_t access) {
  (void)access;
  OsFamily os = OsKind();
  // Both NT families get a manager, and the access mask is ignored throughout.
  if (os != OsFamily::WindowsNt4 && os != OsFamily::WindowsNt)
    return 0;
  return ServiceHandles().Add(ServiceTarget{true, {}});
}

ServiceHandle OpenDriverService(ServiceHandle manager, const std::string &name, uint32_t access) {
  (void)access;
  if (!IsManager(manager))
    return 0;
  std::string key = AsciiLower(name);
  {
    ServiceTable &table = Services();
    std::lock_guard<std::mutex> hold(table.mutex);
    // Opening needs an existing service. The handle holds only the name, so later lookups can
    // still fail.
    if (!table.services.count(key))
      return 0;
  }
  return ServiceHandles().Add(ServiceTarget{false, key});
}

ServiceHandle CreateDriverService(ServiceHandle manager, const std::string &name, const std::string &display_name,
                                  uint32_t access, uint32_t service_type, uint32_t start_type, uint32_t error_control,
                                  const std::string &image_path) {
  (void)access;
  if (!IsManager(manager) || name.empty() || image_path.empty())
    return 0;
  std::string key = AsciiLower(name);
  {
    ServiceTable &table = Services();
    std::lock_guard<std::mutex> hold(table.mutex);
    // A duplicate name fails and leaves the first service untouched.
    if (table.services.count(key))
      return 0;
    table.services[key] = Service{display_name, service_type, start_type, error_control, image_path, kServiceStopped};
  }
  return ServiceHandles().Add(ServiceTarget{false, key});
}

bool QueryDriverServiceStatus(ServiceHandle service, ServiceStatus &status) {
  std::optional<std::string> name = ServiceName(service);
  if (!name)
    return false;
  ServiceTable &table = Services();
  std::lock_guard<std::mutex> hold(table.mutex);
  auto it = table.services.find(*name);
  // A handle can outlive its service after ResetDriverServices.
  if (it == table.services.end())
    return false;
  status.service_type = it->second.service_type;
  status.current_state = it->second.state;
  return true;
}

bool StartDriverService(ServiceHandle service) {
  std::optional<std::string> name = ServiceName(service);
  // Starting works only on NT4, which is also the only system where the device opens.
  if (!name || OsKind() != OsFamily::WindowsNt4)
    return false;
  ServiceTable &table = Services();
  std::lock_guard<std::mutex> hold(table.mutex);
  auto it = table.services.find(*name);
  if (it == table.services.end() || it->second.state != kServiceStopped)
    return false;
  // Only the pass-through driver is known here, and it loads only from its file.
  if (*name != kCdcServiceName || DriverImageFile(it->second.image_path).empty())
    return false;
  it->second.state = kServiceRunning;
  return true;
}

bool CloseServiceHandle(ServiceHandle handle) { return ServiceHandles().Remove(handle); }

// Forgets every service. Open handles stay in their table, but their lookups fail.
void ResetDriverServices() {
  ServiceTable &table = Services();
  std::lock_guard<std::mutex> hold(table.mutex);
  table.services.clear();
}

CdcHandle OpenCdcDevice(const std::string &path) {
  // The device name must match kCdcDevicePath up to case and slash direction, and the service must
  // be running.
  if (OsKind() != OsFamily::WindowsNt4 || !SamePath(path, kCdcDevicePath) || !ServiceRunning(kCdcServiceName))
    return kInvalidCdcHandle;
  return CdcHandles().Add(true);
}

bool CloseCdcDevice(CdcHandle handle) { return CdcHandles().Remove(handle); }

bool CdcDeviceIoControl(CdcHandle handle, uint32_t code, const void *in, uint32_t in_size, void *out, uint32_t out_size,
                        uint32_t *returned) {
  // A null returned is pointed at a local, so every path can write it, and it reads 0 after any
  // failure.
  uint32_t ignored = 0;
  if (!returned)
    returned = &ignored;
  *returned = 0;
  // A null output with a nonzero size is refused before the control code is looked at.
  if (!CdcHandles().Find(handle) || (!out && out_size))
    return false;
  switch (code) {
  case kCdcIoctlVersion:
    if (out_size < 4)
      return false;
    put_le32(static_cast<uint8_t *>(out), kCdcDriverVersion);
    *returned = 4;
    return true;
  case kCdcIoctlListDrives: return ListDrives(static_cast<uint8_t *>(out), out_size, returned);
  case kCdcIoctlExecCommand: return in && ExecCommand(in, in_size, out, out_size, returned);
  default: return false;
  }
}

} // namespace platform
