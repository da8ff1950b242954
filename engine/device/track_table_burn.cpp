// The reader's sector server of a track-table image is a flat file of raw
// sectors numbered like the disc, so each session is read from where it
// lies on the disc, and the disc's own TOC must agree with the image on
// where each later session starts.
#include "engine/device/track_table_burn.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/raw_image.h"
#include "engine/containers/wrap_file.h"
#include "engine/device/burn_pages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "engine/device/read_cache.h"
#include "engine/image/cue_file.h"
#include "engine/image/cue_sessions.h"
#include "engine/image/cue_sheet_writer.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "engine/image/sheet_data_file.h"
#include "engine/image/reader_factory.h"
#include "engine/image/unread_data.h"
#include "platform/sector_encoding.h"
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
    const uint32_t count =
        length >= 2 ? std::min((length - 2) / kTocEntryBytes, (kFullTocBytes - kTocHeadBytes) / kTocEntryBytes) : 0;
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

std::string TimeText(uint64_t lba) {
  return "LBA " + std::to_string(lba) + " (" + SheetTime(uint32_t(std::min<uint64_t>(lba, UINT32_MAX))) + ")";
}

// The rows a sheet SheetEndsSessions takes stands for, as a track-table
// image's descriptor gives them: each track at its INDEX 01 (the BIN's
// sector n is the disc's LBA n, or n plus its session's shift where the
// BIN keeps its sessions back to back), each session's first one after
// the 150-sector pregap, and each session's lead-out where the remark (or
// the next session's volume) puts it, the last one's at the BIN's end.
// Empty when a lead-out does not follow its session's last track.
std::vector<_ORVEK_TRACK_STRUCTURE> SheetRows(const OrvekCUEFile &sheet, uint64_t stored) {
  std::vector<_ORVEK_TRACK_STRUCTURE> rows;
  const int count = sheet.Tracks.GetCount();
  for (int i = 0; i < count; ++i) {
    const _CUE_TRACK_INFO &track = sheet.Tracks[i];
    const bool opens = i == 0 || sheet.Tracks[i - 1].Session != track.Session;
    const bool closes = i + 1 == count || sheet.Tracks[i + 1].Session != track.Session;
    const uint64_t shift = sheet.SessionShift(track.Session);
    const uint8_t control = uint8_t((track.Mode == CUE_MODE_AUDIO ? 0 : 4) | ((track.Flags >> 4) & 0x0B));
    _ORVEK_TRACK_STRUCTURE row{};
    row.Session = uint8_t(track.Session);
    row.AdrControl = uint8_t(0x10 | control);
    row.Point = uint8_t(track.TrackNumber);
    row.Mode = track.Mode == CUE_MODE_1 ? 1 : track.Mode == CUE_MODE_2 ? 2 : 15;
    row.StoredSectorSize = row.DeclaredSectorSize = kRawSectorBytes;
    row.Pregap = opens ? kCdPregap : 0;
    SetTrackRowAddress(row, uint32_t(std::min<uint64_t>(track.StartSector + shift, UINT32_MAX / 2) + kCdPregap));
    rows.push_back(row);
    if (!closes)
      continue;
    const uint64_t leadOut = i + 1 == count ? stored : sheet.SheetLeadOut(track.Session);
    if (leadOut <= track.StartSector)
      return {};
    row.Point = 0xA2;
    row.Pregap = 0;
    SetTrackRowAddress(row, uint32_t(std::min<uint64_t>(leadOut + shift, UINT32_MAX / 2) + kCdPregap));
    rows.push_back(row);
  }
  return rows;
}

// A disc's first track has its index 0 at LBA -150, the start of the gap
// a recorder writes before LBA 0 with the lead-in. A track table whose
// first track starts at LBA 0 with a shorter pregap (0 in a CCD or MDS
// copied from a disc, as such copies often give it) holds nothing of that
// gap: the track is burnt with the whole of it, its sectors from LBA 0 on
// as the table has them. A first track that starts later keeps its pregap:
// the image's sectors before it are not known to be that pregap's.
void GiveFirstTrackTheLeadInGap(std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  for (_ORVEK_TRACK_STRUCTURE &row : rows) {
    if (row.Session != 1 || row.Point < 1 || row.Point > kMaxCueSheetTracks)
      continue;
    // Its index 1, an absolute time, at LBA 0.
    if (GetTrackRowAddress(row) == kCdPregap && row.Pregap < kCdPregap)
      row.Pregap = kCdPregap;
    return;
  }
}

