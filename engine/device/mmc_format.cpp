/*
 * Reads the format capacities of rewritable media, formats with a list of descriptor rows, and
 * blanks. The rows ReadFormatCapacities fills use the same record type that FormatUnit writes out,
 * so a caller can pass chosen rows straight back.
 */
#include "engine/device/mmc_format.h"

#include <algorithm>

#include "engine/device/answer_bytes.h"
#include "platform/byte_order.h"
#include "engine/device/mmc_request.h"

bool ReadFormatCapacities(_CDC_HANDLE1 *drive, _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> &list) {
  list.Clear();
  MmcRequest request(kDirectionIn, 10, {0x23});
  put_be16(request.Cdb() + 7, 1024);
  request.OwnData(1024);
  if (!request.Send(drive))
    return false;
  AnswerBytes a = request.Answer();
  // Byte 3 is the capacity list length. Below 8, the list does not hold even the current/maximum
  // descriptor.
  const size_t list_length = a.U8(3);
  if (list_length < 8)
    return false;
  a.LimitTo(4 + list_length);
  // RecordsFrom counts whole 8-byte records from byte 4. For example, a list length of 24 gives
  // three rows when the drive sent all 28 bytes.
  const size_t count = a.RecordsFrom(4, 8);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 4 + 8 * i;
    _CDC_FORMAT_CAPACITY_DESCRIPTOR row;
    row.blocks = a.Be32(at);
    // Byte 4 holds the format type in its upper six bits and the descriptor type in its low two
    // bits.
    row.format_type = a.U8(at + 4) >> 2;
    row.descriptor_type = a.U8(at + 4) & 0x03;
    row.parameter = a.Be24(at + 5);
    list.Add(row);
  }
  return true;
}

bool FormatUnit(_CDC_HANDLE1 *drive, const _CDC_FORMAT_CAPACITY_DESCRIPTOR *rows, uint32_t count) {
  // The list length field is 16 bits wide and each row takes 8 bytes, so at most 8191 rows fit. A
  // nonzero count also needs rows.
  if (count > 0xFFFF / 8 || (count && !rows))
    return false;
  MmcRequest request(kDirectionOut, 6, {0x04, 0x11}); // FmtData, format code 1
  request.OwnData(4 + 8 * size_t(count));
  uint8_t *list = request.OwnBuffer().data();
  list[1] = 0x80; // FOV: the options in this header are valid
  // Bytes 2-3 of the 4-byte header give the descriptor list length, 8 bytes per row.
  put_be16(list + 2, uint16_t(8 * count));
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t *d = list + 4 + 8 * size_t(i);
    put_be32(d, rows[i].blocks);
    // The descriptor type is not written, so byte 4's low two bits stay zero from OwnData.
    d[4] = uint8_t(rows[i].format_type << 2);
    put_be24(d + 5, rows[i].parameter & 0xFFFFFF);
  }
  return request.Send(drive);
}

bool BlankDisc(_CDC_HANDLE1 *drive, int immediate) {
  // In byte 1, 0x01 selects minimal blanking and 0x10 adds the immediate bit.
  MmcRequest request(kDirectionOut, 12, {0xA1, uint8_t(immediate ? 0x11 : 0x01)});
  return request.Send(drive);
}
