#include "mpeg_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Torvekvcdimager.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/bin_container.h"
#include "platform/byte_order.h"
#include "engine/image/cue_file.h"
#include "engine/image/raw_file.h"
#include "platform/text.h"
#include "track_mpeg_file.h"
#include "vcd_xa_record.h"
#include "platform/sector_geometry.h"

namespace {

// A fmt chunk longer than this is no CD-XA format record.
constexpr uint32_t kMaxFormatChunk = 4096;

bool SameTag(const uint8_t *bytes, const char *tag, size_t length) {
  return platform::AsciiEqualNoCase(std::string(reinterpret_cast<const char *>(bytes), length),
                                    std::string(tag, length));
}

int64_t FileLength(OrvekRAWFile *file) {
  const int64_t at = GetRawFilePos(file);
  if (SeekRawFile(file, 0, 2) != 0)
    return -1;
  const int64_t length = GetRawFilePos(file);
  SeekRawFile(file, at, 0);
  return length;
}

// True when the 2324 payload bytes of raw sector `sector` are all zero (a
// margin sector); false also when the sector cannot be read.
bool SectorPayloadIsEmpty(OrvekRAWFile *raw, uint32_t sector) {
  uint8_t payload[kForm2SectorBytes];
  if (SeekRawFile(raw, int64_t(sector) * kRawSectorBytes + 24, 0) != 0 ||
      ReadRawFile(payload, 1, sizeof payload, raw) != sizeof payload)
    return false;
  return std::all_of(payload, payload + sizeof payload, [](uint8_t b) { return b == 0; });
}

} // namespace

uint8_t GetVideoFormat(uint32_t width, uint32_t height, double rate) {
  struct Row {
    uint8_t id;
    uint32_t width, height;
    double rate;
  };
  static const Row kRows[] = {
      {3, 352, 240, 24000.0 / 1001}, {1, 352, 288, 25}, {2, 352, 240, 30000.0 / 1001}, {4, 480, 576, 25},
      {5, 480, 480, 30000.0 / 1001},
  };
  for (const Row &row : kRows)
    if (row.width == width && row.height == height && std::fabs(row.rate - rate) < 0.001)
      return row.id;
  return 0;
}

uint8_t GetAudioLayout(const uint8_t streams[3]) {
  const int mask = (streams[0] ? 1 : 0) | (streams[1] ? 2 : 0) | (streams[2] ? 4 : 0);
  switch (mask) {
  case 0: return 0;
  case 1: return 1;
  case 3: return 2;
  case 5: return 3;
  default: return 0;
  }
}

TOrvekMPEGSource::TOrvekMPEGSource() = default;

TOrvekMPEGSource::~TOrvekMPEGSource() { Close(); }

void TOrvekMPEGSource::ReleaseWindow() {
  std::vector<uint8_t>().swap(window_);
  windowStart_ = 0;
}

void TOrvekMPEGSource::Close() {
  ReleaseWindow();
  CloseRawFile(PlainFile);
  PlainFile = nullptr;
  delete TrackFile;
  TrackFile = nullptr;
  CloseRawFile(RiffFile);
  RiffFile = nullptr;
  Image = nullptr;
  SectorFile = nullptr;
  FirstSector = SectorCount = 0;
  ResumePosition = 0;
  ResumeIndex = 0;
  Scanned = 0;
  ReadError = 0;
}

bool TOrvekMPEGSource::ReadHeld(OrvekRAWFile *file, void *buffer, size_t count) {
  const int64_t at = GetRawFilePos(file);
  errno = 0;
  const size_t got = ReadRawFile(buffer, 1, count, file);
  if (got == count)
    return true;
  const int error = errno;
  // Bytes past the file's end are no failure: the file is simply no RIFF.
  if (at >= 0 && uint64_t(at) + count <= uint64_t(std::max<int64_t>(FileLength(file), 0)))
    ReadError = error ? error : ENODATA;
  return false;
}

bool TOrvekMPEGSource::BindRiff(OrvekRAWFile *file) {
  // A head that fails to read would let a RIFF file pass for a program
  // stream: every read here is checked for a failure.
  uint8_t head[12];
  if (!ReadHeld(file, head, 4) || !SameTag(head, "RIFF", 4))
    return false;
  // RIFF size (not trusted), then the CD-XA format chunk.
  if (!ReadHeld(file, head, 12) || !SameTag(head + 4, "CDXAFmt ", 8))
    return false;
  uint8_t lengthBytes[4];
  if (!ReadHeld(file, lengthBytes, 4))
    return false;
  const uint32_t formatLength = get_le32(lengthBytes);
  if (formatLength <= 13 || formatLength > kMaxFormatChunk)
    return false;
  std::vector<uint8_t> format(formatLength);
  if (!ReadHeld(file, format.data(), formatLength))
    return false;
  if (!(format[4] & 0x10) || format[6] != 'X' || format[7] != 'A')
    return false;
  const int64_t fileLength = FileLength(file);
  for (;;) {
    uint8_t chunk[8];
    if (!ReadHeld(file, chunk, 8))
      return false;
    if (SameTag(chunk, "data", 4)) {
      DataOffset = uint64_t(GetRawFilePos(file));
      SectorCount = get_le32(chunk + 4) / kRawSectorBytes;
      break;
    }
    // Chunks are skipped by seeking, never read: a size past the end ends the walk.
    const int64_t next = GetRawFilePos(file) + int64_t(get_le32(chunk + 4));
    if (next > fileLength || SeekRawFile(file, next, 0) != 0)
      return false;
  }
  TrackFile = new OrvekTrackMpegFile();
  if (!TrackFile->OpenRiffData(file, DataOffset, SectorCount)) {
    delete TrackFile;
    TrackFile = nullptr;
    SectorCount = 0;
    return false;
  }
  FirstSector = 0;
  SectorFile = file;
  RiffFile = file;
  return true;
}

