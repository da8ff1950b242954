// A track-table image (CCD, MDS, NRG) burned onto a blank CD session by
// session, each session at once after a cue sheet of its tracks. The
// reader's sector server is a flat file of raw sectors numbered like the
// disc, so each session is read from where it lies on the disc, and the
// disc's own TOC must agree with the image on where each later session
// starts.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/wrap_file.h"
#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/reader_factory.h"
#include "gui/burn/burn_roads.h"
#include "gui/burn/read_cache.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kFullTocBytes = 1024;
constexpr uint32_t kTocHeadBytes = 4;
constexpr uint32_t kTocEntryBytes = 11;

// One session's tracks (POINT 1-63, in row order) and its lead-out row.
struct SessionRows {
  std::vector<_ORVEK_TRACK_STRUCTURE> tracks;
  const _ORVEK_TRACK_STRUCTURE *leadOut = nullptr;
};

SessionRows RowsOfSession(const std::vector<_ORVEK_TRACK_STRUCTURE> &rows, uint8_t session) {
  SessionRows found;
  for (const _ORVEK_TRACK_STRUCTURE &row : rows) {
    if (row.Session != session)
      continue;
    if (row.Point >= 1 && row.Point <= kMaxCueSheetTracks)
      found.tracks.push_back(row);
    else if (row.Point == 0xA2 && !found.leadOut)
      found.leadOut = &row;
  }
  return found;
}

// Where the disc lets the session after `session` begin (the LBA of its
// first pregap sector): from the B0 pointer of the full TOC, else the next
// writable address of the invisible track less the pregap. False when the
// drive says neither.
bool NextSessionStart(_CDC_HANDLE1 *drive, uint8_t session, int64_t &start) {
  std::vector<uint8_t> toc(kFullTocBytes, 0);
  if (ReadToc(drive, 2, 0, toc.data(), kFullTocBytes)) {
    const uint32_t length = uint32_t(toc[0]) << 8 | toc[1];
    const uint32_t count = length >= 2 ? std::min((length - 2) / kTocEntryBytes,
                                                  (kFullTocBytes - kTocHeadBytes) / kTocEntryBytes)
                                       : 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t *d = toc.data() + kTocHeadBytes + i * kTocEntryBytes;
      if (d[0] == session && d[3] == 0xB0) {
        start = PregapFromB0(d[4], d[5], d[6]);
        return start >= 0;
      }
    }
  }
  _CDC_TRACK_INFO invisible;
  if (ReadInvisibleTrackInfo(drive, invisible) && invisible.nwa_valid) {
    start = int64_t(invisible.next_writable) - kCdPregap;
    return true;
  }
  return false;
}

class RawImageBurn {
public:
  explicit RawImageBurn(TBurnThread &thread) : thread_(thread) {}
  ~RawImageBurn() {
    CloseReadCache(cache_);
    // The server belongs to the reader; the wrapper only borrowed it.
    wrapper_.Close();
  }

  int Run();

private:
  int WriteSession(const SessionRows &session, int64_t expectedStart);

  TBurnThread &thread_;
  // Destroyed last: the wrapper and the cache's filler read its server.
  std::unique_ptr<OrvekFile> reader_;
  OrvekWrapFile wrapper_;
  _READ_CACHE *cache_ = nullptr;
  uint32_t sectors_ = 0; // the progress total: the server's raw sectors
  uint32_t d_ = 0;       // sectors per WRITE(10)
};

