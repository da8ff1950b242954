/*
 * Reads the capacity, 2048-byte user-data blocks, raw 2352-byte sectors and one sector's header
 * mode. Both sector reads cut the count to what the caller's buffer holds and to the width of the
 * CDB count field before sending. ReadCapacity is the strictest: it also checks the request
 * status.
 */
#include "engine/device/mmc_read.h"

#include <algorithm>

#include "engine/device/answer_bytes.h"
#include "platform/byte_order.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_request.h"

namespace {
// The count fields of READ(10) and READ CD are 16 and 24 bits wide.
constexpr uint32_t kMaxRead10Blocks = 0xFFFF;
constexpr uint32_t kMaxReadCdSectors = 0xFFFFFF;
} // namespace

bool ReadCapacity(_CDC_HANDLE1 *drive, uint32_t &last_lba, uint32_t &block_length) {
  if (!DeviceLayerState())
    return false;
  MmcRequest request(kDirectionIn, 10, {0x25});
  request.OwnData(200);
  // Besides sense, a masked status that is neither success nor over/underrun also fails.
  if (!request.Send(drive) || !request.StatusGood() || request.HasSense())
    return false;
  const AnswerBytes answer = request.Answer();
  // Two big-endian words are needed. With a shorter answer, last_lba and block_length stay as the
  // caller set them.
  if (!answer.Holds(0, 8))
    return false;
  last_lba = answer.Be32(0);
  block_length = answer.Be32(4);
  return true;
}

bool ReadBlocks(_CDC_HANDLE1 *drive, uint32_t lba, uint32_t count, void *buffer, uint32_t length) {
  // For example, a count of 100 with a 65536-byte buffer becomes 32 blocks, since 65536 / 2048 =
  // 32.
  count = std::min({count, length / kSectorBytes, kMaxRead10Blocks});
  if (count == 0)
    return true;
  MmcRequest request(kDirectionIn, 10, {0x28});
  put_be32(request.Cdb() + 2, lba);
  put_be16(request.Cdb() + 7, uint16_t(count));
  // The whole buffer length is attached, even when the count covers less of it.
  request.CallerData(buffer, length);
  return request.Send(drive) && !request.HasSense();
}

bool ReadCDRaw(_CDC_HANDLE1 *drive, uint32_t lba, uint32_t count, void *buffer, uint32_t length) {
  // For example, a 65536-byte buffer holds 27 raw sectors (27 × 2352 = 63504), so larger counts
  // are cut to 27.
  count = std::min({count, length / kRawSectorBytes, kMaxReadCdSectors});
  if (count == 0)
    return true;
  MmcRequest request(kDirectionIn, 12, {0xBE, 0x00});
  put_be32(request.Cdb() + 2, lba);
  put_be24(request.Cdb() + 6, count);
  request.Cdb()[9] = 0xF8; // sync, all headers, user data, EDC/ECC
  request.CallerData(buffer, length);
  return request.Send(drive) && !request.HasSense();
}

bool ReadHeaderMode(_CDC_HANDLE1 *drive, uint32_t lba, uint8_t &mode) {
  MmcRequest request(kDirectionIn, 12, {0x44, 0x00});
  put_be32(request.Cdb() + 2, lba);
  // The allocation length and the own buffer are both 1024 bytes; only byte 0 of the answer is
  // used.
  put_be16(request.Cdb() + 7, 1024);
  request.OwnData(1024);
  if (!request.Send(drive) || request.HasSense())
    return false;
  const AnswerBytes answer = request.Answer();
  if (!answer.Holds(0, 1))
    return false;
  mode = answer.U8(0);
  return true;
}
