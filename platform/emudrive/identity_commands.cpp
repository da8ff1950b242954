// What the drive says about itself: identification, capabilities, speeds.
#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/emudrive/commands.h"

namespace platform::emu {
namespace {

constexpr size_t kInquiryLength = 36;
constexpr size_t kModeHeaderLength = 8;
// The page length is one byte: 30 + 4 × descriptors must stay below 256.
constexpr size_t kMaxSpeedDescriptors = 56;

void PutPadded(uint8_t *out, const std::string &text, size_t length) {
  std::memset(out, ' ', length);
  std::memcpy(out, text.data(), std::min(length, text.size()));
}

// The speed in use: the one set by SET CD SPEED, at most the fastest.
uint16_t CurrentSpeed(uint16_t chosen, uint16_t fastest) { return chosen == 0 || chosen > fastest ? fastest : chosen; }

// Mode page 0x2A, capabilities and mechanical status.
std::vector<uint8_t> CapabilitiesPage(const DriveContext &drive) {
  const DriveConfig &config = drive.config;
  bool writer = drive.IsWriter();
  size_t speeds = std::min(config.write_speeds.size(), kMaxSpeedDescriptors);
  std::vector<uint8_t> page(32 + 4 * speeds, 0);
  page[0] = 0x2A;
  page[1] = uint8_t(page.size() - 2);
  page[2] = 0x1F;                                     // reads CD-R, CD-RW, method 2, DVD-ROM, DVD-R
  page[3] = writer ? 0x17 : 0x00;                     // writes CD-R, CD-RW, test write, DVD-R
  page[4] = 0x71 | (writer ? 0x80 : 0);               // audio play, mode 2 forms 1 and 2, multi-session; BUF
  page[5] = 0x03;                                     // CD-DA commands, stream accurate
  page[6] = 0x29 | (drive.runtime.locked ? 0x02 : 0); // tray, eject, lock
  put_be16(&page[8], config.read_speed);
  put_be16(&page[10], 256); // volume levels
  put_be16(&page[12], config.buffer_kb);
  put_be16(&page[14], CurrentSpeed(drive.runtime.read_speed, config.read_speed));
  if (writer && !config.write_speeds.empty()) {
    uint16_t fastest = config.write_speeds.front();
    uint16_t current = CurrentSpeed(drive.runtime.write_speed, fastest);
    put_be16(&page[18], fastest);
    put_be16(&page[20], current);
    put_be16(&page[28], current);
  }
  put_be16(&page[30], uint16_t(speeds));
  for (size_t i = 0; i < speeds; ++i)
    put_be16(&page[32 + 4 * i + 2], config.write_speeds[i]); // rotation control 0: CLV
  return page;
}

uint32_t LastAddress(const DriveContext &drive) {
  if (!drive.medium)
    return 0;
  const MediumState &state = drive.medium->state;
  return state.capacity ? state.capacity - 1 : 0;
}

} // namespace

void Inquiry(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  if (request.cdb[1] & 0x01) { // vital product data pages are not offered
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  std::vector<uint8_t> answer(kInquiryLength, 0);
  answer[0] = 0x05; // CD/DVD device
  answer[1] = 0x80; // removable
  answer[3] = 0x02; // response data format
  answer[4] = uint8_t(kInquiryLength - 5);
  PutPadded(&answer[8], drive.config.vendor, 8);
  PutPadded(&answer[16], drive.config.product, 16);
  PutPadded(&answer[32], drive.config.revision, 4);
  reply.Send(answer, get_be16(request.cdb + 3));
}

void ModeSense10(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  uint8_t page_code = request.cdb[2] & 0x3F;
  bool changeable = (request.cdb[2] >> 6) == 1;
  bool writer = drive.IsWriter();
  if (page_code != 0x2A && page_code != 0x3F && !(page_code == 0x05 && writer)) {
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  std::vector<uint8_t> answer(kModeHeaderLength, 0);
  if (writer && page_code != 0x2A) {
    std::vector<uint8_t> page = changeable ? ChangeableWriteParametersPage() : WriteParametersPage(drive.runtime.write);
    answer.insert(answer.end(), page.begin(), page.end());
  }
  if (page_code != 0x05) {
    std::vector<uint8_t> page = CapabilitiesPage(drive);
    if (changeable)
      std::fill(page.begin() + 2, page.end(), 0); // nothing on it can be set
    answer.insert(answer.end(), page.begin(), page.end());
  }
  put_be16(&answer[0], uint16_t(answer.size() - 2)); // no block descriptors follow the header
  reply.Send(answer, get_be16(request.cdb + 7));
}

void GetPerformance(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  uint8_t type = request.cdb[10];
  uint16_t wanted = get_be16(request.cdb + 8);
  std::vector<uint8_t> answer(8, 0);
  auto add = [&answer](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    size_t at = answer.size();
    answer.resize(at + 16);
    put_be32(&answer[at], a);
    put_be32(&answer[at + 4], b);
    put_be32(&answer[at + 8], c);
    put_be32(&answer[at + 12], d);
  };
  if (type == 0x03) { // write speed descriptors: flags, end LBA, read speed, write speed
    for (size_t i = 0; i < drive.config.write_speeds.size() && i < wanted; ++i)
      add(0, LastAddress(drive), drive.config.read_speed, drive.config.write_speeds[i]);
  } else if (type == 0x00 && !(request.cdb[1] & 0x04)) { // nominal read performance
    if (!drive.medium) {
      reply.Fail(kSenseNoMedium);
      return;
    }
    if (wanted)
      add(0, drive.config.read_speed, LastAddress(drive), drive.config.read_speed);
  } else {
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  put_be32(&answer[0], uint32_t(answer.size() - 4));
  // The answer's size is set by the descriptor count asked for.
  reply.Send(answer, uint32_t(answer.size()));
}

} // namespace platform::emu
