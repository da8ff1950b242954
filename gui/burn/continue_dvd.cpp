// A new session on the DVD the open image was read from, one road per kind
// of disc. Write-once discs (DVD+R, DVD-R) get a session of their own behind
// the last one; overwritable discs (DVD-RW, DVD+RW) get the edited volume
// laid out from the first free sector in overwrite mode, and then the
// start of the disc is rewritten to point at it.
#include <algorithm>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "gui/burn/burn_roads.h"
#include "gui/burn/continue_session.h"
#include "engine/device/read_cache.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kTrackAnswerBytes = 64;
constexpr uint8_t kFormatGrowRestricted = 0x13;
constexpr uint32_t kNoAddress = 0xFFFFFFFF;

// One READ TRACK INFORMATION answer, with the fields the roads read.
struct TrackAnswer {
  uint8_t bytes[kTrackAnswerBytes] = {};
  uint8_t Number() const { return bytes[2]; }
  bool NwaValid() const { return (bytes[7] & 0x01) != 0; }
  bool LraValid() const { return (bytes[7] & 0x02) != 0; }
  uint32_t Start() const { return get_be32(bytes + 8); }
  uint32_t NextWritable() const { return get_be32(bytes + 12); }
  uint32_t Free() const { return get_be32(bytes + 16); }
  uint32_t LastRecorded() const { return get_be32(bytes + 28); }
};

bool ReadTrack(_CDC_HANDLE1 *drive, uint32_t number, TrackAnswer &answer) {
  return ReadTrackInformation(drive, number, kTrackByNumber, answer.bytes, kTrackAnswerBytes);
}

enum class EarlyStop { None, EmptyPlusTrack, UnrecordedTrack };

// The disc's tracks up to the last of its last session against the rows
// the image was read from; a write-once disc's trailing empty track ends
// the walk. 0, or 36 when they differ.
int MatchTracks(_CDC_HANDLE1 *drive, const _CDC_DISC_INFO &info, const std::vector<_ORVEK_TRACK_STRUCTURE> &rows,
                EarlyStop stop) {
  size_t matched = 0;
  for (uint32_t t = 1; t <= info.last_track_last_session; ++t) {
    TrackAnswer answer;
    if (!ReadTrack(drive, t, answer))
      return kBurnWrongDisc;
    if (stop == EarlyStop::EmptyPlusTrack && answer.NwaValid() && answer.NextWritable() == answer.Start())
      break;
    // An unrecorded track: its last recorded address is 0, or, where the
    // drive does not report one, nothing was written past its start.
    if (stop == EarlyStop::UnrecordedTrack &&
        (answer.LraValid() ? answer.LastRecorded() == 0 : answer.NwaValid() && answer.NextWritable() == answer.Start()))
      break;
    if (matched >= rows.size() || rows[matched].Point != t ||
        GetTrackRowAddress(rows[matched]) != uint64_t(answer.Start()) + kCdPregap)
      return kBurnWrongDisc;
    ++matched;
  }
  return matched == rows.size() ? 0 : kBurnWrongDisc;
}

// Where the new session goes and how much room there is.
struct SessionPlace {
  uint32_t first = 0; // the first sector written
  uint32_t free = 0;  // blocks left on the disc (0: not known)
  uint32_t base = 0;  // overwritable discs: where the disc's volume starts
  uint16_t track = 0; // DVD-R: the track the session is written into
};

// The bytes of one road's write parameters page that differ.
struct RoadParameters {
  uint8_t writeType, sessionTrack, linkSize;
};

// One road: its checks, the place of the new session, its parameters and
// its closing.
struct ContinueRoad {
  bool writeOnce; // the disc must be open; the user confirms the session
  bool overwrite; // the layout continues the disc's volume in place
  int (*prepare)(TBurnThread &thread, const _CDC_DISC_INFO &info, const std::vector<_ORVEK_TRACK_STRUCTURE> &rows);
  int (*place)(TBurnThread &thread, const _CDC_DISC_INFO &info, SessionPlace &place);
  RoadParameters parameters; // before writing
  bool reserve;              // RESERVE TRACK of the whole write after the streaming request
  int (*finish)(TBurnThread &thread, BurnSource &source, const _CDC_DISC_INFO &info, const SessionPlace &place);
};

constexpr RoadParameters kMinusIncremental{0x60, 0xC5, 16};

int PrepareMinusRw(TBurnThread &thread, const _CDC_DISC_INFO &info, const std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  if (const int code = MatchTracks(thread.Drive, info, rows, EarlyStop::None))
    return code;
  if (!SelectDvdParameters(thread, kMinusIncremental.writeType, kMinusIncremental.sessionTrack,
                           kMinusIncremental.linkSize))
    return kBurnFailed;
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  if (!ReadFormatCapacities(thread.Drive, list))
    return kBurnFailed;
  thread.SetProgressText("Formatting ... ", 0);
  _CDC_FORMAT_CAPACITY_DESCRIPTOR row;
  row.format_type = kFormatGrowRestricted;
  row.parameter = 16;
  if (!CheckedFormatUnit(thread.Drive, row))
    return kBurnFailed;
  SynchronizeCache(thread.Drive);
  return 0;
}

