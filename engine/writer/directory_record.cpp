/*
 * Fills ISO 9660 directory records and the CD-XA field into caller buffers and appends system-use
 * bytes behind a record. The length byte at record[0] ties these together: AppendSystemUse reads
 * it as the place to append and writes the new length back, so a record is filled with
 * FillDirectoryRecord before anything is appended to it.
 */
#include "engine/writer/directory_record.h"

#include <cstring>

#include "engine/image/iso_directory_record.h"
#include "platform/byte_order.h"

uint32_t FillDirectoryRecord(uint8_t *out, const RecordFields &fields, const void *identifier,
                             uint32_t identifierLength) {
  const uint32_t length = DirRecordLength(identifierLength);
  // Zeroing the whole length also zeroes the pad byte that makes an odd identifier even, and the
  // GMT offset field.
  std::memset(out, 0, length);
  out[kDirRecordExtendedAttributeLength] = fields.ExtendedAttributeLength;
  put_both32(out + kDirRecordExtent, fields.Extent);
  put_both32(out + kDirRecordDataLength, fields.DataLength);
  if (fields.Date)
    std::memcpy(out + kDirRecordDate, fields.Date, 6);
  out[kDirRecordGmtOffset] = 0;
  out[kDirRecordFlags] = fields.Flags;
  // The volume sequence number is always 1, in both byte orders.
  put_both16(out + kDirRecordVolumeSequence, 1);
  out[kDirRecordIdentifierLength] = uint8_t(identifierLength);
  if (identifierLength)
    std::memcpy(out + kDirRecordIdentifier, identifier, identifierLength);
  out[kDirRecordLength] = uint8_t(length);
  return length;
}

void FillXaField(uint8_t *out, uint16_t attributes, uint8_t fileNumber) {
  // Bytes 0 to 3 and 9 to 13 stay zero; the attributes go big-endian at 4, then "XA" and the file
  // number.
  std::memset(out, 0, 14);
  put_be16(out + 4, attributes);
  out[6] = 'X';
  out[7] = 'A';
  out[8] = fileNumber;
}

uint16_t XaAttributes(uint8_t xaForm, bool directory) {
  // Forms 0 and 1 both get Form 1 attributes; only form 2 and above get Form 2.
  if (xaForm > 1)
    return XA_ATTR_FORM2;
  return directory ? XA_ATTR_FORM1_DIRECTORY : XA_ATTR_FORM1_FILE;
}

uint32_t AppendXaField(uint8_t *record, uint16_t attributes, uint8_t fileNumber) {
  uint8_t field[14];
  FillXaField(field, attributes, fileNumber);
  return AppendSystemUse(record, field, sizeof field);
}

uint32_t AppendSystemUse(uint8_t *record, const void *bytes, uint32_t length) {
  // The record's current length is where the new bytes start.
  const uint32_t start = record[0];
  if (length)
    std::memcpy(record + start, bytes, length);
  uint32_t total = start + length;
  // An odd total gets a zero pad byte: start 34 plus 5 bytes gives 39, so byte 39 is zeroed and
  // the length becomes 40.
  if (total & 1)
    record[total++] = 0;
  record[0] = uint8_t(total);
  return total;
}
