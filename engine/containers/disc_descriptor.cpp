/*
 * Builds, reads and writes the track rows of a disc and the flat descriptor block that carries
 * them. A row keeps its start as minute, second and frame bytes, with Zero as a high byte above
 * the minutes; GetTrackRowAddress and SetTrackRowAddress convert between that form and a frame
 * count. SetStoredLayout records which sector parts a data file keeps, based on the row's mode and
 * stored size. BuildDiscDescriptor places the head first, then the paths (if any), then the rows.
 * ReadTrackRows checks that the rows fit inside the block before copying them out.
 */
#include "engine/containers/disc_descriptor.h"

#include <cstring>

#include "engine/device/msf.h"
#include "platform/sector_geometry.h"

// Starts from an all-zero row, then sets mode other, 2352-byte stored and declared sectors, and a
// track-one pregap; callers overwrite whatever their format gives.
_ORVEK_TRACK_STRUCTURE MakeTrackRow(uint8_t session, uint8_t point) {
  _ORVEK_TRACK_STRUCTURE row;
  std::memset(&row, 0, sizeof row);
  row.Session = session;
  row.Point = point;
  row.Mode = kRowModeOther;
  row.StoredSectorSize = kRawSectorBytes;
  row.DeclaredSectorSize = kRawSectorBytes;
  row.Pregap = uint32_t(kTrackOnePregap);
  return row;
}

uint32_t GetTrackRowAddress(const _ORVEK_TRACK_STRUCTURE &row) {
  // Example: Zero 0, PMin 2, PSec 3, PFrame 4 gives 2*4500 + 3*75 + 4 = 9229 frames. Each unit of
  // Zero adds 256 minutes.
  return (uint32_t(row.Zero) * 256 + row.PMin) * 4500 + uint32_t(row.PSec) * 75 + row.PFrame;
}

void SetTrackRowAddress(_ORVEK_TRACK_STRUCTURE &row, uint32_t frames) {
  // The inverse of GetTrackRowAddress; 1152000 is 256*4500 frames. Example: 9229 gives Zero 0,
  // PMin 2, PSec 123%60 = 3 and PFrame 4.
  row.Zero = uint8_t(frames / 1152000);
  row.PMin = uint8_t((frames / 4500) % 256);
  row.PSec = uint8_t((frames / 75) % 60);
  row.PFrame = uint8_t(frames % 75);
}

// Packs BCD minute, second and frame values; example: 9229 frames becomes 0x02 0x03 0x04.
void LbaToBcdMsf(uint8_t out[3], uint32_t frames) {
  out[0] = EncodeBcd(uint8_t(frames / 4500));
  out[1] = EncodeBcd(uint8_t((frames % 4500) / 75));
  out[2] = EncodeBcd(uint8_t(frames % 75));
}

bool SetStoredLayout(_ORVEK_TRACK_STRUCTURE &row) {
  // Stored parts in their fixed order: sync 12, header 4, subheader 8, user
  // data, EDC/ECC. Each entry says which are kept for a mode and size.
  struct Layout {
    uint8_t mode;
    uint32_t size;
    bool sync, header, subheader, user, edc;
    uint8_t headerMode;
    uint8_t submode; // subheader template's submode byte; 0 for none
  };
  static const Layout layouts[] = {
      {kRowModeOther, kRawSectorBytes, false, false, false, true, false, 0, 0},
      {1, kRawSectorBytes, true, true, false, true, true, 0, 0},
      {1, kSectorBytes, false, false, false, true, false, 1, 0},
      {2, kRawSectorBytes, true, true, true, true, true, 0, 0},
      {2, kMode2SectorBytes, false, false, true, true, true, 2, 0},
      {2, kSectorBytes, false, false, false, true, false, 2, 0x08},
      {2, kForm2SectorBytes, false, false, false, true, false, 2, 0x28},
  };
  for (const Layout &l : layouts) {
    if (l.mode != row.Mode || l.size != row.StoredSectorSize)
      continue;
    // Kept parts get consecutive offsets and dropped parts get -1. Example: a mode 1 raw row has
    // sync 0, header 12, no subheader and user data 16; a mode 2 row of 2336 bytes has subheader 0
    // and user data 8.
    int32_t at = 0;
    auto part = [&at](bool stored, int32_t bytes) {
      if (!stored)
        return int32_t(-1);
      int32_t here = at;
      at += bytes;
      return here;
    };
    row.SyncStored = part(l.sync, 12);
    row.HeaderStored = part(l.header, 4);
    row.SubheaderStored = part(l.subheader, 8);
    row.UserDataStored = part(l.user, 0);
    row.EdcEccStored = l.edc ? 0 : -1; // follows the user data, whose size depends on the form
    std::memset(row.HeaderTemplate, 0, sizeof row.HeaderTemplate);
    std::memset(row.SubheaderTemplate, 0, sizeof row.SubheaderTemplate);
    // Byte 3 of the header template holds the sector mode; it is 0 for the raw layouts, whose
    // headers are stored.
    row.HeaderTemplate[3] = l.headerMode;
    if (l.submode) {
      // The submode is written into both copies of the subheader, at bytes 2 and 6.
      row.SubheaderTemplate[2] = l.submode;
      row.SubheaderTemplate[6] = l.submode;
    }
    return true;
  }
  // With no matching mode and size, the row's layout fields are left untouched.
  return false;
}

