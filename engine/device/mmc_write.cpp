#include "engine/device/mmc_write.h"

#include "platform/byte_order.h"
#include "engine/device/mmc_request.h"
#include "platform/clock.h"

namespace {

// A long write in progress is asked again every 50 ms, for at most two
// minutes: a drive that never gets done must end the burn with an error,
// not spin the processor for ever.
constexpr int64_t kLongWritePauseMs = 50;
constexpr int kLongWriteTries = 2400;

// Sends the request until the drive stops answering NOT READY / long write
// in progress (sense 2/04/08); true when the last send was carried without
// sense. False as well when the drive is still busy after the last try.
bool SendWhileLongWrite(_CDC_HANDLE1 *drive, MmcRequest &request) {
  for (int attempt = 0; attempt < kLongWriteTries; ++attempt) {
    if (attempt > 0)
      platform::ScaledSleep(kLongWritePauseMs);
    if (!request.Send(drive))
      return false;
    if (!(request.SenseKey() == 2 && request.Asc() == 0x04 && request.Ascq() == 0x08))
      return !request.HasSense();
  }
  return false;
}

} // namespace

bool WriteBlocks(_CDC_HANDLE1 *drive, int32_t lba, uint32_t count, const void *data, uint32_t length,
                 int /*burn_proof*/) {
  MmcRequest request(kDirectionOut, 10, {0x2A});
  put_be32(request.Cdb() + 2, uint32_t(lba));
  put_be16(request.Cdb() + 7, uint16_t(count));
  request.CallerData(const_cast<void *>(data), length);
  return SendWhileLongWrite(drive, request);
}

bool ReserveTrack(_CDC_HANDLE1 *drive, uint32_t size) {
  MmcRequest request(kDirectionOut, 10, {0x53});
  put_be32(request.Cdb() + 5, size);
  return SendWhileLongWrite(drive, request);
}

bool CloseTrackSession(_CDC_HANDLE1 *drive, int immediate, int close_track, int close_session, uint16_t track) {
  MmcRequest request(
      kDirectionOut, 10,
      {0x5B, uint8_t(immediate ? 0x01 : 0), uint8_t((close_track == 1 ? 1 : 0) | (close_session == 1 ? 2 : 0))});
  put_be16(request.Cdb() + 4, track);
  return request.Send(drive);
}

bool SendCueSheet(_CDC_HANDLE1 *drive, const void *sheet, uint32_t length) {
  MmcRequest request(kDirectionOut, 10, {0x5D});
  put_be24(request.Cdb() + 6, length);
  request.CallerData(const_cast<void *>(sheet), length);
  return request.Send(drive) && !request.HasSense();
}
