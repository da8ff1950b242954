// Commands about the unit itself rather than the medium's content.
#include "platform/byte_order.h"
#include "platform/emudrive/commands.h"

namespace platform::emu {

void TestUnitReady(DriveContext &, const ScsiRequest &, CommandReply &) {
  // Reaching here means a medium is in and ready.
}

void StartStopUnit(DriveContext &drive, const ScsiRequest &request, CommandReply &reply) {
  bool load_eject = request.cdb[4] & 0x02;
  bool start = request.cdb[4] & 0x01;
  if (drive.medium && drive.medium->unsaved_blocks)
    drive.medium->dirty = true; // the drive empties its cache before it stops
  if (!load_eject)
    return; // spinning up or down changes nothing here
  if (!start) {
    if (drive.runtime.locked) {
      reply.Fail(Sense{0x05, 0x53, 0x02}); // medium removal prevented
      return;
    }
    drive.runtime.tray_open = true;
    return;
  }
  if (drive.runtime.tray_open) {
    drive.runtime.tray_open = false;
    // Closing the tray presents the medium anew.
    drive.runtime.unit_attention = true;
    drive.runtime.attention = kSenseMediumChanged;
  }
}

void PreventAllowRemoval(DriveContext &drive, const ScsiRequest &request, CommandReply &) {
  drive.runtime.locked = request.cdb[4] & 0x01;
}

void RequestSense(DriveContext &, const ScsiRequest &request, CommandReply &reply) {
  // Sense is delivered with each command (autosense), so nothing is pending.
  std::vector<uint8_t> answer(kFixedSenseLength);
  WriteFixedSense(Sense{}, answer.data(), answer.size());
  reply.Send(answer, request.cdb[4]);
}

void SetCdSpeed(DriveContext &drive, const ScsiRequest &request, CommandReply &) {
  // 0xFFFF asks for the fastest speed; slower requests are kept as given.
  uint16_t read = get_be16(request.cdb + 2);
  uint16_t write = get_be16(request.cdb + 4);
  drive.runtime.read_speed = read == 0xFFFF ? 0 : read;
  drive.runtime.write_speed = write == 0xFFFF ? 0 : write;
}

} // namespace platform::emu
