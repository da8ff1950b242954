/*
 * Builds and sends one SCSI command block, keeping the CDB, the data buffer binding and the sense
 * area together in one object. A caller constructs it, fills further CDB bytes, attaches data with
 * OwnData or CallerData, and calls Send. Then it reads status, sense and the answer from the same
 * object.
 */
#include "engine/device/mmc_request.h"

#include <algorithm>
#include <cstring>

#include "engine/device/drive_list.h"

MmcRequest::MmcRequest(uint32_t direction, uint32_t cdb_length, std::initializer_list<uint8_t> cdb, bool with_sense) {
  command_.size = kScsiCommandSize;
  command_.timeout = kScsiTimeout;
  command_.direction = direction;
  command_.cdb_length = cdb_length;
  size_t i = 0;
  // Bytes past kMaxCdbLength are dropped, so the initializer list never writes past the CDB array.
  for (uint8_t byte : cdb) {
    if (i < kMaxCdbLength)
      command_.cdb[i++] = byte;
  }
  if (with_sense) {
    // The command points at the member sense area, which is why the request cannot be copied.
    command_.sense = sense_;
    command_.sense_length = kSenseLength;
  }
}

void MmcRequest::OwnData(size_t n) {
  // assign may reallocate, so the data pointer is set only after it.
  own_.assign(n, 0);
  command_.data = own_.data();
  command_.data_length = uint32_t(n);
}

void MmcRequest::CallerData(void *data, uint32_t length) {
  // Any own buffer is released, so Answer afterwards shows an empty view.
  own_.clear();
  command_.data = length ? data : nullptr;
  // A zero length gives null data and null data gives a zero length, so the two always agree.
  command_.data_length = data ? length : 0;
}

bool MmcRequest::Send(_CDC_HANDLE1 *drive) {
  // A repeated command must not see the sense of its previous answer.
  std::memset(sense_, 0, sizeof sense_);
  // The status is cleared so that status checks see only this send's result.
  command_.request_status = 0;
  return ExecScsiCommand(drive, &command_);
}

// The count is clamped so that a drive reporting more bytes than the buffer holds never widens an
// answer view.
uint32_t MmcRequest::Received() const { return std::min(command_.transferred, command_.data_length); }

uint32_t MmcRequest::MaskedStatus() const {
  // For example, success with the autosense-valid or queue-frozen bit set still masks to success.
  return command_.request_status & ~(kSrbStatusQueueFrozen | kSrbStatusAutosenseValid);
}

bool MmcRequest::StatusGood() const {
  uint32_t status = MaskedStatus();
  return status == kSrbStatusSuccess || status == kSrbStatusDataOverrun;
}
