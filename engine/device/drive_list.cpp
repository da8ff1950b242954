#include "engine/device/drive_list.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/critical_section.h"
#include "platform/os_version.h"
#include "platform/spti.h"
#include "engine/device/transports.h"
#include "platform/sector_geometry.h"

uint8_t PlatformIsNT = 0;

namespace {

constexpr uint32_t kLayerStarted = 256;
// A maximum transfer below one raw CD sector would give reads of no whole
// sector; such a report is raised to one sector.
constexpr int kDriveListStep = 28;
constexpr int kHandleListStep = 512;
constexpr size_t kComparedNameBytes = 24;
// Repeats of a command the drive answered with a unit attention.
constexpr int kUnitAttentionRepeats = 3;
constexpr uint8_t kSenseUnitAttention = 6;

struct DeviceLayer {
  // The GUI thread and the disc readers scan and release from different
  // threads, so the lists and the reference count are kept under one lock.
  platform::CriticalSection lock;
  _Array<_CDC_CDROM_INFO> drives{kDriveListStep};  // guarded by lock
  _Array<_CDC_HANDLE1 *> handles{kHandleListStep}; // guarded by lock; owns the handles
  int scan_references = 0;                         // guarded by lock
  // Read by every command on any thread.
  std::atomic<bool> legacy{true};
  std::atomic<uint32_t> state{0};
};

// Lives from first use to process exit and is never destroyed: drives may
// still be used by threads that run while the process ends.
DeviceLayer &Layer() {
  static DeviceLayer *layer = new DeviceLayer;
  return *layer;
}

bool SameDriveName(const char *a, const char *b) {
  for (size_t i = 0; i < kComparedNameBytes; ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] + 32) : a[i];
    const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] + 32) : b[i];
    if (x != y)
      return false;
    if (x == 0)
      return true;
  }
  return true;
}

void RemoveHandle(DeviceLayer &layer, _CDC_HANDLE1 *handle) {
  for (int i = 0; i < layer.handles.GetCount(); ++i) {
    if (layer.handles[i] == handle) {
      layer.handles.RemoveAt(i);
      break;
    }
  }
  delete handle;
}

// Starts ASPI on Windows 9x or the driver service on NT.
bool LoadTransport() { return PlatformIsNT ? InstallDriverService() : LoadAspiLayer(); }

void AddLegacyDrives() {
  std::vector<FoundDrive> found;
  uint32_t kind = kHandleAspi;
  if (PlatformIsNT) {
    if (!OpenDriverDevice() || !EnumDriverDrives(found))
      return;
    kind = kHandleDriver;
  } else if (!EnumAspiDrives(found)) {
    return;
  }
  for (FoundDrive &drive : found)
    AddDrive(kind, drive.value, drive.info);
}

std::atomic<const ScsiCommandSink *> g_sink{nullptr};

} // namespace

void SetScsiCommandSink(const ScsiCommandSink *sink) { g_sink = sink; }

bool LegacyTransportActive() { return Layer().legacy; }

uint32_t DeviceLayerState() { return Layer().state; }

int InitDeviceLayer() {
  DeviceLayer &layer = Layer();
  platform::Lock hold(layer.lock);
  const platform::OsVersionInfo version = platform::GetOsVersion();
  if (version.platform_id == platform::kPlatformWin32Windows)
    PlatformIsNT = 0;
  else if (version.platform_id == platform::kPlatformWin32Nt)
    PlatformIsNT = 1;
  else
    return 0;

  layer.legacy = !(PlatformIsNT && version.major >= 5);
  if (layer.legacy) {
    if (layer.state != 0)
      ShutdownDeviceLayer();
    if (LoadTransport())
      AddLegacyDrives();
  }
  layer.state = kLayerStarted;
  layer.scan_references = 0;
  ScanDrives();
  return int(kLayerStarted);
}

void ScanDrives() {
  DeviceLayer &layer = Layer();
  platform::Lock hold(layer.lock);
  if (layer.scan_references++ != 0)
    return;
  for (char letter = 'c'; letter <= 'z'; ++letter) {
    if (platform::GetDriveTypeOfLetter(letter) != platform::kDriveCdrom)
      continue;
    const std::string path = std::string("\\\\.\\") + letter + ":";
    FoundDrive found;
    if (OpenSptiDrive(path, found) && !AddDrive(kHandleSpti, found.value, found.info))
      CloseSptiDrive(found.value);
  }
}

