// OrvekNRGImageFile: an NRG image. The file holds the disc's sectors, then a
// list of chunks (CUEX: a session's table of contents; DAOX: where its
// tracks lie in the file), found through the 12-byte "NER5" footer. All
// numbers are big-endian; 64-bit ones are two words, the high word first.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "platform/byte_order.h"
#include "engine/containers/descriptor_files.h"
#include "engine/image/raw_file.h"

namespace {

constexpr uint32_t kMaxPayload = 65536;
constexpr size_t kDaoxHead = 22;
constexpr size_t kDaoxEntry = 42;

uint8_t DecodeBcd(uint8_t value) { return uint8_t((value >> 4) * 10 + (value & 0x0F)); }

int FindTrackRowByPoint(const std::vector<_ORVEK_TRACK_STRUCTURE> &rows, size_t from, uint8_t point) {
  for (size_t i = from; i < rows.size(); ++i)
    if (rows[i].Point == point)
      return int(i);
  return -1;
}

// Reads the chunk list of an NRG file into rows.
class NrgChunks {
public:
  explicit NrgChunks(OrvekRAWFile *file) : file_(file) {}

  bool Read(uint64_t length, std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
    uint8_t footer[12];
    if (length < sizeof footer || SeekRawFile(file_, int64_t(length - sizeof footer), 0) != 0 ||
        ReadRawFile(footer, 1, sizeof footer, file_) != sizeof footer || std::memcmp(footer, "NER5", 4) != 0)
      return false;
    uint64_t at = get_be64(footer + 4);
    std::vector<uint8_t> payload;
    // Every chunk moves on by at least its 8-byte head, and the walk ends at
    // the end of the file, so it cannot loop.
    while (true) {
      uint8_t head[8];
      if (at > length || length - at < sizeof head || SeekRawFile(file_, int64_t(at), 0) != 0 ||
          ReadRawFile(head, 1, sizeof head, file_) != sizeof head)
        return false;
      const uint32_t size = get_be32(head + 4);
      if (std::memcmp(head, "END!", 4) == 0 || std::memcmp(head, "NER5", 4) == 0)
        return true;
      const bool cuex = std::memcmp(head, "CUEX", 4) == 0, daox = std::memcmp(head, "DAOX", 4) == 0;
      if (cuex || daox) {
        if (size > kMaxPayload)
          return false;
        payload.resize(size);
        if (ReadRawFile(payload.data(), 1, size, file_) != size)
          return false;
        if (cuex ? !Cuex(payload, rows) : !Daox(payload, rows))
          return false;
      }
      at += sizeof head + uint64_t(size);
    }
  }

private:
  // One session's table of contents.
  bool Cuex(const std::vector<uint8_t> &p, std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
    ++session_;
    if (session_ > 99)
      return false;
    const size_t first = rows.size();
    for (uint8_t point : {0xA0, 0xA1, 0xA2})
      rows.push_back(MakeTrackRow(uint8_t(session_), point));
    int64_t pregapStart = 0;
    int pregapTrack = -1;
    uint8_t adrControl = 0;
    uint8_t firstTrack = 0;
    for (size_t at = 0; at + 8 <= p.size(); at += 8) {
      const uint8_t *e = &p[at];
      const bool start = (e[2] & 0x01) != 0, timed = (e[2] & 0x10) != 0;
      const int64_t lba = timed ? int64_t((e[5] * 60 + e[6]) * 75 + e[7]) - 150 : int64_t(int32_t(get_be32(e + 4)));
      auto setTime = [&](_ORVEK_TRACK_STRUCTURE &row) {
        if (timed) {
          row.PMin = e[5], row.PSec = e[6], row.PFrame = e[7];
          return true;
        }
        if (lba + 150 < 0 || lba + 150 > 0xFFFFFFFFLL)
          return false;
        SetTrackRowAddress(row, uint32_t(lba + 150));
        return true;
      };
      if (e[1] == 0xAA) {
        if (start) {
          if (!setTime(rows[first + 2]))
            return false;
          adrControl = e[0];
        }
        continue;
      }
      const uint8_t track = DecodeBcd(e[1]);
      if (e[1] == 0 || e[1] > 0x99 || track > 99)
        continue; // the lead-in
      if (!start) {
        pregapStart = lba;
        pregapTrack = track;
        continue;
      }
      if (track != lastTrack_ + 1)
        return false;
      lastTrack_ = track;
      if (!firstTrack)
        firstTrack = track;
      _ORVEK_TRACK_STRUCTURE row = MakeTrackRow(uint8_t(session_), track);
      row.AdrControl = uint8_t((e[0] << 4) | (e[0] >> 4));
      row.StoredSectorSize = row.DeclaredSectorSize = 0;
      if (!setTime(row))
        return false;
      if (pregapTrack == track) {
        const int64_t pregap = (int64_t(GetTrackRowAddress(row)) - 150) - pregapStart;
        if (pregap < 0)
          return false;
        row.Pregap = uint32_t(pregap);
      }
      pregapTrack = -1;
      adrControl = e[0];
      rows.push_back(row);
    }
    if (!firstTrack)
      return false;
    rows[first].PMin = firstTrack;
    rows[first + 1].PMin = uint8_t(lastTrack_);
    for (size_t i = first; i < first + 3; ++i)
      rows[i].AdrControl = uint8_t((adrControl << 4) | (adrControl >> 4));
    return true;
  }