int RawImageBurn::Run() {
  _CDC_HANDLE1 *drive = thread_.Drive;
  RezeroUnit(drive);
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(drive, info))
    return kBurnFailed;
  const uint32_t capacity = CdCapacity(info);
  uint8_t mastering[64] = {};
  if (!GetFeatureDescriptor(drive, kFeatureCdMastering, mastering, sizeof mastering) || !(mastering[4] & 0x20))
    return kBurnFailed;

  reader_.reset(CreateImageReader(thread_.ImagePath.GetData(), 0));
  auto *table = dynamic_cast<OrvekImageFile *>(reader_.get());
  if (!table)
    return kBurnNoReader;
  if (!table->Open(thread_.ImagePath.GetData(), "rb"))
    return kBurnNotImage;
  if (!table->File || !wrapper_.Attach(table->File))
    return kBurnFailed;
  sectors_ = uint32_t(std::min<uint64_t>(wrapper_.Length / kRawSectorBytes, UINT32_MAX / 2));
  if (!(uint64_t(sectors_) + kCdPregap < capacity))
    return kBurnNoSpace;
  const std::vector<_ORVEK_TRACK_STRUCTURE> rows = DescriptorRows(*table);
  if (rows.empty())
    return kBurnNoReader;
  d_ = thread_.ChunkBytes(kRawSectorBytes) / kRawSectorBytes;
  if (d_ == 0)
    return kBurnFailed;

  const uint8_t lastSession = rows.back().Session;
  thread_.SetProgressRange(0, int32_t(sectors_));
  thread_.ShowWriteProgress(0, sectors_, nullptr);
  int64_t expectedStart = -int64_t(kCdPregap);
  int result = kBurnFailed;
  for (uint32_t s = 1; s <= lastSession; ++s) {
    const SessionRows session = RowsOfSession(rows, uint8_t(s));
    result = WriteSession(session, expectedStart);
    if (result != 0 || s + 1 > lastSession)
      break;
    result = kBurnFailed;
    if (!NextSessionStart(drive, uint8_t(s), expectedStart))
      break;
  }
  wrapper_.Close();
  if (result == kBurnOk) {
    ShowClosing(thread_, int32_t(sectors_));
    SelectSessionAtOnce(thread_, 0x04);
  }
  return result;
}

int RawImageBurn::WriteSession(const SessionRows &session, int64_t expectedStart) {
  if (session.tracks.empty() || !session.leadOut)
    return kBurnNoReader;
  const _ORVEK_TRACK_STRUCTURE &opening = session.tracks.front();
  const int64_t indexZero = int64_t(GetTrackRowAddress(opening)) - opening.Pregap;
  if (indexZero != expectedStart + kCdPregap)
    return kBurnNoReader;
  if (!SelectSessionAtOnce(thread_, 0xC4))
    return kBurnFailed;
  SetCDSpeed(thread_.Drive, 0xFFFF, thread_.WriteSpeed);
  uint8_t sheet[kCueSheetBytes];
  const size_t length = BuildTrackTableSheet(session.tracks, *session.leadOut, sheet);
  if (!SendCueSheet(thread_.Drive, sheet, uint32_t(length)))
    return kBurnFailed;

  const int64_t leadOut = GetTrackRowAddress(*session.leadOut);
  const int64_t end = leadOut - kCdPregap;
  int64_t b = indexZero - kCdPregap;
  if (b + int64_t(kCdPregap) >= leadOut)
    return kBurnFailed;
  const int64_t first = std::max<int64_t>(b, 0);
  cache_ = OpenReadCache(&wrapper_, kRawBurnCacheBytes, uint64_t(first) * kRawSectorBytes,
                         uint64_t(end - first) * kRawSectorBytes);
  if (b < 0) {
    if (const int code = WriteZeroSectors(thread_, int32_t(b), uint32_t(-b), d_, kRawSectorBytes))
      return code;
    b = 0;
  }
  if (!cache_)
    wrapper_.Seek(b * kRawSectorBytes, 0);

  std::vector<uint8_t> buffer(size_t(d_) * kRawSectorBytes);
  int failure = 0;
  while (b < end && !thread_.CancelRequested()) {
    const uint32_t n = uint32_t(std::min<int64_t>(d_, end - b));
    const uint32_t bytes = n * kRawSectorBytes;
    BurnSource borrowed;
    borrowed.File = &wrapper_;
    if (!thread_.ReadSource(borrowed, cache_, buffer.data(), bytes)) {
      failure = kBurnShortRead;
      break;
    }
    if (!thread_.WriteChunk(int32_t(b), n, buffer.data(), bytes)) {
      failure = kBurnFailed;
      break;
    }
    b += n;
    thread_.ShowWriteProgress(uint32_t(std::min<int64_t>(b, sectors_)), sectors_, cache_);
    thread_.ChunkWritten(uint32_t(b));
  }
  CloseReadCache(cache_);
  cache_ = nullptr;
  const bool flushed = CheckedSynchronizeCache(thread_.Drive);
  if (failure)
    return failure;
  if (b < end || thread_.CancelRequested() || !flushed)
    return kBurnFailed;
  return kBurnOk;
}

} // namespace

void TBurnThread::BurnRawImage() {
  TakeBurnSettings();
  BurnSource none;
  _READ_CACHE *cache = nullptr;
  int result = kBurnFailed;
  if (BurnAllowed) {
    RawImageBurn burn(*this);
    result = burn.Run();
  }
  FinishRun(result, cache, none);
}