int PreparePlusRw(TBurnThread &thread, const _CDC_DISC_INFO &, const std::vector<_ORVEK_TRACK_STRUCTURE> &) {
  if (!SelectDvdParameters(thread, kMinusIncremental.writeType, kMinusIncremental.sessionTrack,
                           kMinusIncremental.linkSize))
    return kBurnFailed;
  auto *reader = dynamic_cast<OrvekCUEFile *>(thread.Image->Reader);
  return reader && reader->MountedDescriptors.GetCount() > 0 ? 0 : kBurnFailed;
}

int PreparePlusR(TBurnThread &thread, const _CDC_DISC_INFO &info, const std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  return MatchTracks(thread.Drive, info, rows, EarlyStop::EmptyPlusTrack);
}

int PrepareMinusR(TBurnThread &thread, const _CDC_DISC_INFO &info, const std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  return MatchTracks(thread.Drive, info, rows, EarlyStop::UnrecordedTrack);
}

bool Usable(const SessionPlace &place) { return place.first != kNoAddress && place.free != 0; }

int PlaceMinusRw(TBurnThread &thread, const _CDC_DISC_INFO &info, SessionPlace &place) {
  TrackAnswer answer;
  if (!ReadTrack(thread.Drive, info.first_track_last_session, answer) || !answer.NwaValid())
    return kBurnNoNextAddress;
  place = {answer.NextWritable(), answer.Free(), answer.Start()};
  return Usable(place) ? 0 : kBurnNoNextAddress;
}

int PlacePlusRw(TBurnThread &thread, const _CDC_DISC_INFO &, SessionPlace &place) {
  // The volume grows in place: the new session starts where the volume the
  // image was read from ends.
  auto *reader = dynamic_cast<OrvekCUEFile *>(thread.Image->Reader);
  place.first = get_le32(reader->MountedDescriptors[0].data() + 80);
  place.free = 0;
  place.base = 0;
  return place.first == kNoAddress ? kBurnNoNextAddress : 0;
}

int PlacePlusR(TBurnThread &thread, const _CDC_DISC_INFO &info, SessionPlace &place) {
  TrackAnswer answer;
  if (!ReadTrack(thread.Drive, kInvisibleTrack, answer) || !answer.NwaValid())
    return kBurnNoNextAddress;
  place = {answer.NextWritable(), answer.Free(), 0};
  if (Usable(place))
    return 0;
  const uint32_t number = answer.Number() ? answer.Number() : info.last_track_last_session;
  if (!ReadTrack(thread.Drive, number, answer) || !answer.NwaValid())
    return kBurnNoNextAddress;
  place = {answer.NextWritable(), answer.Free(), 0};
  return Usable(place) ? 0 : kBurnNoNextAddress;
}

int PlaceMinusR(TBurnThread &thread, const _CDC_DISC_INFO &info, SessionPlace &place) {
  TrackAnswer answer;
  if (!ReadTrack(thread.Drive, info.last_track_last_session, answer))
    return kBurnNoNextAddress;
  if ((answer.LraValid() && answer.LastRecorded() != 0) || !answer.NwaValid())
    return kBurnNoNextAddress;
  place = {answer.NextWritable(), answer.Free(), 0, uint16_t(answer.Number())};
  return Usable(place) ? 0 : kBurnNoNextAddress;
}

int FinishMinusRw(TBurnThread &thread, BurnSource &source, const _CDC_DISC_INFO &, const SessionPlace &place) {
  if (const int code = RewriteDescriptors(thread, source, place.first, place.base))
    return code;
  ShowClosing(thread, thread.ProgressMax);
  return CheckedCloseTrackSession(thread.Drive, false, true, 0) ? kBurnOk : kBurnFailed;
}

int FinishPlusRw(TBurnThread &thread, BurnSource &source, const _CDC_DISC_INFO &, const SessionPlace &place) {
  if (const int code = RewriteDescriptors(thread, source, place.first, 0))
    return code;
  ShowClosing(thread, thread.ProgressMax);
  return kBurnOk;
}

int FinishPlusR(TBurnThread &thread, BurnSource &, const _CDC_DISC_INFO &, const SessionPlace &) {
  ShowClosing(thread, thread.ProgressMax);
  if (!CheckedCloseTrackSession(thread.Drive, true, false, 255) ||
      !CheckedCloseTrackSession(thread.Drive, false, true, 255))
    return kBurnFailed;
  return kBurnOk;
}

