#pragma once
// The NT 4 kernel pass-through driver "cdc" and the service calls that start
// it. The service table lives in this process; starting the driver succeeds
// only when ORVEK_OS=nt4 and the driver file named by the service's image path
// exists under the emulated system folder (image path "System32\DRIVERS\cdc.sys"
// means <system folder>/Drivers/cdc.sys, names matched without regard to case).
// While the service runs, "\\.\CDROM_CONTROL" opens and answers the three
// control codes over the drive registry (platform/scsi_backend.h).
#include <cstdint>
#include <string>

namespace platform {

// ---- service control ----

using ServiceHandle = intptr_t; // 0 is none

constexpr uint32_t kServiceManagerAllAccess = 0xF003F;
constexpr uint32_t kServiceAllAccess = 0xF01FF;
constexpr uint32_t kServiceKernelDriver = 1;
constexpr uint32_t kServiceDemandStart = 3;
constexpr uint32_t kServiceErrorNormal = 1;
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceRunning = 4;

struct ServiceStatus {
  uint32_t service_type = 0;
  uint32_t current_state = 0; // kServiceStopped, kServiceRunning
};

// The service manager of the local machine; 0 on 9x and Other platforms.
ServiceHandle OpenServiceManager(uint32_t access);
// An installed service by name (case-insensitive), 0 when not installed.
ServiceHandle OpenDriverService(ServiceHandle manager, const std::string &name, uint32_t access);
// Installs a service, stopped; 0 when the name is taken or arguments are bad.
ServiceHandle CreateDriverService(ServiceHandle manager, const std::string &name, const std::string &display_name,
                                  uint32_t access, uint32_t service_type, uint32_t start_type, uint32_t error_control,
                                  const std::string &image_path);
bool QueryDriverServiceStatus(ServiceHandle service, ServiceStatus &status);
// Starts a stopped service: true when it is running afterwards. Fails when it
// is already running, when the platform is not NT 4 or the image is missing.
bool StartDriverService(ServiceHandle service);
bool CloseServiceHandle(ServiceHandle handle);
// Forgets every installed service (tests start from a clean machine).
void ResetDriverServices();

// ---- the control device ----

using CdcHandle = intptr_t;
constexpr CdcHandle kInvalidCdcHandle = -1;
constexpr const char *kCdcDevicePath = "\\\\.\\CDROM_CONTROL";

constexpr uint32_t kCdcIoctlVersion = 0x42400;     // out: 32-bit version (> 255)
constexpr uint32_t kCdcIoctlListDrives = 0x42404;  // out: header and rows below
constexpr uint32_t kCdcIoctlExecCommand = 0x42408; // in/out: header, sense, data
constexpr uint32_t kCdcDriverVersion = 0x0200;

// Byte layout of the drive list answer (little-endian 32-bit fields).
constexpr uint32_t kCdcListHeaderSize = 8; // rows returned, drives known
constexpr uint32_t kCdcListRowSize = 72;   // id, maximum transfer, 64-byte name
constexpr uint32_t kCdcNameSize = 64;
// Byte layout of the command header (offsets of little-endian 32-bit fields).
constexpr uint32_t kCdcCommandHeaderSize = 56;
constexpr uint32_t kCdcOffDeviceId = 0, kCdcOffTotalSize = 4, kCdcOffStatus = 8, kCdcOffTimeout = 12,
                   kCdcOffDirection = 16, kCdcOffDataLength = 20, kCdcOffDataOffset = 24, kCdcOffSenseLength = 28,
                   kCdcOffSenseOffset = 32, kCdcOffCdbLength = 36, kCdcOffCdb = 40;
constexpr uint32_t kCdcMaxSenseLength = 18;

// Request statuses the driver writes at kCdcOffStatus.
constexpr uint32_t kSrbStatusSuccess = 0x01;
constexpr uint32_t kSrbStatusError = 0x04;
constexpr uint32_t kSrbStatusDataOverrun = 0x12; // also underrun: fewer bytes than asked
constexpr uint32_t kSrbStatusAutosenseValid = 0x80;

// Drive i of the registry has device id i + 1 (never 0).

// Opens kCdcDevicePath while the "cdc" service runs; else kInvalidCdcHandle.
CdcHandle OpenCdcDevice(const std::string &path);
bool CloseCdcDevice(CdcHandle handle);
// One control call. in and out may be the same buffer. *returned receives the
// bytes written to out. False for an unknown code, a closed handle, buffers
// too small for the code, or a command that cannot be carried:
//   version: out at least 4 bytes;
//   list drives: out at least 8 bytes; as many whole rows as fit are returned;
//   execute: the header's total size equals 56 + sense length + data length
//     and fits both buffers, the offsets match that layout, sense length at
//     most 18, CDB length 1-16, a known device id.
bool CdcDeviceIoControl(CdcHandle handle, uint32_t code, const void *in, uint32_t in_size, void *out, uint32_t out_size,
                        uint32_t *returned);

} // namespace platform
