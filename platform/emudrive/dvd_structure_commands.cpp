// READ DVD STRUCTURE: the physical format of the medium in the drive, which
// DVD burning programs read to tell the book type and the data area.
#include "platform/byte_order.h"
#include "platform/emudrive/commands.h"
#include "platform/sector_geometry.h"

namespace platform::emu {
namespace {

constexpr uint32_t kDataAreaStart = 0x30000; // physical sector number of LBA 0

uint8_t BookType(uint16_t profile) {
  switch (profile) {
  case kProfileDvdR: return 0x25;
  case kProfileDvdRwRestricted:
  case kProfileDvdRwSequential: return 0x32;
  case kProfileDvdPlusRw: return 0x92;
  case kProfileDvdPlusR: return 0xA1;
  default: return 0x01; // DVD-ROM
  }
}

} // namespace

void ReadDvdStructure(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  const LoadedMedium &medium = *drive.medium;
  uint8_t format = request.cdb[7];
  if (medium.profile->cd || request.cdb[6] != 0) {
    reply.Fail(medium.profile->cd ? kSenseIncompatibleMedium : kSenseInvalidFieldInCdb);
    return;
  }
  std::vector<uint8_t> answer;
  if (format == 0x00) {
    answer.assign(4 + kSectorBytes, 0);
    uint8_t *p = &answer[4];
    p[0] = BookType(medium.state.profile);
    p[1] = 0x0F; // 120 mm, maximum rate not given
    uint8_t layer = medium.profile->recordable ? (medium.profile->erasable ? 0x04 : 0x02) : 0x01;
    p[2] = layer; // one layer
    p[3] = 0x10;  // 0.267 µm per bit, 0.74 µm track pitch
    put_be32(&p[4], kDataAreaStart);
    put_be32(&p[8], kDataAreaStart + medium.state.capacity - 1);
  } else if (format == 0xFF) { // the list of structures offered
    answer.assign(4 + 4, 0);
    answer[4] = 0x00;
    answer[5] = 0x40; // readable
    put_be16(&answer[6], kSectorBytes + 4);
  } else {
    reply.Fail(kSenseInvalidFieldInCdb);
    return;
  }
  put_be16(&answer[0], uint16_t(answer.size() - 2));
  reply.Send(answer, get_be16(request.cdb + 8));
}

} // namespace platform::emu
