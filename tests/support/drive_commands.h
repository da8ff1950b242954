#pragma once
// Sending one command block to a backend in a test and keeping what came
// back.
#include <cstdint>
#include <vector>

#include "platform/scsi_backend.h"

namespace testsupport {

struct DriveAnswer {
  platform::ScsiResult result;
  std::vector<uint8_t> data;  // the bytes transferred (data length less residue)
  std::vector<uint8_t> sense; // the sense bytes returned
  // Sense key, ASC and ASCQ as one number 0xKKAAQQ; 0 without sense.
  uint32_t SenseCode() const {
    return sense.size() >= 14 ? uint32_t(sense[2] & 0x0F) << 16 | uint32_t(sense[12]) << 8 | sense[13] : 0;
  }
  bool Good() const { return result.carried && result.status == platform::kScsiStatusGood; }
};

// A request of cdb (its length is the CDB length) over the caller's buffers;
// the direction counts only with data.
platform::ScsiRequest MakeRequest(const std::vector<uint8_t> &cdb, platform::ScsiDirection direction, uint8_t *data,
                                  uint32_t data_length, uint8_t *sense = nullptr, uint8_t sense_capacity = 0);

// Sends cdb (its length is the CDB length) with a data-in buffer of
// buffer_length bytes, or, when out is not empty, out as parameter data.
DriveAnswer SendCommand(platform::ScsiBackend &drive, const std::vector<uint8_t> &cdb, uint32_t buffer_length,
                        const std::vector<uint8_t> &out = {});

} // namespace testsupport
