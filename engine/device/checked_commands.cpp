/*
 * Builds each recording command as an MmcRequest and reports success only when the transport
 * carried it and the drive returned no sense data. BuildWriteParameters only fills a buffer; a
 * caller sends it with MODE SELECT.
 */
#include "engine/device/checked_commands.h"

#include <algorithm>
#include <iterator>

#include "platform/byte_order.h"
#include "engine/device/mmc_request.h"
#include "engine/device/mmc_write.h"

namespace {

constexpr uint16_t kAudioPause = 150;

// Sense data counts as refusal even when the transport reports the request as carried.
bool SendChecked(_CDC_HANDLE1 *drive, MmcRequest &request) { return request.Send(drive) && !request.HasSense(); }

} // namespace

bool CheckedSynchronizeCache(_CDC_HANDLE1 *drive) {
  MmcRequest request(kDirectionIn, 10, {0x35});
  return SendChecked(drive, request);
}

bool CheckedCloseTrackSession(_CDC_HANDLE1 *drive, bool closeTrack, bool closeSession, uint16_t track) {
  // Byte 2 holds close-track in bit 0 and close-session in bit 1, so closing both sends 3. The
  // track number goes in bytes 4-5.
  MmcRequest request(kDirectionOut, 10, {0x5B, 0, uint8_t((closeTrack ? 1 : 0) | (closeSession ? 2 : 0))});
  put_be16(request.Cdb() + 4, track);
  return SendChecked(drive, request);
}

bool CheckedFormatUnit(_CDC_HANDLE1 *drive, const _CDC_FORMAT_CAPACITY_DESCRIPTOR &row) {
  MmcRequest request(kDirectionOut, 6, {0x04, 0x11}); // format data follows, format code 1
  // A 4-byte list header followed by one 8-byte format descriptor.
  request.OwnData(12);
  uint8_t *list = request.OwnBuffer().data();
  list[1] = 0x80; // the options of this header are valid
  put_be16(list + 2, 8);
  put_be32(list + 4, row.blocks);
  // The format type occupies the upper six bits of byte 8.
  list[8] = uint8_t(row.format_type << 2);
  put_be24(list + 9, row.parameter & 0xFFFFFF);
  return SendChecked(drive, request);
}

bool CheckedBlank(_CDC_HANDLE1 *drive) {
  MmcRequest request(kDirectionOut, 12, {0xA1, 0x01});
  return SendChecked(drive, request);
}

bool WriteBurnBlocks(_CDC_HANDLE1 *drive, int32_t lba, uint32_t count, const void *data, uint32_t length) {
  return WriteBlocks(drive, lba, count, data, length);
}

void BuildWriteParameters(uint8_t (&list)[kWriteParametersLength], uint8_t writeType, uint8_t trackMode,
                          uint8_t blockType, uint8_t linkSize) {
  std::fill(std::begin(list), std::end(list), uint8_t(0));
  // Page code 5 with a page length of 0x32 (50) bytes. The 8-byte header plus 2 + 50 page bytes
  // gives the 60 of kWriteParametersLength.
  list[8] = 0x05;
  list[9] = 0x32;
  list[10] = writeType;
  list[11] = trackMode;
  list[12] = blockType;
  list[13] = linkSize;
  put_be16(list + 22, kAudioPause);
  if (blockType == 10)
    list[58] = 8; // Mode 2 Form 1 subheader: submode "data"
}
