/*
 * Reads the first write-speed descriptor of the current medium and sets streaming performance.
 * Each routine is one command with a buffer owned by the request, filled from the answer or before
 * sending.
 */
#include "engine/device/mmc_performance.h"

#include "engine/device/answer_bytes.h"
#include "platform/byte_order.h"
#include "engine/device/mmc_request.h"

bool GetPerformance(_CDC_HANDLE1 *drive, _CDC_PERFORMANCE &performance) {
  performance = _CDC_PERFORMANCE();
  MmcRequest request(kDirectionIn, 12, {0xAC});
  put_be32(request.Cdb() + 2, 0);  // from LBA 0
  put_be16(request.Cdb() + 8, 50); // descriptors at most
  request.Cdb()[10] = 0x03;        // write speed
  request.OwnData(1024);
  if (!request.Send(drive))
    return false;
  AnswerBytes a = request.Answer();
  // Bytes 0-3 hold the data length. A value of 20 reaches byte 23, where the first descriptor's
  // write speed ends, so anything shorter fails.
  if (a.Be32(0) < 20)
    return false;
  // The header is 8 bytes long, so the first descriptor starts at byte 8.
  performance.flags = a.U8(8);
  performance.end_lba = a.Be32(12);
  performance.read_speed = a.Be32(16);
  performance.write_speed = a.Be32(20);
  return true;
}

bool SetStreaming(_CDC_HANDLE1 *drive, const _CDC_STREAMING_DESC &desc) {
  constexpr uint16_t kDescriptorSize = 28;
  MmcRequest request(kDirectionOut, 12, {0xB6});
  // Bytes 9-10 carry the parameter list length, which is one 28-byte descriptor.
  put_be16(request.Cdb() + 9, kDescriptorSize);
  request.OwnData(kDescriptorSize);
  uint8_t *d = request.OwnBuffer().data();
  // Bytes 1-3 of the descriptor stay zero from OwnData.
  d[0] = desc.flags;
  put_be32(d + 4, desc.start_lba);
  put_be32(d + 8, desc.end_lba);
  put_be32(d + 12, desc.read_size);
  put_be32(d + 16, desc.read_time);
  put_be32(d + 20, desc.write_size);
  put_be32(d + 24, desc.write_time);
  return request.Send(drive);
}
