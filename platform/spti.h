#pragma once
// The SCSI pass-through on drive letters: every drive of the registry
// (platform/scsi_backend.h) appears as a CD-ROM letter from D: on, opens by its
// device path "\\.\X:" and carries one pass-through-direct block per call.
// Present on every Windows kind (ORVEK_OS), as it is on every NT.
#include <cstdint>
#include <string>

namespace platform {

// What a root-path drive type query answers for a letter.
constexpr uint32_t kDriveNoRootDir = 1; // no such drive
constexpr uint32_t kDriveFixed = 3;     // C:, the system disk
constexpr uint32_t kDriveCdrom = 5;     // a drive of the registry
// letter in either case; anything outside 'a'-'z' is kDriveNoRootDir.
uint32_t GetDriveTypeOfLetter(char letter);

// An open drive; opaque, compared only with kInvalidSptiHandle.
using SptiHandle = intptr_t;
constexpr SptiHandle kInvalidSptiHandle = -1;

// Opens "\\.\X:" (either case of X; '/' accepted for '\'). Returns
// kInvalidSptiHandle when the path is malformed or no drive has that letter.
SptiHandle OpenSptiDevice(const std::string &device_path);
// Same, by letter.
SptiHandle OpenSptiLetter(char letter);
// Closes an open handle; false when it was not open.
bool CloseSptiDevice(SptiHandle handle);

// The control code of the pass-through-direct call, and its data directions.
constexpr uint32_t kIoctlScsiPassThroughDirect = 0x4D014;
constexpr uint8_t kSptiDataOut = 0;
constexpr uint8_t kSptiDataIn = 1;
constexpr uint8_t kSptiDataUnspecified = 2;

// Length and sense offset a caller sets: the header is 44 bytes in the
// 32-bit layout and the sense area follows it directly.
constexpr uint16_t kSptiHeaderLength = 44;
constexpr uint8_t kSptiSenseAreaLength = 18;

// The pass-through-direct header, fields in their system order. In memory
// only (the data buffer is a pointer), so it keeps natural alignment.
struct SptiPassThroughDirect {
  uint16_t length = 0;     // kSptiHeaderLength
  uint8_t scsi_status = 0; // out: the SCSI status byte
  uint8_t path_id = 0;
  uint8_t target_id = 0;
  uint8_t lun = 0;
  uint8_t cdb_length = 0;            // 1-16
  uint8_t sense_info_length = 0;     // at most kSptiSenseAreaLength
  uint8_t data_in = 0;               // kSptiData...
  uint32_t data_transfer_length = 0; // in: buffer length; out: bytes moved
  uint32_t timeout_value = 0;        // seconds
  void *data_buffer = nullptr;
  uint32_t sense_info_offset = 0; // kSptiHeaderLength: the sense area follows
  uint8_t cdb[16] = {};
};

// The request block sent as both input and output buffer.
struct SptiRequestBlock {
  SptiPassThroughDirect header;
  uint8_t sense[kSptiSenseAreaLength] = {};
};

// Error codes the call reports.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorIoDevice = 1117;

// Carries the block's command to the drive behind handle. On return
// scsi_status and data_transfer_length (bytes moved) are filled, and the
// sense bytes the drive sent (at most sense_info_length) are written at the
// start of the sense area; the rest keeps what the caller put there. A check
// condition is a completed call. Returns false, with *error set when given,
// when the handle is not open, the block is malformed (length, sense offset,
// CDB length, data without buffer) or the drive could not be reached. The
// call completes before it returns; it is never left pending.
bool SptiPassThroughDirectCall(SptiHandle handle, SptiRequestBlock &block, uint32_t *error = nullptr);

} // namespace platform