void ReleaseDrives() {
  DeviceLayer &layer = Layer();
  platform::Lock hold(layer.lock);
  if (layer.scan_references-- != 1)
    return;
  for (int i = 0; i < layer.drives.GetCount();) {
    _CDC_HANDLE1 *handle = layer.drives[i].handle;
    if (handle && handle->kind == kHandleSpti) {
      CloseSptiDrive(handle->value);
      RemoveHandle(layer, handle);
      layer.drives.RemoveAt(i);
    } else {
      ++i;
    }
  }
}

bool GetDriveList(_Array<_CDC_CDROM_INFO> &out) {
  DeviceLayer &layer = Layer();
  platform::Lock hold(layer.lock);
  out.Clear();
  for (const _CDC_CDROM_INFO &drive : layer.drives)
    out.Add(drive);
  return true;
}

bool AddDrive(uint32_t kind, intptr_t value, _CDC_CDROM_INFO &record) {
  DeviceLayer &layer = Layer();
  platform::Lock hold(layer.lock);
  for (const _CDC_CDROM_INFO &listed : layer.drives) {
    if (SameDriveName(listed.name, record.name))
      return false;
  }
  if (record.max_transfer < kRawSectorBytes)
    record.max_transfer = kRawSectorBytes;
  _CDC_HANDLE1 *handle = new _CDC_HANDLE1{kind, value};
  layer.handles.Add(handle);
  record.handle = handle;
  layer.drives.Add(record);
  return true;
}

bool IsListedDrive(const _CDC_HANDLE1 *handle) {
  DeviceLayer &layer = Layer();
  platform::Lock hold(layer.lock);
  for (const _CDC_CDROM_INFO &drive : layer.drives) {
    if (handle && drive.handle == handle)
      return true;
  }
  return false;
}

namespace {

// Sends the request once through the drive's transport (or the test sink).
bool CarryOnce(_CDC_HANDLE1 *drive, _CDC_SCSI_COMMAND *command) {
  command->transferred = command->data ? command->data_length : 0;
  if (const ScsiCommandSink *sink = g_sink.load())
    return (*sink)(drive, command);
  switch (drive->kind) {
  case kHandleDriver: return LegacyTransportActive() && ExecDriverCommand(drive->value, command);
  case kHandleSpti: return ExecSptiCommand(drive->value, command);
  case kHandleAspi: return ExecAspiCommand(drive->value, command);
  default: return false;
  }
}

bool IsUnitAttention(const _CDC_SCSI_COMMAND &command) {
  return command.sense && command.sense_length > 2 && SenseKeyOf(command.sense) == kSenseUnitAttention;
}

} // namespace

bool ExecScsiCommand(_CDC_HANDLE1 *drive, _CDC_SCSI_COMMAND *command) {
  if (!drive || !command)
    return false;
  // After a disc change or a reset a drive answers the next command with a
  // unit attention and does not run it: a notice, not an answer. The same
  // command goes again, a few times at most, since notices may queue up (a
  // reset, then a new disc). A command sent without a sense area gets one
  // here for the tries, or the notice would pass for an empty answer.
  uint8_t own_sense[kSenseLength];
  const bool borrowed = !g_sink.load() && (!command->sense || command->sense_length == 0);
  uint8_t *const caller_sense = command->sense;
  const uint32_t caller_sense_length = command->sense_length;
  if (borrowed) {
    command->sense = own_sense;
    command->sense_length = kSenseLength;
  }
  bool carried = false;
  for (int send = 0; send <= kUnitAttentionRepeats; ++send) {
    // Each try starts from a zeroed sense area, as callers hand it over.
    if (send > 0 || borrowed)
      std::memset(command->sense, 0, command->sense_length);
    command->request_status = 0;
    carried = CarryOnce(drive, command);
    if (!carried || !IsUnitAttention(*command))
      break;
  }
  if (borrowed) {
    command->sense = caller_sense;
    command->sense_length = caller_sense_length;
  }
  return carried;
}

void ShutdownDeviceLayer() {
  DeviceLayer &layer = Layer();
  platform::Lock hold(layer.lock);
  if (layer.legacy)
    CloseDriverDevice();
  layer.state = 0;
  for (_CDC_HANDLE1 *handle : layer.handles) {
    if (handle->kind == kHandleSpti)
      CloseSptiDrive(handle->value);
    delete handle;
  }
  layer.handles.Clear();
  layer.drives.Clear();
}