// Why a session of rows does not start where a recorder puts it (the
// first at LBA 0 behind the lead-in gap, each later one the standard gap
// behind the lead-out of the one before), told before anything is
// written: the drive would refuse it only once the sessions before it
// were written and closed. Empty when every one does.
std::string MisplacedSession(const std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  const uint8_t last = rows.empty() ? 0 : rows.back().Session;
  int64_t expected = 0;    // the session's first index 0 as an absolute time (LBA + 150)
  int64_t previousEnd = 0; // the LBA of the lead-out before it
  // A session byte of 255 must not wrap the count.
  for (uint32_t s = 1; s <= last; ++s) {
    const SessionRows session = RowsOfSession(rows, uint8_t(s));
    if (session.tracks.empty() || !session.leadOut)
      return "Session " + std::to_string(s) + " of the image lists no track or no lead-out: nothing was written";
    const _ORVEK_TRACK_STRUCTURE &opening = session.tracks.front();
    const int64_t start = int64_t(GetTrackRowAddress(opening)) - int64_t(kCdPregap);
    if (start + int64_t(kCdPregap) - int64_t(opening.Pregap) != expected) {
      const uint64_t want = uint64_t(std::max<int64_t>(expected + opening.Pregap - int64_t(kCdPregap), 0));
      return "Session " + std::to_string(s) + " of the image starts at " +
             TimeText(uint64_t(std::max<int64_t>(start, 0))) +
             (s == 1 ? std::string(", but a disc's first track starts at ")
                     : ", but after session " + std::to_string(s - 1) + " ends at " + TimeText(uint64_t(previousEnd)) +
                           " a recorder starts it at ") +
             TimeText(want) + ": nothing was written";
    }
    previousEnd = std::max<int64_t>(int64_t(GetTrackRowAddress(*session.leadOut)) - int64_t(kCdPregap), 0);
    expected = previousEnd + int64_t(SessionGapAfter(int32_t(s)));
  }
  return {};
}

// The sectors of [lba, lba + count) in buffer that lie before trackLba, in
// the pregap of a later session's first track of data mode `mode`: a disc
// read keeps the run between two sessions as zeros, which the recorder
// takes for no sector of that track. Each that does not hold its own sync
// and header is built as the pregap sector a track-table image's server
// gives: zero user data with its header and codes.
void MendSheetPregap(uint8_t *buffer, int64_t lba, uint32_t count, int64_t trackLba, uint8_t mode) {
  uint8_t header[16];
  for (uint32_t i = 0; i < count && lba + i < trackLba; ++i) {
    uint8_t *sector = buffer + size_t(i) * kRawSectorBytes;
    if (!WriteSyncAndHeader(header, lba + i, mode) || std::memcmp(sector, header, sizeof header) == 0)
      continue;
    std::memset(sector, 0, kRawSectorBytes);
    std::memcpy(sector, header, sizeof header);
    if (mode == 2)
      EncodeMode2Form1Sector(sector);
    else
      EncodeMode1Sector(sector);
  }
}

class RawImageBurn {
public:
  RawImageBurn(const TrackTableBurn &burn, TrackTableBurnSteps &steps) : burn_(burn), steps_(steps) {}
  ~RawImageBurn() {
    CloseReadCache(cache_);
    // The server belongs to the reader; the wrapper only borrowed it.
    wrapper_.Close();
  }

