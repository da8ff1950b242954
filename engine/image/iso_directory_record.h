#pragma once
// Where the fields of an ISO 9660 directory record lie (ECMA-119 9.1): the
// one table the readers and the writer of such records share, so that a
// field is named the same wherever it is read or written. Offsets are bytes
// from the record's length byte; numbers of two byte orders ("both-endian")
// hold the little-endian copy first.
#include <cstdint>

inline constexpr uint32_t kDirRecordLength = 0;                  // length of the whole record
inline constexpr uint32_t kDirRecordExtendedAttributeLength = 1; // sectors of extended attributes before the data
inline constexpr uint32_t kDirRecordExtent = 2;                  // first sector of the extent, both-endian 32
inline constexpr uint32_t kDirRecordDataLength = 10;             // bytes of the data, both-endian 32
inline constexpr uint32_t kDirRecordDate = 18;                   // recording date and time, 7 bytes
inline constexpr uint32_t kDirRecordGmtOffset = 24;              // the date's last byte, in 15-minute steps
inline constexpr uint32_t kDirRecordFlags = 25;                  // file flags (RECORD_FLAG_*)
inline constexpr uint32_t kDirRecordVolumeSequence = 28;         // volume sequence number, both-endian 16
inline constexpr uint32_t kDirRecordIdentifierLength = 32;       // bytes of the file identifier
inline constexpr uint32_t kDirRecordIdentifier = 33;             // the file identifier; system use follows
// The file flag that marks a record whose file goes on in the next record
// of the same name (a file stored in several extents).
inline constexpr uint8_t kDirRecordMultiExtentFlag = 0x80;
// The smallest record: the fixed part and a one-byte identifier.
inline constexpr uint32_t kDirRecordMinimum = 34;

// The length of a record with an identifier of n bytes and no system use:
// the fixed part, the identifier, and a pad byte to make it even.
constexpr uint32_t DirRecordLength(uint32_t identifierBytes) {
  return (kDirRecordIdentifier + identifierBytes + 1) & ~1u;
}
