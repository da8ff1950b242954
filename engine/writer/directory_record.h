#pragma once
// The byte layout of ISO 9660 directory records (ECMA-119 9.1) and of the
// CD-XA system-use field, shared by the folder and file record writers.
#include <cstdint>
#include <string>

// File flags of a record.
enum : uint8_t { RECORD_FLAG_HIDDEN = 1, RECORD_FLAG_DIRECTORY = 2 };

// CD-XA attributes (big-endian on disc).
enum : uint16_t {
  XA_ATTR_FORM1_FILE = 0x0D55,      // Mode 2 Form 1, read and execute for all
  XA_ATTR_FORM1_DIRECTORY = 0x8D55, // the same with the directory bit
  XA_ATTR_FORM2 = 0x1555,           // Mode 2 Form 2, read and execute for all
};

// The fields in front of a record's identifier.
struct RecordFields {
  uint32_t Extent = 0;           // first sector
  uint32_t DataLength = 0;       // bytes
  const uint8_t *Date = nullptr; // six bytes: years since 1900, month, day, hour, minute, second
  uint8_t Flags = 0;
  uint8_t ExtendedAttributeLength = 0;
};

// The identifier bytes of "." and "..".
inline constexpr uint8_t kDotIdentifier = 0x00;
inline constexpr uint8_t kDotDotIdentifier = 0x01;

// Writes the fixed part, the identifier and its pad byte at out and sets the
// length byte. Returns the length: 33 + identifier, rounded up to even.
uint32_t FillDirectoryRecord(uint8_t *out, const RecordFields &fields, const void *identifier,
                             uint32_t identifierLength);
// The same with the identifier as text bytes.
inline uint32_t FillDirectoryRecord(uint8_t *out, const RecordFields &fields, const std::string &identifier) {
  return FillDirectoryRecord(out, fields, identifier.data(), uint32_t(identifier.size()));
}
// Writes the 14-byte CD-XA field at out.
void FillXaField(uint8_t *out, uint16_t attributes, uint8_t fileNumber);
// The CD-XA attributes of a node of form xaForm: Form 1 for form 1 (and for
// form 0, whose field the PSP layout asks for), Form 2 otherwise.
uint16_t XaAttributes(uint8_t xaForm, bool directory);
// Appends the CD-XA field to a record (see AppendSystemUse).
uint32_t AppendXaField(uint8_t *record, uint16_t attributes, uint8_t fileNumber);
// Appends `length` bytes of a system-use field at the record's current end
// and updates its length byte, rounding the record up to even. Returns the
// new length.
uint32_t AppendSystemUse(uint8_t *record, const void *bytes, uint32_t length);