// The track the session went into is closed, then the session. The drive
// counts that (then empty) track as the last of the last session already,
// so it is the one the next writable address was read from; closing the
// track after it as well names a track that does not exist.
int FinishMinusR(TBurnThread &thread, BurnSource &, const _CDC_DISC_INFO &info, const SessionPlace &place) {
  ShowClosing(thread, thread.ProgressMax);
  if (!CheckedCloseTrackSession(thread.Drive, true, false, place.track) ||
      !CheckedCloseTrackSession(thread.Drive, false, true, uint16_t(info.sessions + 2)))
    return kBurnFailed;
  return kBurnOk;
}

const ContinueRoad kMinusRwRoad{false, true, PrepareMinusRw, PlaceMinusRw, kMinusIncremental, false, FinishMinusRw};
const ContinueRoad kPlusRwRoad{false, true, PreparePlusRw, PlacePlusRw, {0x02, 0xC4, 0}, false, FinishPlusRw};
const ContinueRoad kPlusRRoad{true, false, PreparePlusR, PlacePlusR, {0x02, 0xC4, 16}, false, FinishPlusR};
const ContinueRoad kMinusRRoad{true, false, PrepareMinusR, PlaceMinusR, {0x40, 0xC5, 16}, true, FinishMinusR};

// How a continuation ended: with a result (and the tray ejected), or at
// once without touching the tray.
struct Ending {
  int result = kBurnFailed;
  bool eject = true;
};

Ending Continue(TBurnThread &thread, const ContinueRoad &road, BurnSource &source, _READ_CACHE *&cache) {
  RezeroUnit(thread.Drive);
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(thread.Drive, info))
    return {};
  if (info.disc_status == 0 && info.last_session_state == 0) {
    thread.BurnDataDisc();
    return {thread.Result, false};
  }
  const std::vector<_ORVEK_TRACK_STRUCTURE> rows = OpenDiscTracks(thread);
  if (rows.empty())
    return {kBurnNoReader};
  if (road.writeOnce && info.disc_status != 1)
    return {kBurnDiscClosed};
  if (const int code = road.prepare(thread, info, rows))
    return {code};
  SessionPlace place;
  if (const int code = road.place(thread, info, place))
    return {code};

  if (const int code = thread.LayOutOpenImage(source, place.first, road.overwrite))
    return {code};
  thread.SetProgressRange(0, 100);
  thread.SetProgressText("Preparing ...", 100);
  uint32_t end = 0;
  if (!MeasureSession(source, place.first, end))
    return {kBurnWrongDisc};
  // A DVD+RW reports no free blocks: the volume grows in place up to the
  // disc's formatted size.
  if (road.overwrite && place.free == 0) {
    uint64_t formatted = 0;
    if (!ReadFormattedBlocks(thread.Drive, formatted))
      return {kBurnFailed};
    if (const int code = CheckDiscRoom({uint64_t(end) + kCdPregap + kLastBlockKept, formatted}, &thread.RefusedRoom))
      return {code};
  }
  if (end <= place.first)
    return {kBurnWrongDisc};
  const uint32_t count = end - place.first;
  if (place.free != 0)
    if (const int code = CheckDiscRoom({uint64_t(count) + kCdPregap + kLastBlockKept, place.free}, &thread.RefusedRoom))
      return {code};
  if (road.overwrite)
    if (const int code = CheckDescriptorRewrite(thread, source))
      return {code};

  if (road.writeOnce && !thread.ConfirmWriteOnceSession())
    return {kBurnFailed, false};
  const RoadParameters &p = road.parameters;
  if (!SelectDvdParameters(thread, p.writeType, p.sessionTrack, p.linkSize))
    return {kBurnFailed};
  cache =
      OpenReadCache(source.File, kBurnCacheBytes, uint64_t(place.first) * kSectorBytes, uint64_t(count) * kSectorBytes);
  if (!cache)
    source.File->Seek(int64_t(place.first) * kSectorBytes, 0);
  RequestDvdStreaming(thread.Drive);
  DvdWrite write;
  write.first = place.first;
  write.sectors = count;
  write.total = PaddedDvdTotal(count);
  write.chunk = DvdChunkFor(thread, true);
  write.sparse = true;
  if (road.reserve)
    ReserveTrack(thread.Drive, write.total);
  if (const int code = WriteDvdSectors(thread, source, cache, write))
    return {code};
  return {road.finish(thread, source, info, place)};
}

void RunContinuation(TBurnThread &thread, const ContinueRoad &road) {
  BurnSource source;
  _READ_CACHE *cache = nullptr;
  const Ending ending = Continue(thread, road, source, cache);
  if (ending.eject) {
    thread.FinishRun(ending.result, cache, source);
  } else {
    CloseReadCache(cache);
    thread.Result = ending.result;
  }
}

} // namespace

void TBurnThread::ContinueDVDMinusRW() { RunContinuation(*this, kMinusRwRoad); }
void TBurnThread::ContinueDVDPlusRW() { RunContinuation(*this, kPlusRwRoad); }
void TBurnThread::ContinueDVDPlusR() { RunContinuation(*this, kPlusRRoad); }
void TBurnThread::ContinueDVDMinusR() { RunContinuation(*this, kMinusRRoad); }
