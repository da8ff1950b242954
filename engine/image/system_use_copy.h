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
#include <cstddef>
#include <cstdint>

// Bytes of the records both functions fill.
inline constexpr size_t kSystemUseRecordBytes = 256;

// Fills copy (kSystemUseRecordBytes) with the kept form of the record's
// system-use area; the record's length byte covers its bytes. Returns the
// copy's byte count (1 when the area holds nothing but names).
size_t MakeSystemUseCopy(const uint8_t *record, uint8_t *copy);

// Fills record (kSystemUseRecordBytes, zero past its length) with the
// record a SystemUse of size bytes stands for: the kept form with an empty
// identifier in front of its area, or a whole record cut to size. False,
// with nothing to read, for an empty buffer or a whole record shorter than
// the 34-byte minimum.
bool RecordOfSystemUseCopy(const uint8_t *copy, size_t size, uint8_t *record);