  int Run();

private:
  // Writes one session; the last one closes the disc.
  int WriteSession(const SessionRows &session, int64_t expectedStart, bool last);
  bool Read(void *buffer, uint32_t bytes) {
    if (cache_ != nullptr)
      return ReadFromCache(cache_, buffer, bytes) == bytes;
    return wrapper_.Read(buffer, bytes) == bytes;
  }
  // After a short read from sector b on: the first sector up to end that
  // does not read alone (each read tried once more), for burn_.unreadSector,
  // and the file and sector that read failed in, for burn_.unreadText. The
  // read-ahead may have met it past b, and its filler reads the same
  // server: it ends first.
  void FindUnreadSector(int64_t b, int64_t end) {
    if (burn_.unreadSector == nullptr && burn_.unreadText == nullptr)
      return;
    CloseReadCache(cache_);
    cache_ = nullptr;
    const RawReadRetry retry;
    uint8_t sector[kRawSectorBytes];
    for (; b < end; ++b)
      if (wrapper_.Seek((b - shift_) * kRawSectorBytes, 0) != 0 ||
          wrapper_.Read(sector, sizeof sector) != sizeof sector) {
        if (burn_.unreadSector != nullptr)
          *burn_.unreadSector = b;
        if (burn_.unreadText != nullptr && retry.Failed())
          *burn_.unreadText = UnreadReadText(retry.First());
        return;
      }
  }

  const TrackTableBurn &burn_;
  TrackTableBurnSteps &steps_;
  // Destroyed last: the wrapper and the cache's filler read its server.
  std::unique_ptr<OrvekFile> reader_;
  OwnedRawFile ownData_;
  OrvekWrapFile wrapper_;
  _READ_CACHE *cache_ = nullptr;
  const OrvekCUEFile *sheetTable_ = nullptr; // the sheet whose rows these are (SheetRows), else null
  int64_t shift_ = 0;                        // the session's disc addresses less its stored sectors' numbers
  uint32_t sectors_ = 0;                     // the progress total: the server's raw sectors
  uint32_t d_ = 0;                           // sectors per WRITE(10)
};

int RawImageBurn::Run() {
  _CDC_HANDLE1 *drive = burn_.drive;
  RezeroUnit(drive);
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(drive, info))
    return ISO_ERR_FAILED;
  const uint64_t free = CdFreeBlocks(CdCapacity(info));
  uint8_t mastering[64] = {};
  if (!GetFeatureDescriptor(drive, kFeatureCdMastering, mastering, sizeof mastering) || !(mastering[4] & 0x20))
    return ISO_ERR_FAILED;

  OrvekCUEFile *table = burn_.open;
  if (!table) {
    reader_.reset(CreateImageReader(burn_.path, 0));
    table = dynamic_cast<OrvekCUEFile *>(reader_.get());
    if (!table)
      return ISO_ERR_NO_READER;
    // An audio CD mounts no session, so its open fails, yet its sector
    // server is loaded and describes the disc: it is burnt as its tracks, as
    // a CUE sheet's are. Only an image whose server did not load is refused.
    table->Open(burn_.path, "rb");
  }
  const auto *image = dynamic_cast<const OrvekImageFile *>(table);
  const auto *server = dynamic_cast<const OrvekRAWImage *>(table->File);
  if (image && !server)
    return ISO_ERR_NOT_IMAGE;
  if (!image && !SheetEndsSessions(*table))
    return ISO_ERR_NO_READER;
  // A sheet of sound alone mounts no session and so keeps no data file open.
  OrvekRAWFile *data = table->File;
  if (!data && !image) {
    std::string why;
    ownData_.reset(OpenSheetDataFile(table->DataFilePath, why));
    data = ownData_.get();
    // So that a read of it that fails is named by its sector.
    if (data)
      data->StoredSectorBytes = kRawSectorBytes;
  }
  if (!data)
    return ISO_ERR_NOT_IMAGE;
  // A cut data file would leave the disc's last sectors unwritten or zeros.
  if (image && image->DataCutShort())
    return ISO_ERR_IMAGE_CUT_SHORT;
  if (!wrapper_.Attach(data))
    return ISO_ERR_FAILED;
  const uint64_t stored = wrapper_.Length / kRawSectorBytes;
  // The disc reaches past a sheet's BIN by the runs between its sessions
  // that the BIN does not keep.
  const uint64_t unstored = image || table->Tracks.GetCount() == 0
                                ? 0
                                : table->SessionShift(table->Tracks[table->Tracks.GetCount() - 1].Session);
  sectors_ = uint32_t(std::min<uint64_t>(stored + unstored, UINT32_MAX / 2));
  // DVD media report no lead-out time: they take no raw CD sectors at all.
  if (free == 0)
    return ISO_ERR_DISK_FULL;
  if (const int code = CheckDiscRoom({uint64_t(sectors_) + kLastBlockKept, free}, burn_.refused))
    return code;
  _DISC_DESCRIPTOR head;
  // A sheet's track that holds no sector would make a cue sheet a drive
  // takes and writes nothing of.
  if (std::string why = SheetTrackWithoutSectors(*table); !why.empty()) {
    if (burn_.why != nullptr)
      *burn_.why = std::move(why);
    return ISO_ERR_FAILED;
  }
  std::vector<_ORVEK_TRACK_STRUCTURE> rows =
      server ? ReadTrackRows(server->Descriptor().data(), server->Descriptor().size(), head)
             : SheetRows(*table, stored);
  if (rows.empty())
    return ISO_ERR_NO_READER;
  // Every session's place is checked before the first is written: a drive
  // refuses a misplaced one only once those before it are closed.
  GiveFirstTrackTheLeadInGap(rows);
  if (std::string why = MisplacedSession(rows); !why.empty()) {
    if (burn_.why != nullptr)
      *burn_.why = std::move(why);
    return ISO_ERR_FAILED;
  }
  if (server == nullptr)
    sheetTable_ = table;
  d_ = burn_.chunkBytes / kRawSectorBytes;
  if (d_ == 0)
    return ISO_ERR_FAILED;

  const uint8_t lastSession = rows.back().Session;
  steps_.Started(sectors_);
  int64_t expectedStart = -int64_t(kCdPregap);
  int result = ISO_ERR_FAILED;
  for (uint32_t s = 1; s <= lastSession; ++s) {
    const SessionRows session = RowsOfSession(rows, uint8_t(s));
    result = WriteSession(session, expectedStart, s == lastSession);
    if (result != 0 || s + 1 > lastSession)
      break;
    result = ISO_ERR_FAILED;
    if (!NextSessionStart(drive, uint8_t(s), expectedStart))
      break;
  }
  wrapper_.Close();
  if (result == ISO_ERR_SUCCESS) {
    steps_.Closing(sectors_);
    steps_.SelectSessionAtOnce(0x04);
  }
  return result;
}

