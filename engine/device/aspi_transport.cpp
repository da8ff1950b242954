// The ASPI layer of Windows 9x: loading it, finding its CD/DVD drives and
// carrying command blocks as execute requests.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "engine/device/device_message.h"
#include "engine/device/driver_resource.h"
#include "platform/aspi.h"
#include "platform/directory.h"
#include "platform/event.h"
#include "platform/os_version.h"
#include "engine/device/transports.h"

namespace {

constexpr char kAspiLibraryName[] = "wnaspi32.dll";
constexpr uint32_t kAspiLibraryResource = 134;
constexpr uint32_t kAspiVxdResource = 135;
constexpr uint32_t kAspiTimeoutSeconds = 14400;
constexpr uint32_t kAspiMaxTransfer = 65536;
constexpr int kMaxRepeats = 10;
constexpr uint8_t kUnitAttention = 6;

// The two entry points, set once the library is loaded; null before.
std::atomic<platform::GetASPI32SupportInfoFn> g_support_info{nullptr};
std::atomic<platform::SendASPI32CommandFn> g_send_command{nullptr};

uint32_t SendRequest(void *request) {
  platform::SendASPI32CommandFn send = g_send_command.load();
  return send ? send(request) : platform::kAspiStatusInvalidRequest;
}

void ShowLibraryMissing() { ShowDeviceMessage("Not found wnaspi32.dll,Please install it!", "ERROR"); }

// An execute request for one target, the way every command goes out.
void FillExecRequest(platform::AspiExecScsiCommand &srb, intptr_t value, uint32_t direction) {
  srb = platform::AspiExecScsiCommand();
  srb.adapter = uint8_t(value >> 16);
  srb.target = uint8_t(value);
  srb.lun = 0;
  srb.flags = direction == kDirectionOut ? platform::kAspiFlagDataOut : platform::kAspiFlagDataIn;
  srb.sense_length = platform::kAspiSenseLength;
}

void SetAllTimeouts() {
  platform::AspiGetSetTimeouts request;
  request.adapter = platform::kAspiAll;
  request.flags = platform::kAspiFlagDataOut;
  request.target = platform::kAspiAll;
  request.lun = platform::kAspiAll;
  put_le32(request.timeout, kAspiTimeoutSeconds);
  SendRequest(&request);
}

// A check condition whose sense key is UNIT ATTENTION.
bool EndedOnUnitAttention(const platform::AspiExecScsiCommand &srb) {
  return srb.target_status == 2 && (srb.sense_area[2] & 0x0F) == kUnitAttention;
}

// INQUIRY of one target; true with a CD/DVD device's identification.
bool InquireAspiTarget(intptr_t value, char name[kInquiryNameLength]) {
  uint8_t inquiry[256] = {};
  platform::AspiExecScsiCommand srb;
  FillExecRequest(srb, value, kDirectionIn);
  srb.buffer = inquiry;
  srb.buffer_length = 255;
  srb.cdb_length = 6;
  srb.cdb[0] = 0x12;
  srb.cdb[4] = 0xFF;
  if (!SendAspiRequest(srb) || (inquiry[0] & 0x1F) != 5)
    return false;
  std::memcpy(name, inquiry + kInquiryNameOffset, kInquiryNameLength);
  return true;
}

} // namespace

// Sends an execute request until it completes. A unit attention ends it at
// once; other failures are repeated without pause, 12 sends in all.
bool SendAspiRequest(platform::AspiExecScsiCommand &srb) {
  int tries = 0;
  bool retrying = true;
  for (;;) {
    platform::Event done(true, false);
    srb.flags |= platform::kAspiFlagEventNotify;
    srb.post_event = &done;
    srb.status = srb.adapter_status = srb.target_status = 0;
    if (SendRequest(&srb) == platform::kAspiStatusPending)
      done.Wait(-1);
    srb.post_event = nullptr;
    if (srb.status == platform::kAspiStatusComplete)
      return true;
    if (!retrying)
      return false;
    if (EndedOnUnitAttention(srb))
      return false;
    if (++tries > kMaxRepeats)
      retrying = false;
  }
}

