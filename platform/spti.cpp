/*
 * Presents registry drives as Windows-style drive letters with SCSI pass-through. Opening a letter
 * looks up the registry drive and stores its shared pointer in one process-wide handle table, so
 * the drive stays usable while the handle is open, even after a reload. A pass-through call
 * validates the header, copies it into a ScsiRequest, sends that through ExecuteScsi, then writes
 * the status, the bytes moved and the returned sense back into the block.
 */
#include "platform/spti.h"

#include <cstring>

#include "platform/handle_table.h"
#include "platform/scsi_backend.h"

namespace platform {
namespace {

HandleTable<std::shared_ptr<ScsiDrive>> &OpenDrives() {
  static HandleTable<std::shared_ptr<ScsiDrive>> table(0x1000);
  return table;
}

// Always returns false, so callers can return it directly; the error pointer is optional.
bool Fail(uint32_t *error, uint32_t code) {
  if (error)
    *error = code;
  return false;
}

char UpperLetter(char letter) { return letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter; }

} // namespace

uint32_t GetDriveTypeOfLetter(char letter) {
  letter = UpperLetter(letter);
  // C: always answers fixed, whether or not the registry has a drive there.
  if (letter == 'C')
    return kDriveFixed;
  if (letter < 'A' || letter > 'Z')
    return kDriveNoRootDir;
  return FindScsiDrive(letter) ? kDriveCdrom : kDriveNoRootDir;
}

SptiHandle OpenSptiDevice(const std::string &device_path) {
  // "\\.\X:" with either slash.
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  // The path must be exactly six characters; "\\.\d:" yields 'd', which FindScsiDrive matches in
  // either case.
  if (device_path.size() != 6 || !slash(device_path[0]) || !slash(device_path[1]) || device_path[2] != '.' ||
      !slash(device_path[3]) || device_path[5] != ':')
    return kInvalidSptiHandle;
  return OpenSptiLetter(device_path[4]);
}

SptiHandle OpenSptiLetter(char letter) {
  std::shared_ptr<ScsiDrive> drive = FindScsiDrive(letter);
  if (!drive)
    return kInvalidSptiHandle;
  return OpenDrives().Add(std::move(drive));
}

bool CloseSptiDevice(SptiHandle handle) { return OpenDrives().Remove(handle); }

bool SptiPassThroughDirectCall(SptiHandle handle, SptiRequestBlock &block, uint32_t *error) {
  std::optional<std::shared_ptr<ScsiDrive>> drive = OpenDrives().Find(handle);
  if (!drive)
    return Fail(error, kErrorInvalidHandle);
  SptiPassThroughDirect &header = block.header;
  if (header.length != kSptiHeaderLength || header.sense_info_offset != kSptiHeaderLength || header.cdb_length == 0 ||
      header.cdb_length > sizeof(header.cdb) || header.sense_info_length > kSptiSenseAreaLength ||
      header.data_in > kSptiDataUnspecified || (header.data_transfer_length && !header.data_buffer))
    return Fail(error, kErrorInvalidParameter);

  ScsiRequest request;
  std::memcpy(request.cdb, header.cdb, header.cdb_length);
  request.cdb_length = header.cdb_length;
  request.data = static_cast<uint8_t *>(header.data_buffer);
  request.data_length = header.data_transfer_length;
  // Only kSptiDataOut sends data; kSptiDataIn and kSptiDataUnspecified both read from the drive.
  if (request.data_length)
    request.direction = header.data_in == kSptiDataOut ? ScsiDirection::Out : ScsiDirection::In;
  // The local area is the block's full sense size, and sense_info_length was checked to fit it.
  uint8_t sense[kSptiSenseAreaLength] = {};
  request.sense = sense;
  request.sense_capacity = header.sense_info_length;
  request.timeout_seconds = header.timeout_value;

  ScsiResult result = ExecuteScsi(**drive, request);
  if (!result.carried)
    return Fail(error, kErrorIoDevice);
  header.scsi_status = result.status;
  // Requested length minus residue; for example, 2048 requested with a residue of 48 reports 2000.
  header.data_transfer_length = request.data_length - result.residue;
  // Like the system call, only the sense bytes the drive sent are written;
  // the rest of the area keeps what the caller put there.
  std::memcpy(block.sense, sense, result.sense_length);
  if (error)
    *error = kErrorSuccess;
  return true;
}

} // namespace platform
