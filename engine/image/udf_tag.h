#pragma once
// Descriptor-level pieces of UDF (ECMA-167 as profiled by OSTA) shared by the
// reader and the writers: the descriptor tag, its CRC, entity identifiers,
// d-strings and timestamps.
#include <cstddef>
#include <cstdint>
#include <ctime>

// Descriptor tag identifiers, for readers and writers alike.
enum UdfTagId : uint16_t {
  UDF_TAG_SPARING_TABLE = 0, // UDF's own descriptor, identifier 0
  UDF_TAG_PRIMARY_VOLUME = 1,
  UDF_TAG_ANCHOR = 2,
  UDF_TAG_VOLUME_POINTER = 3,
  UDF_TAG_IMPLEMENTATION_USE = 4,
  UDF_TAG_PARTITION = 5,
  UDF_TAG_LOGICAL_VOLUME = 6,
  UDF_TAG_UNALLOCATED_SPACE = 7,
  UDF_TAG_TERMINATING = 8,
  UDF_TAG_INTEGRITY = 9,
  UDF_TAG_FILE_SET = 256,
  UDF_TAG_FILE_IDENTIFIER = 257,
  UDF_TAG_ALLOCATION_EXTENT = 258,
  UDF_TAG_INDIRECT_ENTRY = 259,
  UDF_TAG_FILE_ENTRY = 261,
  UDF_TAG_SPACE_BITMAP = 264,
  UDF_TAG_EXTENDED_FILE_ENTRY = 266,
};

// Size of a descriptor tag; the CRC covers the bytes behind it.
inline constexpr size_t kUdfTagBytes = 16;

// Where the fields of a descriptor tag lie (ECMA-167 3/7.2), in bytes from
// the descriptor's start; all little-endian.
inline constexpr size_t kUdfTagIdentifier = 0; // UdfTagId, 16 bits
inline constexpr size_t kUdfTagVersion = 2;    // descriptor version (2 or 3), 16 bits
inline constexpr size_t kUdfTagChecksum = 4;   // UdfTagChecksum, 8 bits
inline constexpr size_t kUdfTagSerial = 6;     // tag serial number, 16 bits
inline constexpr size_t kUdfTagCrc = 8;        // UdfCrc of the bytes behind the tag, 16 bits
inline constexpr size_t kUdfTagCrcLength = 10; // bytes the CRC covers, 16 bits
inline constexpr size_t kUdfTagLocation = 12;  // the sector (or block) the descriptor names as its own, 32 bits

// CRC-CCITT as ECMA-167 prescribes (polynomial 0x1021, initial value 0, most
// significant bit first, no final inversion) over any number of bytes, so
// that descriptors longer than one sector (sparing tables) are checked whole.
uint16_t UdfCrc(const uint8_t *bytes, size_t count);

// The tag checksum: the sum modulo 256 of tag bytes 0-3 and 5-15.
uint8_t UdfTagChecksum(const uint8_t *tag);

// 0 when the 32-byte entity identifier carries `text` (compared over 23
// bytes, zero padded), an OS class of at most 6 and a UDF revision from 1.00
// to 2.60; 1 otherwise.
int CheckUdfRegid(const uint8_t *regid, const char *text);

// Fills a descriptor tag in front of a body of `length` - 16 bytes that the
// caller has filled: identifier, version 2, serial, CRC and CRC length over
// the body, location, and last the checksum. Returns 0.
int MakeUdfTag(uint8_t *tag, uint32_t location, uint16_t identifier, uint16_t serial, uint32_t length);

// A 12-byte timestamp of the broken-down UTC time: type/zone 0, year, month,
// day, hour, minute, second; the fractions zero.
void MakeUdfTimestamp(uint8_t *out, const std::tm &utc);

// A d-string of `size` bytes: zeroed, then compression id 8 (text bytes) or
// 16 (UCS-2 big-endian of the UTF-8 text), the content cut to size - 2 bytes,
// and its used length (content + 1) in the last byte. Fields too small for
// any content (below 3 bytes for id 8, 4 for id 16) stay zero.
void FillDString(uint8_t *field, const char *text, size_t size, int compressionId);
