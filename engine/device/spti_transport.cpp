// SCSI pass-through on drive letters: every NT version's way to a drive.
#include <algorithm>
#include <cstring>

#include "platform/spti.h"
#include "engine/device/transports.h"

namespace {
constexpr uint32_t kInquiryAllocation = 255;
constexpr uint32_t kInquiryBuffer = 256;
constexpr uint32_t kSptiMaxTransfer = 65536;
} // namespace

bool OpenSptiDrive(const std::string &device_path, FoundDrive &found) {
  const platform::SptiHandle handle = platform::OpenSptiDevice(device_path);
  if (handle == platform::kInvalidSptiHandle)
    return false;

  uint8_t inquiry[kInquiryBuffer] = {};
  uint8_t sense[kSenseLength] = {};
  _CDC_SCSI_COMMAND command;
  command.size = kScsiCommandSize;
  command.timeout = kScsiTimeout;
  command.direction = kDirectionIn;
  command.data = inquiry;
  command.data_length = kInquiryBuffer;
  command.sense = sense;
  command.sense_length = kSenseLength;
  command.transferred = kInquiryBuffer;
  command.cdb_length = 6;
  command.cdb[0] = 0x12;
  command.cdb[4] = kInquiryAllocation;
  // An answer too short to hold the identification counts as no answer.
  if (!ExecSptiCommand(handle, &command) || sense[2] != 0 ||
      command.transferred < kInquiryNameOffset + kInquiryNameLength)
    std::memcpy(inquiry + kInquiryNameOffset, kUnknownDriveName, sizeof kUnknownDriveName);

  found = FoundDrive();
  found.value = handle;
  found.info.max_transfer = kSptiMaxTransfer;
  std::memcpy(found.info.name, inquiry + kInquiryNameOffset, kInquiryNameLength);
  return true;
}

bool ExecSptiCommand(intptr_t handle, _CDC_SCSI_COMMAND *command) {
  const bool has_data = command->data && command->data_length;
  const bool has_sense = command->sense && command->sense_length;
  const uint32_t sense_length = std::min(command->sense_length, kSenseLength);

  platform::SptiRequestBlock block;
  platform::SptiPassThroughDirect &h = block.header;
  h.length = platform::kSptiHeaderLength;
  h.cdb_length = uint8_t(std::min(command->cdb_length, 255u));
  h.sense_info_length = uint8_t(has_sense ? sense_length : kSenseLength);
  h.data_in = (has_data && command->direction == kDirectionIn) ? platform::kSptiDataIn : platform::kSptiDataOut;
  h.data_transfer_length = has_data ? command->data_length : 0;
  h.timeout_value = command->timeout;
  h.data_buffer = has_data ? command->data : nullptr;
  h.sense_info_offset = platform::kSptiHeaderLength;
  std::memcpy(h.cdb, command->cdb, sizeof h.cdb);
  if (has_sense)
    std::memcpy(block.sense, command->sense, sense_length);

  // The call completes before it returns, so there is no pending state to
  // poll for.
  if (!platform::SptiPassThroughDirectCall(handle, block))
    return false;

  // A check condition is a completed request: the caller sees it in the sense.
  if (has_sense)
    std::memcpy(command->sense, block.sense, sense_length);
  command->transferred = std::min(h.data_transfer_length, command->transferred);
  command->request_status = kSrbStatusSuccess;
  return true;
}

void CloseSptiDrive(intptr_t handle) { platform::CloseSptiDevice(handle); }
