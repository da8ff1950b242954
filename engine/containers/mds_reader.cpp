// OrvekMDSImageFile: an MDS image. The .mds holds fixed binary records: a
// header, one block per session and one per table-of-contents entry; track
// entries point at an extra block (pregap, length) and a footer naming the
// data file.
#include <cstring>
#include <string>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "platform/byte_order.h"
#include "engine/containers/descriptor_files.h"
#include "platform/text.h"
#include "engine/image/raw_file.h"
#include "platform/sector_encoding.h"
#include "platform/sector_geometry.h"

namespace {

// Descriptors list at most a few hundred entries of 80 bytes.
constexpr size_t kMaxMdsBytes = 4 << 20;
constexpr size_t kSessionBlock = 24;
constexpr size_t kEntryBlock = 80;

// Bounds-checked views of the descriptor bytes.
struct MdsBytes {
  const std::vector<uint8_t> &bytes;
  bool Has(uint64_t offset, uint64_t count) const { return offset <= bytes.size() && count <= bytes.size() - offset; }
  const uint8_t *At(uint64_t offset) const { return bytes.data() + offset; }
  // The NUL-terminated name at offset; false when it runs past the end.
  bool Name(uint64_t offset, std::string &name) const {
    if (!Has(offset, 1))
      return false;
    const void *nul = std::memchr(At(offset), 0, bytes.size() - offset);
    if (!nul)
      return false;
    name.assign(reinterpret_cast<const char *>(At(offset)), static_cast<const char *>(nul));
    return true;
  }
};

// Where the data file lies: "*.mdf" stands for the descriptor's own name;
// any other name is taken from the descriptor's folder. A name that is a
// path (separators, "." or "..") is refused, so a descriptor cannot point
// the reader at files elsewhere.
bool DataPathFor(const std::string &descriptorPath, const std::string &name, std::string &path) {
  if (platform::AsciiEqualNoCase(name, "*.mdf")) {
    path = ReplaceExtension(descriptorPath, ".mdf");
    return true;
  }
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
    return false;
  const size_t slash = descriptorPath.rfind('/');
  path = (slash == std::string::npos ? std::string() : descriptorPath.substr(0, slash + 1)) + name;
  return true;
}

// Mode and stored layout of a track from its CONTROL and sector size.
bool SetTrackLayout(_ORVEK_TRACK_STRUCTURE &row, OrvekRAWFile *data) {
  const uint32_t size = row.StoredSectorSize;
  if (!IsDataRow(row)) {
    row.Mode = kRowModeOther;
    return size == kRawSectorBytes && SetStoredLayout(row);
  }
  if (size == kRawSectorBytes) {
    uint8_t first[16];
    if (row.DataOffset > uint64_t(INT64_MAX) || SeekRawFile(data, int64_t(row.DataOffset), 0) != 0 ||
        ReadRawFile(first, 1, sizeof first, data) != sizeof first || std::memcmp(first, kSectorSync, 12) != 0 ||
        (first[15] != 1 && first[15] != 2))
      return false;
    row.Mode = first[15];
  } else if (size == kSectorBytes) {
    row.Mode = 1;
  } else if (size == kForm2SectorBytes) {
    row.Mode = 2;
  } else {
    return false;
  }
  return SetStoredLayout(row);
}

// A following track's pregap is held in the data file when the sectors
// between the end of the track before it and its own start hold at least
// its pregap, at its sector size: the pregap is the last of them. 0 when
// they do not.
uint32_t PregapBetween(const _ORVEK_TRACK_STRUCTURE &before, const _ORVEK_TRACK_STRUCTURE &row) {
  const uint64_t size = row.StoredSectorSize;
  if (row.Pregap == 0 || size == 0 || before.StoredSectorSize != size || uint64_t(row.Pregap) * size > row.DataOffset)
    return 0;
  const uint64_t beforeEnd = before.DataOffset + uint64_t(before.Length) * size;
  return beforeEnd <= row.DataOffset - uint64_t(row.Pregap) * size ? row.Pregap : 0;
}

} // namespace

OrvekMDSImageFile::~OrvekMDSImageFile() = default;

