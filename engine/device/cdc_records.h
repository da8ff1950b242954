#pragma once
// The records the device layer passes between its callers and its three
// transports: a drive's transport handle, one drive-list entry and one
// command request. They live in memory only; the byte layouts exchanged with
// the transports are built from them in the transport files.
#include <cstdint>

// Kinds of transport behind a drive.
enum : uint32_t {
  kHandleDriver = 0, // the own pass-through driver "cdc" (NT 4)
  kHandleSpti = 1,   // SCSI pass-through on a drive letter
  kHandleAspi = 2,   // ASPI layer (Windows 9x)
};

// The transport handle of one drive, owned by the layer's handle list.
// value: driver device id, SPTI file handle, or ASPI adapter << 16 | target.
struct _CDC_HANDLE1 {
  uint32_t kind = 0;
  intptr_t value = 0;
};

// One entry of the drive list.
struct _CDC_CDROM_INFO {
  _CDC_HANDLE1 *handle = nullptr;
  uint32_t max_transfer = 0; // bytes per command
  char name[64] = {};        // INQUIRY vendor and product (24 bytes), or the driver's name
};

// Value of the size field; the driver transport refuses any other.
constexpr uint32_t kScsiCommandSize = 52;
// Seconds every command routine allows a command.
constexpr uint32_t kScsiTimeout = 7200;
constexpr uint32_t kSenseLength = 18;
constexpr uint32_t kMaxCdbLength = 16;

enum : uint32_t { kDirectionIn = 0, kDirectionOut = 1 };

// Request status values, as SCSI request blocks report them.
enum : uint32_t {
  kSrbStatusSuccess = 0x01,
  kSrbStatusDataOverrun = 0x12, // overrun or underrun
  kSrbStatusQueueFrozen = 0x40,
  kSrbStatusAutosenseValid = 0x80,
};

// One command request; callers fill it, ExecScsiCommand carries it.
struct _CDC_SCSI_COMMAND {
  uint32_t size = 0;           // kScsiCommandSize
  uint32_t request_status = 0; // out
  uint32_t timeout = 0;        // seconds
  uint32_t direction = 0;      // kDirectionIn / kDirectionOut
  uint32_t data_length = 0;
  void *data = nullptr;
  uint32_t sense_length = 0; // at most kSenseLength
  uint8_t *sense = nullptr;  // zeroed by the caller before sending
  uint32_t cdb_length = 0;   // 6, 10 or 12; at most kMaxCdbLength
  uint8_t cdb[kMaxCdbLength] = {};
  // Out: data bytes the drive actually moved. Transports that cannot tell
  // leave the data length here. Answers are parsed no further than this.
  uint32_t transferred = 0;
};

// The sense key of a sense area (low four bits of byte 2).
inline uint8_t SenseKeyOf(const uint8_t *sense) { return sense[2] & 0x0F; }
