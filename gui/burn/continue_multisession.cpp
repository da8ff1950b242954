// Adding a session to the disc the open image was read from: the checks and
// the dispatch by medium, and the CD road, a data session written at once
// behind the disc's last session with a four-entry cue sheet.
#include <algorithm>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/disc_room.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "gui/burn/burn_roads.h"
#include "gui/burn/continue_session.h"
#include "engine/device/read_cache.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kFullTocBytes = 1024;
constexpr uint32_t kTocHeadBytes = 4;
constexpr uint32_t kTocEntryBytes = 11;

uint32_t Frames(uint8_t m, uint8_t s, uint8_t f) { return (uint32_t(m) * 60 + s) * 75 + f; }

// Compares the disc's full TOC with the rows the image was read from and
// finds where the new session's pregap starts. 0 with start set, or 36.
int MatchFullToc(_CDC_HANDLE1 *drive, const std::vector<_ORVEK_TRACK_STRUCTURE> &rows, uint32_t &start) {
  std::vector<uint8_t> toc(kFullTocBytes, 0);
  if (!ReadToc(drive, 2, 0, toc.data(), kFullTocBytes))
    return kBurnWrongDisc;
  const uint32_t length = uint32_t(toc[0]) << 8 | toc[1];
  if (length < 2)
    return kBurnWrongDisc;
  const uint32_t count = std::min((length - 2) / kTocEntryBytes, (kFullTocBytes - kTocHeadBytes) / kTocEntryBytes);
  const uint8_t lastSession = rows.back().Session;
  size_t matched = 0;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *d = toc.data() + kTocHeadBytes + i * kTocEntryBytes;
    const uint8_t point = d[3];
    if (IsTrackPoint(point)) {
      if (matched >= rows.size() || rows[matched].Point != point ||
          GetTrackRowAddress(rows[matched]) != Frames(d[8], d[9], d[10]))
        return kBurnWrongDisc;
      ++matched;
    } else if (point == 0xB0 && d[0] == lastSession && !found) {
      const int64_t pregap = PregapFromB0(d[4], d[5], d[6]);
      if (pregap < 0)
        return kBurnWrongDisc;
      start = uint32_t(pregap);
      found = true;
    }
  }
  if (matched != rows.size())
    return kBurnWrongDisc;
  if (!found) {
    _CDC_TRACK_INFO invisible;
    if (!ReadInvisibleTrackInfo(drive, invisible) || !invisible.nwa_valid || invisible.next_writable < kCdPregap)
      return kBurnWrongDisc;
    start = invisible.next_writable - kCdPregap;
  }
  return 0;
}

int ContinueCd(TBurnThread &thread, const _CDC_DISC_INFO &info, BurnSource &source, _READ_CACHE *&cache) {
  const uint32_t capacity = CdCapacity(info);
  if (info.disc_status != 1)
    return kBurnDiscClosed;
  const std::vector<_ORVEK_TRACK_STRUCTURE> rows = OpenDiscTracks(thread);
  if (rows.empty())
    return kBurnNoReader;
  uint32_t s = 0;
  if (const int code = MatchFullToc(thread.Drive, rows, s))
    return code;

  const uint32_t first = s + kCdPregap;
  if (const int code = thread.LayOutOpenImage(source, first, false))
    return code;
  thread.SetProgressRange(0, 100);
  thread.SetProgressText("Preparing ...", 100);
  uint32_t end = 0;
  if (!MeasureSession(source, first, end))
    return kBurnWrongDisc;
  // The session from its first sector on, against the blocks from there to
  // the lead-out.
  const uint64_t from = std::min<uint64_t>(first, uint64_t(end) + kLastBlockKept);
  const uint64_t free = CdFreeBlocks(capacity);
  if (const int code = CheckDiscRoom({uint64_t(end) + kLastBlockKept - from, free - std::min(free, uint64_t(first))},
                                     &thread.RefusedRoom))
    return code;
  if (end <= first)
    return kBurnWrongDisc;
  const uint32_t count = end - first;
  const uint32_t d = thread.ChunkBytes() / kSectorBytes;
  if (d == 0 || !SelectSessionAtOnce(thread, 0xC4))
    return kBurnFailed;
  SetCDSpeed(thread.Drive, 0xFFFF, thread.WriteSpeed);
  thread.Mode1 = 1;
  uint8_t sheet[kContinuationSheetBytes];
  const uint8_t track = uint8_t(rows.back().Point + 1);
  if (!SendCueSheet(thread.Drive, sheet, uint32_t(BuildContinuationSheet(s, track, count, sheet))))
    return kBurnFailed;

  cache = OpenReadCache(source.File, kBurnCacheBytes, uint64_t(first) * kSectorBytes, uint64_t(count) * kSectorBytes);
  if (const int code = WriteZeroSectors(thread, int32_t(s), kCdPregap, d, kSectorBytes))
    return code;
  if (!cache)
    source.File->Seek(int64_t(first) * kSectorBytes, 0);
  DvdWrite write;
  write.first = first;
  write.sectors = count;
  write.total = count;
  write.chunk = {d, d * kSectorBytes};
  write.sparse = false;
  if (const int code = WriteDvdSectors(thread, source, cache, write))
    return code;
  ShowClosing(thread, int32_t(count));
  return SelectSessionAtOnce(thread, 0x04) ? kBurnOk : kBurnFailed;
}

} // namespace

void TBurnThread::ContinueMultisession() {
  BurnSource source;
  _READ_CACHE *cache = nullptr;
  TakeBurnSettings();
  if (!BurnAllowed) {
    FinishRun(kBurnFailed, cache, source);
    return;
  }
  if (!BurnCurrentImage) {
    BurnDataDisc();
    return;
  }
  // Nothing to add: the disc is left alone, the tray stays in.
  if (Image == nullptr || !Image->Modified) {
    Result = kBurnNotModified;
    return;
  }
  RezeroUnit(Drive);
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(Drive, info)) {
    FinishRun(kBurnFailed, cache, source);
    return;
  }
  if (info.disc_status == 0 && info.last_session_state == 0) {
    BurnDataDisc();
    return;
  }
  const uint32_t capacity = CdCapacity(info);
  const uint16_t profile = CurrentProfile(Drive);
  // A DVD goes to its road by its profile even when the drive reports a
  // lead-out time for it (written DVD-RW and DVD+RW media do), so that it
  // is never taken for a CD.
  if (capacity == 0 || IsDvdProfile(profile)) {
    switch (profile) {
    case kProfileDvdPlusRw: ContinueDVDPlusRW(); return;
    case kProfileDvdMinusRwRestricted:
    case kProfileDvdMinusRwSequential: ContinueDVDMinusRW(); return;
    case kProfileDvdMinusR: ContinueDVDMinusR(); return;
    case kProfileDvdPlusR: ContinueDVDPlusR(); return;
    default: FinishRun(kBurnFailed, cache, source); return;
    }
  }
  const int result = ContinueCd(*this, info, source, cache);
  FinishRun(result, cache, source);
}
