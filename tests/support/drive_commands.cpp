/*
 * Builds SCSI requests over the caller's buffers and sends one command to a backend. The result
 * becomes a DriveAnswer holding only the bytes that actually arrived and the sense that came back.
 */
#include "support/drive_commands.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

platform::ScsiRequest MakeRequest(const std::vector<uint8_t> &cdb, platform::ScsiDirection direction, uint8_t *data,
                                  uint32_t data_length, uint8_t *sense, uint8_t sense_capacity) {
  platform::ScsiRequest request;
  std::memcpy(request.cdb, cdb.data(), std::min(cdb.size(), sizeof(request.cdb)));
  request.cdb_length = uint8_t(cdb.size());
  if (data_length) {
    request.direction = direction;
    request.data = data;
    request.data_length = data_length;
  }
  request.sense = sense;
  request.sense_capacity = sense_capacity;
  return request;
}

DriveAnswer SendCommand(platform::ScsiBackend &drive, const std::vector<uint8_t> &cdb, uint32_t buffer_length,
                        const std::vector<uint8_t> &out) {
  // Data-in buffers start filled with 0xEE, so bytes the drive never wrote stand out; when out is
  // given, its bytes are sent and nothing is copied back.
  std::vector<uint8_t> buffer = out.empty() ? std::vector<uint8_t>(buffer_length, 0xEE) : out;
  uint8_t sense[18] = {};
  platform::ScsiRequest request =
      MakeRequest(cdb, out.empty() ? platform::ScsiDirection::In : platform::ScsiDirection::Out, buffer.data(),
                  uint32_t(buffer.size()), sense, sizeof(sense));
  DriveAnswer answer;
  answer.result = drive.Execute(request);
  // Residue is the part not transferred and is clamped to the buffer size: a 36-byte buffer with
  // residue 8 keeps 28 bytes.
  if (out.empty())
    answer.data.assign(buffer.begin(),
                       buffer.begin() + (buffer.size() - std::min<size_t>(answer.result.residue, buffer.size())));
  answer.sense.assign(sense, sense + answer.result.sense_length);
  return answer;
}

} // namespace testsupport
