/*
 * Reads the few IFO fields that place a DVD-Video set's files. A header is accepted only when the
 * first 12 bytes match the kind's identifier in any case; its sector fields are then read
 * big-endian at fixed offsets. The title table is read in two steps: an 8-byte head giving the row
 * count and last byte, then the rows, once the count, the head's length and the node's size all
 * allow them. readError is either the caller's int or a local one.
 */
#include "dvd_ifo_header.h"

#include <cstring>

#include "Torvekisoobjfile.h"
#include "platform/byte_order.h"
#include "platform/text.h"
#include "platform/sector_geometry.h"

namespace {

constexpr size_t kIdentifierBytes = 12;
constexpr size_t kHeaderBytes = 200; // through the title VOB / title table field
// The table of titles: a count, a reserved word and its last byte offset,
// then 12 bytes per title with the title set number at 6 and its start at 8.
constexpr size_t kTitleTableHead = 8;
constexpr size_t kTitleRowBytes = 12;
constexpr size_t kMaxTitles = 99;

} // namespace

bool IfoIdentifierIs(const uint8_t *bytes, size_t size, IfoKind kind) {
  if (size < kIdentifierBytes)
    return false;
  const char *wanted = kind == IfoKind::VideoManager ? "DVDVIDEO-VMG" : "DVDVIDEO-VTS";
  return platform::AsciiEqualNoCase(std::string(reinterpret_cast<const char *>(bytes), kIdentifierBytes), wanted);
}

bool ReadIfoHeader(OrvekISONodeFile *ifo, IfoKind kind, IfoHeader &header, int *readError) {
  uint8_t bytes[kHeaderBytes];
  int ignored = 0;
  // Every later store to read lands in the caller's int only when one was given.
  int &read = readError ? *readError : ignored;
  read = 0;
  // ReadData's nonzero result is both the failure and the code stored.
  if (!ifo || ifo->Size < kHeaderBytes || (read = ifo->ReadData(bytes, 0, kHeaderBytes)) != 0)
    return false;
  if (!IfoIdentifierIs(bytes, kHeaderBytes, kind))
    return false;
  header.LastSetSector = get_be32(bytes + 12);
  header.LastIfoSector = get_be32(bytes + 28);
  header.MenuVobSector = get_be32(bytes + 192);
  if (kind == IfoKind::TitleSet)
    header.TitleVobSector = get_be32(bytes + 196);
  else
    header.TitleTableSector = get_be32(bytes + 196);
  return true;
}

bool ReadIfoTitleTable(OrvekISONodeFile *ifo, const IfoHeader &header, std::vector<IfoTitleRow> &rows, int *readError) {
  rows.clear();
  int ignored = 0;
  int &read = readError ? *readError : ignored;
  read = 0;
  // Widened to 64 bits before multiplying, so a large sector number cannot wrap.
  const uint64_t offset = uint64_t(header.TitleTableSector) * kSectorBytes;
  // A sector of 0 means the IFO has no table.
  if (header.TitleTableSector == 0 || offset + kTitleTableHead > ifo->Size)
    return false;
  uint8_t head[kTitleTableHead];
  if ((read = ifo->ReadData(head, offset, kTitleTableHead)) != 0)
    return false;
  const size_t count = get_be16(head);
  const uint64_t lastByte = get_be32(head + 4);
  const uint64_t needed = kTitleTableHead + count * kTitleRowBytes;
  // lastByte is the offset of the table's last byte, so lastByte + 1 is its length. For 2 rows
  // needed is 8 + 24 = 32, so lastByte must be at least 31.
  if (count == 0 || count > kMaxTitles || lastByte + 1 < needed || offset + needed > ifo->Size)
    return false;
  std::vector<uint8_t> table(count * kTitleRowBytes);
  if ((read = ifo->ReadData(table.data(), offset + kTitleTableHead, uint32_t(table.size()))) != 0)
    return false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *row = table.data() + i * kTitleRowBytes;
    // The title set number is one byte at 6, and the set's start sector is big-endian at 8.
    rows.push_back({row[6], get_be32(row + 8)});
  }
  return true;
}
