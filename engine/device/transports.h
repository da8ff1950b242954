#pragma once
// The three transports behind the drive list. Internal to the device layer:
// callers use drive_list.h, which routes each request by the handle's kind.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/device/cdc_records.h"

namespace platform {
struct AspiExecScsiCommand;
}

// A drive a transport found, before AddDrive enters it: the transport's raw
// value (driver device id, file handle, or adapter << 16 | target) and the
// drive-list record without its handle.
struct FoundDrive {
  intptr_t value = 0;
  _CDC_CDROM_INFO info;
};

// The name a drive gets when its INQUIRY fails.
constexpr char kUnknownDriveName[] = "Unknown CD-ROM Driver";
// Vendor and product identification of INQUIRY: bytes 8 to 31.
constexpr size_t kInquiryNameOffset = 8;
constexpr size_t kInquiryNameLength = 24;

// SCSI pass-through on drive letters: opens "\\.\X:" and names the drive by
// its INQUIRY; false when the letter cannot be opened.
bool OpenSptiDrive(const std::string &device_path, FoundDrive &found);
bool ExecSptiCommand(intptr_t handle, _CDC_SCSI_COMMAND *command);
void CloseSptiDrive(intptr_t handle);

// ASPI (Windows 9x). Loading shows a message when the layer is missing or
// answers with an error.
bool LoadAspiLayer();
bool EnumAspiDrives(std::vector<FoundDrive> &list);
// A request that a unit attention ended comes back carried, with its sense,
// so the drive list sends it again as it does for the other transports.
bool ExecAspiCommand(intptr_t value, _CDC_SCSI_COMMAND *command);
// Sends an execute request until it completes: a unit attention ends it at
// once, other failures are repeated without pause, 12 sends in all.
bool SendAspiRequest(platform::AspiExecScsiCommand &srb);

// The own pass-through driver "cdc" (Windows NT 4).
bool InstallDriverService();
bool OpenDriverDevice();
void CloseDriverDevice();
bool EnumDriverDrives(std::vector<FoundDrive> &list);
bool ExecDriverCommand(intptr_t device_id, _CDC_SCSI_COMMAND *command);

// Whether ASPI or the driver stands beside the pass-through (not on NT 5.0
// and later).
bool LegacyTransportActive();