bool LoadAspiLayer() {
  platform::AspiLibrary library = platform::LoadAspiLibrary(kAspiLibraryName);
  if (!library) {
    // Install the payload files and try once more.
    const std::string system = platform::SystemFolder();
    ExtractDriverResource(platform::JoinPath(system, kAspiLibraryName), nullptr, kAspiLibraryResource);
    ExtractDriverResource(platform::JoinPath(system, "IOSUBSYS/APIX.VXD"), nullptr, kAspiVxdResource);
    library = platform::LoadAspiLibrary(kAspiLibraryName);
  }
  if (!library) {
    ShowLibraryMissing();
    return false;
  }
  auto support =
      reinterpret_cast<platform::GetASPI32SupportInfoFn>(platform::GetAspiProcAddress(library, "GetASPI32SupportInfo"));
  auto send =
      reinterpret_cast<platform::SendASPI32CommandFn>(platform::GetAspiProcAddress(library, "SendASPI32Command"));
  if (!support || !send) {
    ShowLibraryMissing();
    return false;
  }
  g_support_info = support;
  g_send_command = send;

  const uint32_t info = support();
  const uint32_t status = (info >> 8) & 0xFF;
  if (status == platform::kAspiStatusComplete && (info & 0xFF) != 0) {
    SetAllTimeouts();
    return true;
  }
  char caption[32];
  std::snprintf(caption, sizeof caption, "%d(%02X)", int(status), unsigned(status));
  ShowDeviceMessage("Occur error when initializing aspi ", caption);
  return false;
}

bool EnumAspiDrives(std::vector<FoundDrive> &list) {
  list.clear();
  platform::GetASPI32SupportInfoFn support = g_support_info.load();
  if (!support)
    return false;
  const uint32_t info = support();
  const uint32_t status = (info >> 8) & 0xFF;
  if (status != platform::kAspiStatusComplete && status != platform::kAspiStatusNoAdapters)
    return false;
  const uint32_t adapters = info & 0xFF;
  for (uint32_t adapter = 0; adapter < adapters; ++adapter) {
    platform::AspiHostAdapterInquiry inquiry;
    inquiry.adapter = uint8_t(adapter);
    SendRequest(&inquiry);
    if (inquiry.status != platform::kAspiStatusComplete)
      continue;
    uint32_t targets = inquiry.adapter_unique[3];
    if (targets != 8 && targets != 16)
      targets = 8;
    for (uint32_t target = 0; target < targets; ++target) {
      platform::AspiGetDeviceType type;
      type.adapter = uint8_t(adapter);
      type.target = uint8_t(target);
      SendRequest(&type);
      if (type.status != platform::kAspiStatusComplete || type.device_type != platform::kAspiDeviceTypeCdrom)
        continue;
      FoundDrive found;
      found.value = intptr_t(adapter << 16 | target);
      found.info.max_transfer = kAspiMaxTransfer;
      if (InquireAspiTarget(found.value, found.info.name))
        list.push_back(found);
    }
  }
  return true;
}

bool ExecAspiCommand(intptr_t value, _CDC_SCSI_COMMAND *command) {
  platform::AspiExecScsiCommand srb;
  FillExecRequest(srb, value, command->direction);
  srb.buffer_length = command->data ? command->data_length : 0;
  srb.buffer = static_cast<uint8_t *>(command->data);
  srb.cdb_length = uint8_t(std::min(command->cdb_length, kMaxCdbLength));
  std::memcpy(srb.cdb, command->cdb, sizeof srb.cdb);
  // A unit attention ends the request at its first send; its sense goes
  // back like any other check condition's, so that the drive list can send
  // the command again, as for the other transports.
  if (!SendAspiRequest(srb) && !EndedOnUnitAttention(srb))
    return false;
  // ASPI hands back 14 sense bytes; the rest of the caller's area keeps the
  // zeros the caller put there.
  if (command->sense && command->sense_length)
    std::memcpy(command->sense, srb.sense_area, std::min<uint32_t>(command->sense_length, platform::kAspiSenseLength));
  command->request_status = kSrbStatusSuccess;
  return true;
}