int RawImageBurn::WriteSession(const SessionRows &session, int64_t expectedStart, bool last) {
  if (session.tracks.empty() || !session.leadOut)
    return ISO_ERR_NO_READER;
  const _ORVEK_TRACK_STRUCTURE &opening = session.tracks.front();
  const int64_t indexZero = int64_t(GetTrackRowAddress(opening)) - opening.Pregap;
  if (indexZero != expectedStart + kCdPregap)
    return ISO_ERR_NO_READER;
  // Every session but the last leaves room for the next one; the last
  // closes the disc, as a CUE sheet's burn does (a CD player plays no
  // disc left open).
  if (!steps_.SelectSessionAtOnce(last ? 0x04 : 0xC4))
    return ISO_ERR_FAILED;
  SetCDSpeed(burn_.drive, 0xFFFF, burn_.writeSpeed);
  uint8_t sheet[kCueSheetBytes];
  const size_t length = BuildTrackTableSheet(session.tracks, *session.leadOut, sheet);
  if (!SendCueSheet(burn_.drive, sheet, uint32_t(length)))
    return ISO_ERR_FAILED;

  const int64_t leadOut = GetTrackRowAddress(*session.leadOut);
  const int64_t end = leadOut - kCdPregap;
  int64_t b = indexZero - kCdPregap;
  if (b + int64_t(kCdPregap) >= leadOut)
    return ISO_ERR_FAILED;
  const int64_t first = std::max<int64_t>(b, 0);
  // A sheet's BIN that keeps its sessions back to back holds this one that
  // many sectors before its disc address, and not its pregap: what lies
  // before its first track there is the session before's. That pregap is
  // built, not read.
  shift_ = sheetTable_ ? int64_t(sheetTable_->SessionShift(opening.Session)) : 0;
  const int64_t storedFrom = shift_ != 0 ? int64_t(GetTrackRowAddress(opening)) - int64_t(kCdPregap) : first;
  const int64_t readFrom = std::max(first, storedFrom);
  cache_ = OpenReadCache(&wrapper_, kRawBurnCacheBytes, uint64_t(readFrom - shift_) * kRawSectorBytes,
                         uint64_t(end - readFrom) * kRawSectorBytes);
  if (b < 0) {
    if (!WriteZeroBlocks(burn_.drive, int32_t(b), uint32_t(-b), d_, kRawSectorBytes))
      return ISO_ERR_FAILED;
    b = 0;
  }
  if (!cache_)
    wrapper_.Seek((readFrom - shift_) * kRawSectorBytes, 0);

  std::vector<uint8_t> buffer(size_t(d_) * kRawSectorBytes);
  int failure = 0;
  // Without the read-ahead the image is read here: each read is tried once
  // more, as the read-ahead's filler tries it.
  const RawReadRetry retry;
  while (b < end && !steps_.Cancelled()) {
    uint32_t n = uint32_t(std::min<int64_t>(d_, end - b));
    if (b < storedFrom) {
      n = uint32_t(std::min<int64_t>(n, storedFrom - b));
      std::memset(buffer.data(), 0, size_t(n) * kRawSectorBytes);
    } else if (!Read(buffer.data(), n * kRawSectorBytes)) {
      failure = ISO_ERR_READ;
      FindUnreadSector(b, end);
      break;
    }
    const uint32_t bytes = n * kRawSectorBytes;
    if (sheetTable_ && IsDataRow(opening))
      MendSheetPregap(buffer.data(), b, n, int64_t(GetTrackRowAddress(opening)) - kCdPregap, opening.Mode);
    if (!WriteBurnBlocks(burn_.drive, int32_t(b), n, buffer.data(), bytes)) {
      failure = ISO_ERR_FAILED;
      break;
    }
    b += n;
    steps_.Written(uint32_t(b), sectors_, cache_);
  }
  CloseReadCache(cache_);
  cache_ = nullptr;
  const bool flushed = CheckedSynchronizeCache(burn_.drive);
  if (failure)
    return failure;
  if (b < end || steps_.Cancelled() || !flushed)
    return ISO_ERR_FAILED;
  return ISO_ERR_SUCCESS;
}

} // namespace

