#pragma once
// The process-wide drive list and the routing of command requests to each
// drive's transport: SCSI pass-through on drive letters everywhere, beside it
// the ASPI layer on Windows 9x or the own pass-through driver on NT 4.
#include <cstdint>
#include <functional>

#include "engine/device/cdc_records.h"
#include "engine/image/growable_array.h"

// 1 on Windows NT, 0 on Windows 9x; set by InitDeviceLayer.
extern uint8_t PlatformIsNT;

// Starts the layer for the running system: the legacy transport and its
// drives, then one ScanDrives. Returns 256, or 0 on an unknown platform.
int InitDeviceLayer();
// Takes one scan reference; the first adds the pass-through drives.
void ScanDrives();
// Drops one scan reference; the last takes the pass-through drives out and
// closes their handles.
void ReleaseDrives();
// Empties out and copies every drive-list entry into it in order; true.
bool GetDriveList(_Array<_CDC_CDROM_INFO> &out);
// Enters a found drive of the given transport kind whose raw transport value
// is value. False (nothing entered) when a listed drive has the same first
// 24 name bytes, ignoring case. A maximum transfer below one raw sector is
// raised to one sector.
bool AddDrive(uint32_t kind, intptr_t value, _CDC_CDROM_INFO &record);
// True when handle belongs to a drive of the list now: a handle that came
// from outside (a path record, an old copy of the list) is checked here
// before it is used.
bool IsListedDrive(const _CDC_HANDLE1 *handle);
// Sends the request through the drive's transport. True when the request
// completed; the caller then judges the request status and the sense data.
// A unit attention (the drive's notice of a disc change or a reset) is not
// handed to the caller: the request is sent again, up to three more times.
bool ExecScsiCommand(_CDC_HANDLE1 *drive, _CDC_SCSI_COMMAND *command);
// Closes the driver device, clears the layer state, releases every handle
// and empties both lists.
void ShutdownDeviceLayer();

// 256 while the layer is started, else 0.
uint32_t DeviceLayerState();

// A stand-in for the transports, for tests of the command routines: while one
// is installed, ExecScsiCommand hands every request to it instead of the
// drive's transport, as the routine built it (a request without a sense area
// stays without one). The caller keeps it alive until it installs null.
using ScsiCommandSink = std::function<bool(_CDC_HANDLE1 *drive, _CDC_SCSI_COMMAND *command)>;
void SetScsiCommandSink(const ScsiCommandSink *sink);