bool OrvekMDSImageFile::Open(const char *path, const char *) {
  Close();
  ErrorText.clear();
  const std::string descriptorPath = path ? path : "";
  std::vector<uint8_t> bytes;
  if (!ReadWholeDescriptor(descriptorPath, kMaxMdsBytes, bytes) || bytes.size() < 84 ||
      std::memcmp(bytes.data(), "MEDIA DESCRIPTOR", 16) != 0) {
    ErrorText = "Not an MDS descriptor: " + descriptorPath;
    return false;
  }
  const MdsBytes mds{bytes};
  auto damaged = [&]() {
    ErrorText = "The MDS descriptor " + descriptorPath + " is damaged";
    return false;
  };

  std::vector<_ORVEK_TRACK_STRUCTURE> rows;
  std::string dataName;
  uint32_t lastTrack = 0;
  const uint32_t sessions = bytes[20];
  const uint64_t sessionsAt = get_le32(mds.At(80));
  for (uint32_t s = 0; s < sessions; ++s) {
    const uint64_t block = sessionsAt + uint64_t(s) * kSessionBlock;
    if (!mds.Has(block, kSessionBlock))
      return damaged();
    const uint8_t *session = mds.At(block);
    if (session[8] != s + 1)
      return damaged();
    const uint32_t entries = session[10];
    int64_t previousEnd = -1; // where the session's track before ends (an address)
    const uint64_t entriesAt = get_le32(session + 20);
    for (uint32_t e = 0; e < entries; ++e) {
      const uint64_t at = entriesAt + uint64_t(e) * kEntryBlock;
      if (!mds.Has(at, kEntryBlock))
        return damaged();
      const uint8_t *entry = mds.At(at);
      _ORVEK_TRACK_STRUCTURE row = MakeTrackRow(session[8], entry[4]);
      row.AdrControl = entry[2];
      row.Tno = entry[3];
      row.AMin = entry[5], row.ASec = entry[6], row.AFrame = entry[7];
      row.Zero = entry[8];
      row.PMin = entry[9], row.PSec = entry[10], row.PFrame = entry[11];
      if (IsTrackPoint(row.Point)) {
        if (row.Point != lastTrack + 1)
          return damaged();
        lastTrack = row.Point;
        const uint64_t extra = get_le32(entry + 12), footer = get_le32(entry + 52);
        if (!mds.Has(extra, 8) || !mds.Has(footer, 4))
          return damaged();
        row.Pregap = get_le32(mds.At(extra));
        row.Length = get_le32(mds.At(extra + 4));
        // A pregap reaches back no further than the end of the track before
        // it: a longer one would take that track's last sectors for its own.
        const int64_t start = GetTrackRowAddress(row);
        if (previousEnd >= 0 && start - int64_t(row.Pregap) < previousEnd)
          return damaged();
        previousEnd = start + int64_t(row.Length);
        row.StoredSectorSize = row.DeclaredSectorSize = get_le16(entry + 16);
        row.DataOffset = get_le64(entry + 40);
        std::string name;
        if (!mds.Name(get_le32(mds.At(footer)), name))
          return damaged();
        if (dataName.empty())
          dataName = name;
        else if (!platform::AsciiEqualNoCase(name, dataName))
          return damaged();
      }
      rows.push_back(row);
    }
  }
  std::string dataPath;
  if (dataName.empty() || !DataPathFor(descriptorPath, dataName, dataPath) || dataPath.size() > kMaxImagePathBytes)
    return damaged();
  uint64_t dataLength = 0;
  OrvekRAWFile *data = MeasureDataFile(dataPath, dataLength) ? OpenRawFile(dataPath.c_str(), "rb") : nullptr;
  if (!data) {
    ErrorText = "Cannot open the data file " + dataPath;
    return false;
  }
  bool laidOut = true;
  const _ORVEK_TRACK_STRUCTURE *previous = nullptr;
  for (_ORVEK_TRACK_STRUCTURE &row : rows) {
    if (!IsTrackPoint(row.Point))
      continue;
    const uint32_t start = GetTrackRowAddress(row);
    row.StartAddress = int32_t(start);
    if (start == 0 || row.DataOffset >= dataLength || !SetTrackLayout(row, data)) {
      laidOut = false;
      break;
    }
    if (previous && previous->Session == row.Session)
      row.PregapStored = PregapBetween(*previous, row);
    previous = &row;
  }
  CloseRawFile(data);
  if (!laidOut) {
    ErrorText = "The tracks of " + descriptorPath + " do not fit its data file";
    return false;
  }
  return LoadRows(dataPath, descriptorPath, rows);
}