int64_t PregapFromB0(uint8_t minute, uint8_t second, uint8_t frame) {
  const int64_t frames = (int64_t(minute) * 60 + second) * 75 + frame;
  return frames >= 2 * kCdPregap ? frames - 2 * kCdPregap : -1;
}

uint32_t CdCapacity(const _CDC_DISC_INFO &info) {
  const uint8_t *msf = info.last_possible_lead_out;
  return (uint32_t(msf[1]) * 60 + msf[2]) * 75 + msf[3];
}

bool SheetEndsSessions(const OrvekCUEFile &sheet) {
  // A track-table image keeps its own table; only a sheet's remarks count.
  if (dynamic_cast<const OrvekImageFile *>(&sheet) != nullptr)
    return false;
  const int count = sheet.Tracks.GetCount();
  if (count == 0 || sheet.Tracks[count - 1].Session < 2)
    return false;
  for (int i = 0; i + 1 < count; ++i)
    if (sheet.Tracks[i + 1].Session != sheet.Tracks[i].Session && sheet.SheetLeadOut(sheet.Tracks[i].Session) == 0)
      return false;
  return true;
}

std::string SheetTrackWithoutSectors(const OrvekCUEFile &sheet) {
  if (dynamic_cast<const OrvekImageFile *>(&sheet) != nullptr)
    return {};
  const int count = sheet.Tracks.GetCount();
  for (int i = 1; i < count; ++i) {
    const _CUE_TRACK_INFO &before = sheet.Tracks[i - 1], &track = sheet.Tracks[i];
    if (track.StartSector > before.StartSector)
      continue;
    // A track that opens a session is named as that session.
    const bool opens = track.Session != before.Session;
    const std::string next =
        opens ? "session " + std::to_string(track.Session) : "track " + std::to_string(track.TrackNumber);
    const std::string at = SheetTime(track.StartSector) + " of its data file";
    if (track.StartSector == before.StartSector)
      return "Track " + std::to_string(before.TrackNumber) + " of the CUE sheet holds no sector: " + next +
             " starts where it does, at " + at + ": nothing was written";
    const std::string last = "track " + std::to_string(before.TrackNumber) +
                             (opens ? " of session " + std::to_string(before.Session) : std::string());
    return char(std::toupper(next[0])) + next.substr(1) + " of the CUE sheet starts at " + at + ", before " + last +
           " (at " + SheetTime(before.StartSector) + "): nothing was written";
  }
  return {};
}

