#pragma once
// The few fields of a DVD-Video IFO that decide where a set's files lie on
// the disc. All are big-endian sector numbers counted from the set's first
// sector (the IFO's own first sector).
#include <cstddef>
#include <cstdint>
#include <vector>

class OrvekISONodeFile;

enum class IfoKind { VideoManager, TitleSet };

struct IfoHeader {
  uint32_t LastSetSector = 0;    // bytes 12-15: last sector of the whole set
  uint32_t LastIfoSector = 0;    // bytes 28-31: last sector of the IFO itself
  uint32_t MenuVobSector = 0;    // bytes 192-195: first sector of the menu VOB, 0 without one
  uint32_t TitleVobSector = 0;   // bytes 196-199 of a title set: first sector of its title VOBs
  uint32_t TitleTableSector = 0; // bytes 196-199 of the video manager: its table of titles (IFO sector)
};

// One row of the video manager's table of titles: the title set it plays
// and where that set starts, counted from the video manager's first sector.
struct IfoTitleRow {
  uint32_t TitleSet = 0;
  uint32_t SetSector = 0;
};

// True when the first 12 bytes are the identifier of kind, in any case.
bool IfoIdentifierIs(const uint8_t *bytes, size_t size, IfoKind kind);
// Reads the header of an IFO file node: true with header filled when the
// node holds at least the fields above and starts with kind's identifier.
// readError, when given, gets the node's read error (0 when it read).
bool ReadIfoHeader(OrvekISONodeFile *ifo, IfoKind kind, IfoHeader &header, int *readError = nullptr);
// Reads the video manager's table of titles: true with rows filled, false
// when the table lies outside the IFO or its length does not hold its rows.
// readError as above.
bool ReadIfoTitleTable(OrvekISONodeFile *ifo, const IfoHeader &header, std::vector<IfoTitleRow> &rows,
                       int *readError = nullptr);
