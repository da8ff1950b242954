#pragma once
// The bytes of one directory while its records are laid out. A record never
// crosses a sector end: one that would reach it moves to the start of a new
// sector. The buffer keeps spare room behind its last sector, so a child can
// write a whole record at the fill position before the move is decided, and
// its storage grows geometrically however large the directory gets.
#include <cstdint>
#include <vector>
#include "platform/sector_geometry.h"

// Where records go in a directory: the rule alone, without the bytes, so a
// directory's size can be known before its records are made.
class DirectoryFill {
public:
  static constexpr uint32_t kSectorBytes = ::kSectorBytes;

  explicit DirectoryFill(uint32_t fill) : fill_(fill) {}
  // Takes a record of length bytes at the fill position: it stays when it
  // ends before the last sector's end, otherwise (also when it would end
  // exactly there) it goes to the start of a new sector. Returns its offset.
  uint32_t Place(uint32_t length);

  uint32_t Fill() const { return fill_; }
  uint32_t Size() const { return size_; }
  uint32_t Sectors() const { return size_ / kSectorBytes; }

private:
  uint32_t size_ = kSectorBytes; // whole sectors
  uint32_t fill_;
};

class DirectoryBuffer {
public:
  // Room behind the last sector: a whole record (at most 255 bytes) fits.
  static constexpr uint32_t kSpareBytes = 288;
  static constexpr uint32_t kSectorBytes = DirectoryFill::kSectorBytes;

  // One zeroed sector; the first records go at fill.
  explicit DirectoryBuffer(uint32_t fill);

  uint8_t *Data() { return bytes_.data(); }
  // Where the next record is written.
  uint8_t *Next() { return bytes_.data() + fill_.Fill(); }
  uint32_t Sectors() const { return fill_.Sectors(); }

  // Takes the record written at Next() (its first byte is its length) by the
  // rule of DirectoryFill, moving its bytes when it goes to a new sector.
  // Returns the offset where it lies.
  uint32_t Settle();

private:
  std::vector<uint8_t> bytes_;
  DirectoryFill fill_;
};