std::string UnplacedSheetSessions(const OrvekCUEFile &sheet) {
  if (std::string why = SheetTrackWithoutSectors(sheet); !why.empty())
    return why;
  const int count = sheet.Tracks.GetCount();
  if (dynamic_cast<const OrvekImageFile *>(&sheet) != nullptr || count == 0 || sheet.Tracks[count - 1].Session < 2 ||
      SheetEndsSessions(sheet))
    return {};
  return (sheet.SessionLayoutError.empty() ? "Where the sessions of the CUE sheet lie on the disc cannot be told"
                                           : sheet.SessionLayoutError) +
         ": nothing was written";
}

std::vector<_ORVEK_TRACK_STRUCTURE> DescriptorRows(OrvekImageFile &reader) {
  const uint32_t size = reader.GetDescriptorSize();
  if (size < kDescriptorHeadBytes)
    return {};
  std::vector<uint8_t> block(size, 0);
  std::memcpy(block.data(), &size, sizeof size);
  _DISC_DESCRIPTOR head;
  if (!reader.CopyDescriptor(block.data()))
    return {};
  return ReadTrackRows(block.data(), block.size(), head);
}

bool WriteZeroBlocks(_CDC_HANDLE1 *drive, int32_t lba, uint32_t count, uint32_t blocksPerChunk, uint32_t sectorBytes) {
  if (count == 0)
    return true;
  const std::vector<uint8_t> zeros(size_t(std::min(count, blocksPerChunk)) * sectorBytes, 0);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(blocksPerChunk, count - done);
    if (!WriteBurnBlocks(drive, lba + int32_t(done), n, zeros.data(), n * sectorBytes))
      return false;
    done += n;
  }
  return true;
}

bool SectorsBeforeFirstTrack(const OrvekCUEFile &cue, OrvekRAWFile *data, uint32_t &before) {
  before = 0;
  if (cue.Tracks.GetCount() == 0)
    return true;
  const _CUE_TRACK_INFO &first = cue.Tracks[0];
  if (first.Mode == CUE_MODE_AUDIO || first.StartSector < kCdPregap)
    return true;
  uint8_t header[16];
  if (SeekRawFile(data, int64_t(first.StartSector) * kRawSectorBytes, 0) != 0 ||
      ReadRawFile(header, 1, sizeof header, data) != sizeof header)
    return false;
  int64_t lba = 0;
  if (ReadSyncAndHeader(header, lba) && lba == int64_t(first.StartSector) - int64_t(kCdPregap))
    before = kCdPregap;
  return true;
}

int WriteGapBeforeFirstTrack(_CDC_HANDLE1 *drive, OrvekRAWFile *data, uint32_t before, uint32_t blocksPerChunk) {
  const uint32_t stored = std::min(before, kCdPregap);
  if (!WriteZeroBlocks(drive, -int32_t(kCdPregap), kCdPregap - stored, blocksPerChunk, kRawSectorBytes))
    return ISO_ERR_FAILED;
  if (SeekRawFile(data, int64_t(before - stored) * kRawSectorBytes, 0) != 0)
    return ISO_ERR_READ;
  std::vector<uint8_t> buffer(size_t(std::min(stored, blocksPerChunk)) * kRawSectorBytes);
  for (uint32_t done = 0; done < stored;) {
    const uint32_t n = std::min(blocksPerChunk, stored - done);
    const size_t bytes = size_t(n) * kRawSectorBytes;
    if (ReadRawFile(buffer.data(), 1, bytes, data) != bytes)
      return ISO_ERR_READ;
    if (!WriteBurnBlocks(drive, int32_t(done) - int32_t(stored), n, buffer.data(), uint32_t(bytes)))
      return ISO_ERR_FAILED;
    done += n;
  }
  return ISO_ERR_SUCCESS;
}

std::string UnreadBurnText(const RawReadRetry &retry, const std::string &dataPath, uint64_t sector) {
  if (retry.Failed())
    return UnreadReadText(retry.First());
  return UnreadSectorText(dataPath, uint32_t(std::min<uint64_t>(sector, UINT32_MAX)));
}

int BurnTrackTableImage(const TrackTableBurn &burn, TrackTableBurnSteps &steps) {
  RawImageBurn run(burn, steps);
  return run.Run();
}
