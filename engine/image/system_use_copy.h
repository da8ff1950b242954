#pragma once
// The copy of a directory record's system-use area that a node read from an
// image keeps as SystemUse, and the record that copy stands for when a save
// gathers the entries to carry over.
//
// A loaded node keeps only the area, its NM entries cut out (the node holds
// the name), behind one zero byte: no record has a length of zero, so the
// form tells itself apart from a whole record (byte 0 its length), which is
// how a SystemUse set by other means is read. An opened tree holds one copy
// per entry, and the record's fixed fields and identifier in front of the
// area were a third of it.
//
// The kept area may also be packed: the entries that every Rock Ridge file
// carries and that differ from file to file (PX, TF) keep their signature
// but give a length byte below 4, which no real entry has, naming how the
// rest is packed: PX with its both-endian numbers written once each, in
// 7-bit groups; TF with each time that equals the one before it left out.
// Reading a packed copy gives back the very bytes of the area.
#include <cstddef>
#include <cstdint>

// Bytes of the records both functions fill.
inline constexpr size_t kSystemUseRecordBytes = 256;

// Fills copy (kSystemUseRecordBytes) with the kept form of the record's
// system-use area; the record's length byte covers its bytes. Returns the
// copy's byte count (1 when the area holds nothing but names).
size_t MakeSystemUseCopy(const uint8_t *record, uint8_t *copy);

// MakeSystemUseCopy, with the area packed where that saves bytes. An area
// whose own bytes would read as packed ones (a damaged entry with a length
// below 4) is kept as a whole record instead, so that what is read back is
// always the area as it was.
size_t MakePackedSystemUseCopy(const uint8_t *record, uint8_t *copy);

// Fills record (kSystemUseRecordBytes, zero past its length) with the
// record a SystemUse of size bytes stands for: the kept form (packed or not)
// with an empty identifier in front of its area, or a whole record cut to
// size. False, with nothing to read, for an empty buffer or a whole record
// shorter than the 34-byte minimum. A kept area that does not unpack is
// given as it stands.
bool RecordOfSystemUseCopy(const uint8_t *copy, size_t size, uint8_t *record);
