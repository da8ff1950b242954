/*
 * Serves the ASPI entry points from the drive registry. Each request block is dispatched on its
 * first byte, checked, and answered in place, with its status written before SendASPI32Command
 * returns. Adapter and target map to an index into ScsiDrives(), which is read again for every
 * request. LoadAspiLibrary and GetAspiProcAddress hand out one fixed handle and the two entry
 * points.
 */
#include "platform/aspi.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/os_version.h"
#include "platform/scsi_backend.h"
#include "platform/text.h"

namespace platform {
namespace {

// Any nonzero value would do; it is only compared against itself in GetAspiProcAddress.
constexpr AspiLibrary kAspiLibraryHandle = 0x10000000;
constexpr const char *kAspiLibraryName = "wnaspi32.dll";
constexpr uint8_t kTargetsPerAdapter = 16;
constexpr uint8_t kAdapterOwnId = 7;
// Adapter statuses of a command request.
constexpr uint8_t kAdapterOk = 0x00;
constexpr uint8_t kAdapterSelectionTimeout = 0x11;

size_t AdapterCount(size_t drives) {
  // Rounds up and never reports zero adapters: 0 or 16 drives give 1, and 17 give 2.
  return std::max<size_t>(1, (drives + kTargetsPerAdapter - 1) / kTargetsPerAdapter);
}

void CopyPadded(char *out, size_t size, const char *text) {
  // Space-fills the field and copies the text without a terminator, cutting text longer than the
  // field.
  std::memset(out, ' ', size);
  std::memcpy(out, text, std::min(size, std::strlen(text)));
}

// The drive at adapter/target/LUN, with the status that tells why there is
// none.
std::shared_ptr<ScsiDrive> DriveAt(uint8_t adapter, uint8_t target, uint8_t lun, uint8_t &status) {
  std::vector<std::shared_ptr<ScsiDrive>> drives = ScsiDrives();
  if (adapter >= AdapterCount(drives.size())) {
    status = kAspiStatusInvalidAdapter;
    return nullptr;
  }
  // Adapter 1, target 2 is drive 18.
  size_t index = size_t(adapter) * kTargetsPerAdapter + target;
  // Only LUN 0 holds a drive, and a target past the last drive on a partly filled adapter reports
  // no device.
  if (target >= kTargetsPerAdapter || lun != 0 || index >= drives.size()) {
    status = kAspiStatusNoDevice;
    return nullptr;
  }
  status = kAspiStatusComplete;
  return drives[index];
}

void HostAdapterInquiry(AspiHostAdapterInquiry &request) {
  size_t adapters = AdapterCount(ScsiDrives().size());
  if (request.adapter >= adapters) {
    request.status = kAspiStatusInvalidAdapter;
    return;
  }
  request.adapter_count = uint8_t(adapters);
  request.adapter_target_id = kAdapterOwnId;
  CopyPadded(request.manager_id, sizeof(request.manager_id), "ASPI for WIN32");
  CopyPadded(request.adapter_identifier, sizeof(request.adapter_identifier), "ATAPI");
  std::memset(request.adapter_unique, 0, sizeof(request.adapter_unique));
  // Tells the caller that each adapter has 16 targets.
  request.adapter_unique[3] = kTargetsPerAdapter;
  put_le32(request.adapter_unique + 4, 65536); // largest transfer
  request.status = kAspiStatusComplete;
}

void GetDeviceType(AspiGetDeviceType &request) {
  uint8_t status = 0;
  request.device_type = DriveAt(request.adapter, request.target, request.lun, status) ? kAspiDeviceTypeCdrom : 0;
  request.status = status;
}

void SetTimeouts(AspiGetSetTimeouts &request) {
  // Timeouts are accepted for existing adapters and targets (or all of
  // them); commands carry their own timeout, so nothing is kept.
  size_t drives = ScsiDrives().size();
  if (request.adapter != kAspiAll && request.adapter >= AdapterCount(drives)) {
    request.status = kAspiStatusInvalidAdapter;
    return;
  }
  // Only a fully specified target is checked for a drive; any wildcard accepts the request.
  if (request.adapter != kAspiAll && request.target != kAspiAll && request.lun != kAspiAll) {
    uint8_t status = 0;
    DriveAt(request.adapter, request.target, request.lun, status);
    request.status = status;
    return;
  }
  request.status = kAspiStatusComplete;
}

void ExecCommand(AspiExecScsiCommand &request) {
  uint8_t status = 0;
  std::shared_ptr<ScsiDrive> drive = DriveAt(request.adapter, request.target, request.lun, status);
  if (!drive) {
    request.status = status;
    return;
  }
  // Rejects an empty or oversized CDB, more sense than the request block holds, and a data length
  // with no buffer.
  if (request.cdb_length == 0 || request.cdb_length > sizeof(request.cdb) ||
      request.sense_length > sizeof(request.sense_area) || (request.buffer_length && !request.buffer)) {
    request.status = kAspiStatusInvalidRequest;
    return;
  }
  ScsiRequest scsi;
  std::memcpy(scsi.cdb, request.cdb, request.cdb_length);
  scsi.cdb_length = request.cdb_length;
  scsi.data = request.buffer;
  scsi.data_length = request.buffer_length;
  // Data goes out only when the out flag is set without the in flag. Otherwise, including when
  // neither flag is set, it is read in.
  if (request.buffer_length)
    scsi.direction = (request.flags & kAspiFlagDataOut) && !(request.flags & kAspiFlagDataIn) ? ScsiDirection::Out
                                                                                              : ScsiDirection::In;
  // Sense lands in a local buffer first, and only result.sense_length bytes are copied back.
  uint8_t sense[sizeof(request.sense_area)] = {};
  scsi.sense = sense;
  scsi.sense_capacity = request.sense_length;
  scsi.timeout_seconds = 14400;
  ScsiResult result = ExecuteScsi(*drive, scsi);
  // A command that never reached the drive is reported as a selection timeout at the adapter.
  if (!result.carried) {
    request.adapter_status = kAdapterSelectionTimeout;
    request.target_status = 0;
    request.status = kAspiStatusError;
    return;
  }
  request.adapter_status = kAdapterOk;
  request.target_status = result.status;
  std::memcpy(request.sense_area, sense, result.sense_length);
  // A short answer (underrun) is a completed request, as on ATAPI adapters.
  request.status = result.status == kScsiStatusGood ? kAspiStatusComplete : kAspiStatusError;
}

} // namespace

AspiLibrary LoadAspiLibrary(const std::string &file_name) {
  // Only the Windows 9x family loads the library, and only under its one name, compared without
  // regard to case.
  if (OsKind() != OsFamily::Windows9x || !AsciiEqualNoCase(file_name, kAspiLibraryName))
    return 0;
  return FindInSystemFolder(kAspiLibraryName).empty() ? 0 : kAspiLibraryHandle;
}

AspiProc GetAspiProcAddress(AspiLibrary library, const std::string &name) {
  if (library != kAspiLibraryHandle)
    return nullptr;
  if (name == "GetASPI32SupportInfo")
    return reinterpret_cast<AspiProc>(&GetASPI32SupportInfo);
  if (name == "SendASPI32Command")
    return reinterpret_cast<AspiProc>(&SendASPI32Command);
  return nullptr;
}

uint32_t GetASPI32SupportInfo() {
  // Two adapters give 0x0102: the status is in the high byte and the count in the low byte.
  return (uint32_t(kAspiStatusComplete) << 8) | uint32_t(AdapterCount(ScsiDrives().size()));
}

uint32_t SendASPI32Command(void *request) {
  if (!request)
    return kAspiStatusInvalidRequest;
  // The status sits at byte 1 of every request layout, so it can be set before the command is
  // known.
  uint8_t *status = static_cast<uint8_t *>(request) + 1;
  *status = kAspiStatusPending;
  switch (*static_cast<const uint8_t *>(request)) {
  case kAspiHostAdapterInquiry: HostAdapterInquiry(*static_cast<AspiHostAdapterInquiry *>(request)); return *status;
  case kAspiGetDeviceType: GetDeviceType(*static_cast<AspiGetDeviceType *>(request)); return *status;
  case kAspiGetSetTimeouts: SetTimeouts(*static_cast<AspiGetSetTimeouts *>(request)); return *status;
  case kAspiExecScsiCommand: {
    auto &exec = *static_cast<AspiExecScsiCommand *>(request);
    ExecCommand(exec);
    // The event is set only after ExecCommand has written the final status.
    if ((exec.flags & kAspiFlagEventNotify) && exec.post_event)
      exec.post_event->Set();
    // Command execution is queued work for the layer: the caller learns the
    // outcome from the request's status, after the event when it asked for one.
    return kAspiStatusPending;
  }
  default: *status = kAspiStatusInvalidCommand; return kAspiStatusInvalidCommand;
  }
}

} // namespace platform