  // Where one session's tracks lie in the file.
  bool Daox(const std::vector<uint8_t> &p, std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
    if (p.size() < kDaoxHead || p[21] < p[20])
      return false;
    size_t at = kDaoxHead;
    for (uint32_t track = p[20]; track <= p[21] && at + kDaoxEntry <= p.size(); ++track, at += kDaoxEntry) {
      const uint8_t *e = &p[at];
      const int index = FindTrackRowByPoint(rows, 0, uint8_t(track));
      if (index < 0)
        return false;
      _ORVEK_TRACK_STRUCTURE &row = rows[size_t(index)];
      const uint32_t size = get_be16(e + 12);
      switch (e[14]) {
      case 0: row.Mode = 1; break;
      case 2:
      case 3:
      case 6: row.Mode = 2; break;
      case 7: row.Mode = kRowModeOther; break;
      default: return false;
      }
      const uint64_t index0 = get_be64(e + 18), begin = get_be64(e + 26), end = get_be64(e + 34);
      // A track's pregap lies before its start in the file: an index 0
      // behind the start describes no pregap the file holds, and taking
      // it for none would put silence where the file may hold sound.
      if (size == 0 || end < begin || index0 > begin || (end - begin) / size > 0xFFFFFFFFu)
        return false;
      row.StoredSectorSize = row.DeclaredSectorSize = size;
      row.DataOffset = begin;
      row.Length = uint32_t((end - begin) / size);
      // The file holds a following track's pregap from its index 0 on (a
      // gapless or live disc has sound there); a session's first track
      // keeps the pregap after its lead-in as built sectors.
      if (track > p[20])
        row.PregapStored = uint32_t(std::min<uint64_t>(row.Pregap, (begin - index0) / size));
    }
    return true;
  }

  OrvekRAWFile *file_;
  uint32_t session_ = 0;
  uint32_t lastTrack_ = 0;
};

} // namespace

OrvekNRGImageFile::~OrvekNRGImageFile() = default;

bool OrvekNRGImageFile::Open(const char *path, const char *) {
  Close();
  ErrorText.clear();
  const std::string nrgPath = path ? path : "";
  uint64_t length = 0;
  OrvekRAWFile *file = MeasureDataFile(nrgPath, length) ? OpenRawFile(nrgPath.c_str(), "rb") : nullptr;
  if (!file) {
    ErrorText = "Cannot open the NRG image " + nrgPath;
    return false;
  }
  std::vector<_ORVEK_TRACK_STRUCTURE> rows;
  NrgChunks chunks(file);
  const bool parsed = chunks.Read(length, rows);
  // Images of the first versions end in an 8-byte "NERO" footer instead,
  // with 32-bit offsets; they are named as such rather than as damaged.
  uint8_t oldFooter[8] = {};
  const bool old =
      !parsed && length >= sizeof oldFooter && SeekRawFile(file, int64_t(length - sizeof oldFooter), 0) == 0 &&
      ReadRawFile(oldFooter, 1, sizeof oldFooter, file) == sizeof oldFooter && std::memcmp(oldFooter, "NERO", 4) == 0;
  CloseRawFile(file);
  if (!parsed) {
    ErrorText =
        old ? "The NRG image " + nrgPath + " has the old \"NERO\" footer of the first versions, which is not read"
            : "Not an NRG image, or its chunks are damaged: " + nrgPath;
    return false;
  }
  for (_ORVEK_TRACK_STRUCTURE &row : rows) {
    const bool bad = IsTrackPoint(row.Point)
                         ? row.StoredSectorSize == 0 || row.DataOffset >= length || !SetStoredLayout(row)
                         : row.Point == 0xA2 && row.PMin == 0 && row.PSec == 0 && row.PFrame == 0;
    if (bad) {
      ErrorText = "The tracks of " + nrgPath + " do not fit the image";
      return false;
    }
  }
  return LoadRows(nrgPath, nrgPath, rows);
}
