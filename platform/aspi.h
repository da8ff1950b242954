#pragma once
// The ASPI layer of Windows 9x: a "library" that loads only when ORVEK_OS=9x
// and the emulated system folder holds wnaspi32.dll, and its two entry points
// over the drive registry (platform/scsi_backend.h). Every drive sits on LUN 0
// of a host adapter, 16 targets to an adapter: drive i is adapter i / 16,
// target i % 16. There is always at least one adapter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/event.h"

namespace platform {

// Request commands (the first byte of every request block).
constexpr uint8_t kAspiHostAdapterInquiry = 0x00;
constexpr uint8_t kAspiGetDeviceType = 0x01;
constexpr uint8_t kAspiExecScsiCommand = 0x02;
constexpr uint8_t kAspiGetSetTimeouts = 0x08;

// Request and support-info statuses.
constexpr uint8_t kAspiStatusPending = 0x00;
constexpr uint8_t kAspiStatusComplete = 0x01;
constexpr uint8_t kAspiStatusAborted = 0x02;
constexpr uint8_t kAspiStatusError = 0x04;
constexpr uint8_t kAspiStatusInvalidCommand = 0x80;
constexpr uint8_t kAspiStatusInvalidAdapter = 0x81;
constexpr uint8_t kAspiStatusNoDevice = 0x82;
constexpr uint8_t kAspiStatusInvalidRequest = 0xE0;
constexpr uint8_t kAspiStatusNoAdapters = 0xE8;

// Request flags.
constexpr uint8_t kAspiFlagDataIn = 0x08;
constexpr uint8_t kAspiFlagDataOut = 0x10;
constexpr uint8_t kAspiFlagEventNotify = 0x40;

// The wildcard for adapter, target and LUN of the timeout request.
constexpr uint8_t kAspiAll = 0xFF;
constexpr uint8_t kAspiDeviceTypeCdrom = 5;
constexpr uint8_t kAspiSenseLength = 14;

// Host adapter inquiry, 60 bytes.
struct AspiHostAdapterInquiry {
  uint8_t command = kAspiHostAdapterInquiry;
  uint8_t status = 0; // out
  uint8_t adapter = 0;
  uint8_t flags = 0;
  uint8_t reserved_header[4] = {};
  uint8_t adapter_count = 0;        // out
  uint8_t adapter_target_id = 0;    // out: the adapter's own SCSI id
  char manager_id[16] = {};         // out
  char adapter_identifier[16] = {}; // out
  uint8_t adapter_unique[16] = {};  // out: byte 3 is the number of targets
  uint8_t reserved[2] = {};
};
static_assert(sizeof(AspiHostAdapterInquiry) == 60);

// Device type of a target, 12 bytes.
struct AspiGetDeviceType {
  uint8_t command = kAspiGetDeviceType;
  uint8_t status = 0; // out: complete, or no device
  uint8_t adapter = 0;
  uint8_t flags = 0;
  uint8_t reserved_header[4] = {};
  uint8_t target = 0;
  uint8_t lun = 0;
  uint8_t device_type = 0; // out: kAspiDeviceTypeCdrom for drives
  uint8_t reserved = 0;
};
static_assert(sizeof(AspiGetDeviceType) == 12);

// Timeout setting, 14 bytes; the timeout is little-endian (put_le32).
struct AspiGetSetTimeouts {
  uint8_t command = kAspiGetSetTimeouts;
  uint8_t status = 0;
  uint8_t adapter = 0;
  uint8_t flags = 0;
  uint8_t reserved_header[4] = {};
  uint8_t target = 0;
  uint8_t lun = 0;
  uint8_t timeout[4] = {}; // seconds
};
static_assert(sizeof(AspiGetSetTimeouts) == 14);

// Command execution; 80 bytes in the 32-bit layout. The buffer and the post
// event are pointers, so on 64-bit the record keeps natural alignment.
struct AspiExecScsiCommand {
  uint8_t command = kAspiExecScsiCommand;
  uint8_t status = 0; // out: pending until done, then complete or error
  uint8_t adapter = 0;
  uint8_t flags = 0; // kAspiFlagDataIn/Out, kAspiFlagEventNotify
  uint8_t reserved_header[4] = {};
  uint8_t target = 0;
  uint8_t lun = 0;
  uint8_t reserved1[2] = {};
  uint32_t buffer_length = 0;
  uint8_t *buffer = nullptr;
  uint8_t sense_length = 0; // sense bytes wanted after the CDB (at most 16)
  uint8_t cdb_length = 0;
  uint8_t adapter_status = 0;  // out
  uint8_t target_status = 0;   // out: the SCSI status byte
  Event *post_event = nullptr; // set when the request completes, with kAspiFlagEventNotify
  uint8_t reserved2[20] = {};
  uint8_t cdb[16] = {};
  uint8_t sense_area[16] = {}; // out: sense data on CHECK CONDITION
};
static_assert(sizeof(void *) != 4 || sizeof(AspiExecScsiCommand) == 80);

// A loaded library; 0 is none.
using AspiLibrary = intptr_t;
// Loads the named library ("wnaspi32.dll", case-insensitive): succeeds only
// when ORVEK_OS=9x and the system folder holds a file of that name.
AspiLibrary LoadAspiLibrary(const std::string &file_name);
// Untyped entry point; cast to the Fn types below. Null for unknown names.
using AspiProc = void (*)();
AspiProc GetAspiProcAddress(AspiLibrary library, const std::string &name);
using GetASPI32SupportInfoFn = uint32_t (*)();
using SendASPI32CommandFn = uint32_t (*)(void *request);

// Bits 8-15 the status (complete; no adapters never happens, one adapter
// always exists), bits 0-7 the number of host adapters.
uint32_t GetASPI32SupportInfo();
// Carries one request block (any of the records above, by its first byte).
// The work is done before the call returns: the request's status is final,
// its post event (when asked for) is set, and the answer is the status, except
// that command execution answers pending, as the layer does for queued
// commands. Unknown commands answer kAspiStatusInvalidCommand.
uint32_t SendASPI32Command(void *request);

} // namespace platform