std::vector<uint8_t> BuildDiscDescriptor(const std::string &dataPath, const std::string &descriptorPath,
                                         const std::vector<_ORVEK_TRACK_STRUCTURE> &rows, OrvekRAWFile *source) {
  // With no source, both paths are stored after the head as NUL-terminated strings. Example:
  // "a.img" and "a.ccd" take 12 bytes, so the rows start 12 bytes after the head. With a source,
  // only its pointer goes into the head.
  const bool paths = source == nullptr;
  const size_t pathBytes = paths ? dataPath.size() + descriptorPath.size() + 2 : 0;
  const size_t total = kDescriptorHeadBytes + pathBytes + rows.size() * kTrackRowBytes;
  std::vector<uint8_t> block(total, 0);
  _DISC_DESCRIPTOR head;
  std::memset(&head, 0, sizeof head);
  head.TotalSize = uint32_t(total);
  head.RowCount = uint32_t(rows.size());
  head.RowsOffset = uint32_t(kDescriptorHeadBytes + pathBytes);
  if (paths) {
    head.DataPathOffset = kDescriptorHeadBytes;
    head.DescriptorPathOffset = uint32_t(kDescriptorHeadBytes + dataPath.size() + 1);
    std::memcpy(&block[head.DataPathOffset], dataPath.c_str(), dataPath.size() + 1);
    std::memcpy(&block[head.DescriptorPathOffset], descriptorPath.c_str(), descriptorPath.size() + 1);
  } else {
    head.Source = source;
  }
  // The head is copied in only once all its offsets are set; WriteTrackRow then uses the local
  // copy's RowsOffset.
  std::memcpy(block.data(), &head, sizeof head);
  for (size_t i = 0; i < rows.size(); ++i)
    WriteTrackRow(block.data(), head, uint32_t(i), rows[i]);
  return block;
}

bool ReadDescriptorHead(const uint8_t *block, size_t size, _DISC_DESCRIPTOR &head) {
  if (!block || size < sizeof head)
    return false;
  std::memcpy(&head, block, sizeof head);
  return true;
}

std::vector<_ORVEK_TRACK_STRUCTURE> ReadTrackRows(const uint8_t *block, size_t size, _DISC_DESCRIPTOR &head) {
  if (size < kDescriptorHeadBytes || !ReadDescriptorHead(block, size, head))
    return {};
  // Dividing the remaining bytes, rather than multiplying the count, keeps a huge RowCount from
  // overflowing before it is compared.
  if (head.RowsOffset > size || head.RowCount > (size - head.RowsOffset) / kTrackRowBytes)
    return {};
  std::vector<_ORVEK_TRACK_STRUCTURE> rows;
  rows.reserve(head.RowCount);
  for (uint32_t i = 0; i < head.RowCount; ++i)
    rows.push_back(ReadTrackRow(block, head, i));
  return rows;
}

_ORVEK_TRACK_STRUCTURE ReadTrackRow(const uint8_t *block, const _DISC_DESCRIPTOR &head, uint32_t index) {
  _ORVEK_TRACK_STRUCTURE row;
  // Does no bounds check; callers must keep index below a RowCount that was checked as
  // ReadTrackRows does.
  std::memcpy(&row, block + head.RowsOffset + size_t(index) * kTrackRowBytes, sizeof row);
  return row;
}

void WriteTrackRow(uint8_t *block, const _DISC_DESCRIPTOR &head, uint32_t index, const _ORVEK_TRACK_STRUCTURE &row) {
  std::memcpy(block + head.RowsOffset + size_t(index) * kTrackRowBytes, &row, sizeof row);
}
