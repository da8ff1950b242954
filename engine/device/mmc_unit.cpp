/*
 * Sends the unit-level commands for readiness, the tray, mode parameters, speed, rezero and cache
 * flush. Each routine builds one MmcRequest and reports whether it was carried; most also require
 * that it came back without sense.
 */
#include "engine/device/mmc_unit.h"

#include "platform/byte_order.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_request.h"

bool TestUnitReady(_CDC_HANDLE1 *drive, uint8_t &ready) {
  if (!DeviceLayerState())
    return false;
  MmcRequest request(kDirectionOut, 6, {0x00});
  if (!request.Send(drive))
    return false;
  // Sense key 2 (NOT READY) is an answer rather than a failure, reported as ready 0 with true. Any
  // other sense key fails.
  if (request.HasSense()) {
    if (request.SenseKey() != 2)
      return false;
    ready = 0;
    return true;
  }
  // Without sense, only plain success counts, so an over/underrun status that StatusGood would
  // accept fails here.
  if (request.MaskedStatus() != kSrbStatusSuccess)
    return false;
  ready = 1;
  return true;
}

bool StartStopUnit(_CDC_HANDLE1 *drive, int eject) {
  // In byte 4, 0x02 sets LoEj with Start clear, which ejects; 0x03 sets both LoEj and Start, which
  // loads the tray.
  MmcRequest request(kDirectionOut, 6, {0x1B, 0, 0, 0, uint8_t(eject == 1 ? 0x02 : 0x03)});
  return request.Send(drive) && !request.HasSense();
}

bool ModeSelect(_CDC_HANDLE1 *drive, int pf, int sp, const void *data, uint32_t length) {
  MmcRequest request(kDirectionOut, 10, {0x55, uint8_t((pf == 1 ? 0x10 : 0) | (sp == 1 ? 0x01 : 0))});
  // The parameter list length goes in bytes 7-8, matching the caller's buffer length.
  put_be16(request.Cdb() + 7, uint16_t(length));
  request.CallerData(const_cast<void *>(data), length);
  return request.Send(drive) && !request.HasSense();
}

bool SetCDSpeed(_CDC_HANDLE1 *drive, uint16_t read_speed, uint16_t write_speed) {
  // No sense area and no data are attached, so only whether the request was carried is reported.
  MmcRequest request(kDirectionIn, 12, {0xBB}, false);
  put_be16(request.Cdb() + 2, read_speed);
  put_be16(request.Cdb() + 4, write_speed);
  return request.Send(drive);
}

bool RezeroUnit(_CDC_HANDLE1 *drive) {
  MmcRequest request(kDirectionIn, 6, {0x01});
  return request.Send(drive) && !request.HasSense();
}

bool SynchronizeCache(_CDC_HANDLE1 *drive) {
  // As with SET CD SPEED, no sense area is attached, so the result is only whether the request was
  // carried.
  MmcRequest request(kDirectionIn, 10, {0x35}, false);
  return request.Send(drive);
}