int TOrvekMPEGSource::OpenFile(const char *path) {
  Close();
  Path = path ? path : "";
  OrvekRAWFile *file = OpenRawFile(Path.c_str(), "rb");
  if (!file)
    return MPEG_CANNOT_OPEN;
  if (!BindRiff(file)) {
    if (ReadError) {
      CloseRawFile(file);
      return MPEG_READ_FAILED;
    }
    PlainFile = file;
    SeekRawFile(file, 0, 0);
  }
  Scanned = 0;
  return MPEG_OK;
}

int TOrvekMPEGSource::OpenNode(OrvekISONodeObject *node) {
  Close();
  if (!IsImportableTrackNode(node))
    return MPEG_CANNOT_OPEN;
  auto *image = dynamic_cast<TOrvekVCDControl *>(node->Image);
  if (!image || !image->Reader || !image->Reader->File ||
      !(dynamic_cast<OrvekBINFile *>(image->Reader) || dynamic_cast<OrvekCUEFile *>(image->Reader)))
    return MPEG_CANNOT_OPEN;
  const uint32_t dataLength = node->Size; // as the record gave it: a loaded, unreplaced file
  if (dataLength == 0)
    return MPEG_CANNOT_OPEN;
  // Track records give 2048 bytes per sector, the front margin (and with
  // some writers the rear margin) included; margin sectors carry no payload
  // and are passed over, so the source holds the track's packs alone.
  uint32_t first = node->StartSector;
  uint32_t count = SectorsFor(dataLength);
  OrvekRAWFile *raw = image->Reader->File;
  while (count > 0 && SectorPayloadIsEmpty(raw, first)) {
    ++first;
    --count;
  }
  // Some writers count the rear margin in as well.
  while (count > 0 && SectorPayloadIsEmpty(raw, first + count - 1))
    --count;
  if (count == 0)
    return MPEG_CANNOT_OPEN;
  TrackFile = new OrvekTrackMpegFile();
  if (!TrackFile->OpenSectors(image->Reader->File, first, count)) {
    delete TrackFile;
    TrackFile = nullptr;
    return MPEG_CANNOT_OPEN;
  }
  Image = image;
  SectorFile = image->Reader->File;
  FirstSector = first;
  SectorCount = count;
  DataOffset = uint64_t(first) * kRawSectorBytes;
  Path = node->Name.GetData();
  Scanned = 0;
  return MPEG_OK;
}

const uint8_t *TOrvekMPEGSource::ReadStream(uint64_t position, uint8_t *scratch, uint32_t count, size_t *got) {
  *got = 0;
  if (TrackFile) {
    errno = 0;
    *got = TrackFile->ReadAt(&position, scratch, count);
    if (*got < count)
      ReadError = errno;
    return scratch;
  }
  if (position < windowStart_ || position + count > windowStart_ + window_.size()) {
    // No larger than what the file still holds: small files take small windows.
    const int64_t length = FileLength(PlainFile);
    const uint64_t left = length > int64_t(position) ? uint64_t(length) - position : 0;
    window_.resize(size_t(std::min<uint64_t>(kWindowBytes, std::max<uint64_t>(left, count))));
    windowStart_ = position;
    size_t read = 0;
    errno = 0;
    if (SeekRawFile(PlainFile, int64_t(position), 0) == 0)
      read = ReadRawFile(window_.data(), 1, window_.size(), PlainFile);
    if (read < window_.size())
      ReadError = errno; // none when the file simply ends here
    window_.resize(read);
  }
  const size_t available = position - windowStart_ < window_.size() ? window_.size() - (position - windowStart_) : 0;
  *got = std::min<size_t>(count, available);
  // Packs are parsed where they lie in the window, without a copy.
  return *got ? window_.data() + (position - windowStart_) : scratch;
}

