#pragma once
// Path-table records of one directory, as the directory writers collect them
// per depth, and the layout of the type-L and type-M path tables built from
// them (ECMA-119 9.4).
#include <cstdint>

// One record in little-endian (type L) form: LEN_DI, extended attribute
// length 0, first sector, parent reference, identifier, a padding byte when
// LEN_DI is odd. The parent reference is the parent's index in the level
// array of the parent's depth (1 for the root) until the table is built.
struct _RAW_PATH_ISO {
  uint8_t Bytes[8 + 255 + 1] = {};

  // 8 + LEN_DI rounded up to even.
  uint32_t RecordLength() const { return (8u + Bytes[0] + 1u) & ~1u; }
};

// Fills a record for a directory at `sector` whose parent has `parentIndex`
// in its level; `identifier` is LEN_DI bytes (for the root one zero byte).
void FillRawPathRecord(_RAW_PATH_ISO &record, uint32_t sector, uint16_t parentIndex, const uint8_t *identifier,
                       uint8_t identifierLength);