int TOrvekMPEGSource::Scan() {
  if (Scanned)
    return MPEG_OK;
  if (!PlainFile && !TrackFile)
    return MPEG_NOTHING_BOUND;
  const uint64_t total =
      PlainFile ? uint64_t(std::max<int64_t>(FileLength(PlainFile), 0)) : uint64_t(SectorCount) * kForm2SectorBytes;
  AccessPoints.Clear();
  _MPEG_PARSE_STATE state;
  if (Notify(MPEG_SCAN_PROGRESS, uintptr_t(total), 0))
    return MPEG_CANCELLED;
  uint8_t buffer[kForm2SectorBytes];
  uint64_t done = 0;
  uint32_t bad = 0;
  while (done < total) {
    const uint32_t chunk = uint32_t(std::min<uint64_t>(kForm2SectorBytes, total - done));
    size_t got = 0;
    const uint8_t *pack = ReadStream(done, buffer, chunk, &got);
    // Short of bytes the stream held when the scan began: a read failed, or
    // the file shrank under the scan. Either way the track would be cut.
    if (got < chunk) {
      if (ReadError == 0)
        ReadError = ENODATA;
      return MPEG_READ_FAILED;
    }
    int64_t spanned = 0;
    if (ParsePack(state, pack, uint32_t(got), true, &spanned) != MPEG_PARSE_OK) {
      // Sectors of a disc may carry damage the player skips; a file must be clean.
      if (PlainFile || ++bad >= kMaxBadPacks)
        return MPEG_NOT_PROGRAM_STREAM;
      done += got;
      state.BadRate = 0;
      continue;
    }
    if (state.AccessPoint)
      AccessPoints.Add(_aps_data{state.Packs - 1, state.AccessPointTime});
    done += uint64_t(spanned);
    if ((state.Packs & 0xFF) == 0 && Notify(MPEG_SCAN_PROGRESS, uintptr_t(total), uintptr_t(done)))
      return MPEG_CANCELLED;
  }
  if (Notify(MPEG_SCAN_PROGRESS, uintptr_t(total), uintptr_t(std::min(done, total))))
    return MPEG_CANCELLED;
  StoreScan(state);
  ReleaseWindow();
  return MPEG_OK;
}

void TOrvekMPEGSource::StoreScan(const _MPEG_PARSE_STATE &state) {
  for (int s = 0; s < 3; ++s)
    AudioStream[s] = state.Streams[s];
  AudioLayout = GetAudioLayout(AudioStream);
  PackCount = state.Packs;
  Scanned = 1;
  Duration = std::max(0.0, std::max(state.LatestPictureTime, state.LatestGroupTime) - state.FirstGroupTime);
  for (_aps_data &point : AccessPoints)
    point.Time -= state.FirstGroupTime;
  Width = state.Width;
  Height = state.Height;
  Aspect = state.Aspect;
  PictureRate = state.PictureRate;
  BitRate = state.BitRate;
  VbvSize = state.VbvSize;
  Constrained = state.Constrained;
  MpegVersion = state.MpegVersion;
  VideoFormat = GetVideoFormat(Width, Height, PictureRate);
  ResumePosition = 0;
  ResumeIndex = 0;
}

int TOrvekMPEGSource::FindPack(uint32_t n, uint64_t *position, uint32_t *length, PackKind *kind) {
  if (!PlainFile || n >= PackCount)
    return -1;
  if (n < ResumeIndex) {
    ResumePosition = 0;
    ResumeIndex = 0;
  }
  uint64_t at = ResumePosition;
  uint32_t index = ResumeIndex;
  _MPEG_PARSE_STATE state;
  uint8_t buffer[kForm2SectorBytes];
  for (;;) {
    size_t got = 0;
    const uint8_t *pack = ReadStream(at, buffer, kForm2SectorBytes, &got);
    if (got == 0)
      return -1;
    int64_t spanned = 0;
    if (ParsePack(state, pack, uint32_t(got), false, &spanned) != MPEG_PARSE_OK || spanned <= 0)
      return -1;
    if (index == n) {
      if (n + 1 == PackCount)
        ReleaseWindow(); // the map of this track is done
      ResumePosition = at;
      ResumeIndex = n;
      if (position)
        *position = at;
      if (length)
        *length = uint32_t(spanned);
      if (kind)
        *kind = PackKindOf(state);
      return 0;
    }
    ++index;
    at += uint64_t(spanned);
  }
}

int TOrvekMPEGSource::GetSectorPosition(uint32_t i, uint64_t *position, uint32_t *length, uint8_t *subheader) {
  if (!SectorFile)
    return -1;
  const uint64_t raw = DataOffset + uint64_t(i) * kRawSectorBytes;
  if (position)
    *position = raw + 24;
  if (length)
    *length = kForm2SectorBytes;
  if (subheader) {
    const int64_t saved = GetRawFilePos(SectorFile);
    std::memset(subheader, 0, 8);
    if (SeekRawFile(SectorFile, int64_t(raw + 16), 0) == 0)
      ReadRawFile(subheader, 1, 8, SectorFile);
    if (saved >= 0)
      SeekRawFile(SectorFile, saved, 0);
  }
  return 0;
}

std::string TOrvekMPEGSource::FormatDuration() const {
  const uint32_t whole = uint32_t(Duration);
  const uint32_t picture = uint32_t((Duration - whole) * PictureRate);
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u.%02u", whole / 60, whole % 60, picture);
  return text;
}
