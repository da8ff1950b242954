#include "engine/device/raw_burn_tracks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/track_table_burn.h"
#include "engine/image/bin_container.h"
#include "engine/image/block_mapping.h"
#include "engine/image/cif_container.h"
#include "engine/image/cue_file.h"
#include "engine/image/cue_sessions.h"
#include "engine/image/cue_sheet_writer.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/image/raw_file.h"
#include "engine/image/raw_sector_map.h"
#include "engine/image/reader_factory.h"
#include "engine/image/scan_watch.h"
#include "engine/image/unread_data.h"
#include "platform/byte_order.h"
#include "platform/file.h"
#include "platform/sector_encoding.h"

namespace {

// The reader of path opened "rb" when its name calls for one that may read
// raw 2352-byte sectors (a BIN, or the generic reader that finds any
// spacing); null when it is none or does not open (with *unreadable set
// when given and a read failed before a BIN's layout could be told).
std::unique_ptr<OrvekFile> OpenRawReader(const char *path, bool *unreadable = nullptr) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  auto *bin = dynamic_cast<OrvekBINFile *>(reader.get());
  if (!bin && !dynamic_cast<OrvekCIFFile *>(reader.get()))
    return nullptr;
  if (!OpenReaderTwice(*reader, path)) {
    if (unreadable && bin)
      *unreadable = bin->ScanFailed;
    return nullptr;
  }
  return reader;
}

// The sheet beside binPath when it names that very file and lays every
// track inside its sectors; a stale sheet of another BIN, or of this one
// before it shrank, would describe a disc the sectors are not.
std::unique_ptr<OrvekCUEFile> SheetBeside(const char *binPath, uint64_t sectors) {
  std::unique_ptr<OrvekCUEFile> sheet = SheetNamingBin(binPath);
  return sheet && TracksStartWithin(*sheet, sectors) ? std::move(sheet) : nullptr;
}

} // namespace

bool OpenReaderTwice(OrvekFile &reader, const char *path) { return reader.Open(path, "rb") || reader.Open(path, "rb"); }

std::unique_ptr<OrvekCUEFile> SheetNamingBin(const char *binPath) {
  const std::string sheetPath = CueSheetPath(binPath);
  if (!(platform::IdentityOf(sheetPath).valid))
    return nullptr;
  auto sheet = std::make_unique<OrvekCUEFile>();
  sheet->Open(sheetPath.c_str(), "rb"); // as the sheet's own burn: its track table is what counts
  if (sheet->DataFilePath.empty() || sheet->Tracks.GetCount() == 0 ||
      !(platform::IdentityOf(sheet->DataFilePath) == platform::IdentityOf(binPath)))
    return nullptr;
  return sheet;
}

namespace {

// Stored sectors read at a time while a bare BIN's sectors are looked at.
constexpr size_t kLookSectors = 64;
// The pregap of a session's first track.
constexpr uint64_t kCdPregapSectors = 150;

// A data track that follows a run of sectors without sync, all of them
// zeros: a later session's, where a disc read keeps the run between two
// sessions as zeros.
struct DataAfterRun {
  uint64_t start = UINT64_MAX; // its first sector; UINT64_MAX when there is none
  uint32_t mode = 0;           // CUE_MODE_1 or CUE_MODE_2, by its header
};

// The longest run of sectors without sync that a disc read keeps between
// two sessions: the run a recorder leaves before the second one, and a
// pregap's worth more for the last sectors of a track a drive may read as
// nothing (its run-out).
constexpr uint64_t kLongestRunBetweenSessions = kCdFirstSessionGap + kCdPregapSectors;

// FindAudioStart's step onto the first sector without sync, at sector
// `at`: it notes it in first and met, and gives the end of the look, which
// a look for a later session's track (later given) keeps within the
// longest run between two sessions.
uint64_t RunMet(uint64_t at, uint64_t end, const DataAfterRun *later, uint64_t &first, bool &met) {
  first = at;
  met = true;
  return later ? std::min(end, at + kLongestRunBetweenSessions) : end;
}

// Where sound starts among the stored sectors [from, end) of a bare BIN,
// judged by its sectors: the first of them that has no sync pattern (raw
// audio has none: its samples fill the sector from its first byte, while
// every sector of a data track, the gap behind its volume included, begins
// with one), when some sector from there on holds sound rather than zeros
// (a file padded with zeros holds no audio). Sets *audioStart to that
// sector, or to end when the sectors hold no audio. The holes of a sparse
// file read as zeros and are passed over unread, so that a file of a few
// real sectors and a hole of terabytes is judged at once. With *later
// given, the look is for a later session's data track instead: the first
// sector that holds anything after that run, when it is a data sector, and
// it ends once the run is longer than any between two sessions (what lies
// behind that is no session's); *audioStart is then that run's first
// sector when something ends it. False when a read failed twice before that
// could be told, with *failedSector the stored sector it failed at, or when
// watch stopped the look (told how far it has come of the file's total
// sectors).
bool FindAudioStart(const char *binPath, uint64_t from, uint64_t end, uint64_t *audioStart, uint64_t *failedSector,
                    ScanWatch *watch, uint64_t total, DataAfterRun *later = nullptr) {
  *audioStart = end;
  *failedSector = 0;
  if (later)
    *later = DataAfterRun();
  platform::File file;
  if (!file.Open(binPath, platform::OpenMode::Read))
    return false;
  uint64_t at = from;
  std::vector<uint8_t> block(kLookSectors * kRawSectorBytes);
  bool met = false;   // a sector without sync was met
  uint64_t first = 0; // the first of them
  while (at < end) {
    if (watch && !watch->Going(at, total))
      return false;
    const uint64_t data =
        uint64_t(platform::NextDataAt(file.Descriptor(), int64_t(at * kRawSectorBytes))) / kRawSectorBytes;
    if (data > at) {
      // A hole: sectors of zeros, without sync and without sound.
      if (!met)
        end = RunMet(at, end, later, first, met);
      at = data;
      continue;
    }
    const size_t count = size_t(std::min<uint64_t>(kLookSectors, end - at));
    const size_t bytes = count * kRawSectorBytes;
    if (file.ReadAtTwice(int64_t(at * kRawSectorBytes), block.data(), bytes) != bytes) {
      *failedSector = at;
      return false;
    }
    for (size_t k = 0; k < count; ++k) {
      const uint8_t *sector = block.data() + k * kRawSectorBytes;
      const bool synced = std::memcmp(sector, kSectorSync, sizeof kSectorSync) == 0;
      if (!met) {
        if (synced)
          continue;
        end = RunMet(at + k, end, later, first, met);
      }
      if (std::any_of(sector, sector + kRawSectorBytes, [](uint8_t byte) { return byte != 0; })) {
        *audioStart = first;
        if (later && synced && (sector[15] == 1 || sector[15] == 2))
          *later = {at + k, sector[15] == 1 ? uint32_t(CUE_MODE_1) : uint32_t(CUE_MODE_2)};
        return true;
      }
    }
    at += count;
  }
  return true;
}

// The stored sector behind the volume whose primary descriptor lies at byte
// descriptor of the BIN at binPath, the volume starting at stored sector
// volumeStart: its sectors, the descriptor's own at least, are data
// whatever they hold. False when the descriptor could not be read (twice),
// with *failedSector its stored sector.
bool VolumeEnd(const char *binPath, uint64_t descriptor, uint64_t volumeStart, uint64_t *volumeEnd,
               uint64_t *failedSector) {
  *failedSector = descriptor / kRawSectorBytes;
  platform::File file;
  uint8_t size[4];
  if (!file.Open(binPath, platform::OpenMode::Read) ||
      file.ReadAtTwice(int64_t(descriptor + kVolDescSpaceSize), size, sizeof size) != sizeof size)
    return false;
  *volumeEnd = volumeStart + std::max<uint64_t>(get_le32(size), 17);
  return true;
}

// The byte offset of the primary descriptor of an open reader of raw
// 2352-byte sectors (a BIN, or a CIF that found that spacing) when it lies
// where a data sector holds its user data, in stored sector 16 or later;
// 0 for any other reader.
uint64_t RawDescriptorOffset(const OrvekFile &reader) {
  uint64_t offset = 0;
  if (const auto *bin = dynamic_cast<const OrvekBINFile *>(&reader)) {
    if (bin->IsOpen())
      offset = bin->DescriptorOffset;
  } else if (const auto *cif = dynamic_cast<const OrvekCIFFile *>(&reader)) {
    if (cif->IsOpen() && cif->BlockSize == kRawSectorBytes)
      offset = cif->DescriptorOffset;
  }
  const uint64_t within = offset % kRawSectorBytes;
  const bool userData = within == OrvekBINFile::kMode1Offset % kRawSectorBytes ||
                        within == OrvekBINFile::kMode2Form1Offset % kRawSectorBytes;
  return userData && offset >= OrvekBINFile::kMode1Offset ? offset : 0;
}

// A track of the tracks' table from stored sector start.
void AddTrack(OrvekCUEFile &tracks, uint32_t mode, uint64_t start, int32_t session = 1) {
  _CUE_TRACK_INFO track;
  std::memset(&track, 0, sizeof track);
  track.TrackNumber = tracks.Tracks.GetCount() + 1;
  track.Session = session;
  track.Mode = mode;
  track.StoredSectorSize = kRawSectorBytes;
  SetTrackStart(track, uint32_t(start));
  tracks.Tracks.Add(track);
}

// Moves the last of tracks, a data track, into a session of its own when
// the placement of a sheet of these tracks (PlaceSheetSessions, as the
// sheet's own open asks it, no remark saying where a session ends) puts it
// there by its volume: at its disc address behind the run a recorder
// leaves between two sessions, stored, or that run further ahead (the
// sessions back to back). A run the BIN stores must hold no sound (an
// Enhanced CD's music ends at its lead-out) and begin no later than that
// lead-out (runStart: the first sector of silence behind the track before,
// or 0 behind sound), so that nothing of the track before is cut. The
// lead-outs and shifts of the tracks' sessions are set when it moves;
// otherwise it stays in the session before. False when a read failed
// (twice), with *failedSector the stored sector it failed at.
bool MoveIntoSessionOfItsOwn(const char *binPath, uint64_t sectors, OrvekCUEFile &tracks, uint64_t runStart,
                             uint64_t *failedSector) {
  const int count = tracks.Tracks.GetCount();
  _CUE_TRACK_INFO &track = tracks.Tracks[count - 1];
  const int32_t before = tracks.Tracks[count - 2].Session;
  track.Session = before + 1;
  SheetSessionPlaces places;
  {
    OwnedRawFile data(OpenRawFile(binPath, "rb"));
    const RawReadRetry retry;
    if (data) {
      data->StoredSectorBytes = kRawSectorBytes;
      places = PlaceSheetSessions(data.get(), sectors, tracks.Tracks, std::vector<uint32_t>(size_t(track.Session), 0));
    }
    if (!data || retry.Failed()) {
      *failedSector = data ? uint64_t(retry.First().Offset) / kRawSectorBytes : track.StartSector;
      return false;
    }
  }
  const size_t k = size_t(before) - 1;
  bool placed = places.error.empty();
  if (placed && places.shifts[k + 1] == places.shifts[k]) {
    const uint64_t leadOut = places.leadOuts[k], pregap = track.StartSector - kCdPregapSectors;
    uint64_t sound = 0;
    if (!FindAudioStart(binPath, leadOut, pregap, &sound, failedSector, nullptr, 0))
      return false;
    placed = leadOut >= runStart && sound == pregap;
  }
  if (!placed) {
    track.Session = before;
    return true;
  }
  tracks.SessionLeadOuts = std::move(places.leadOuts);
  tracks.SessionShifts = std::move(places.shifts);
  return true;
}

} // namespace

bool TracksStartWithin(const OrvekCUEFile &sheet, uint64_t sectors) {
  for (const _CUE_TRACK_INFO &track : sheet.Tracks)
    if (track.StartSector >= sectors)
      return false;
  return true;
}

namespace {

// Whether sheet says no more than that the file holds one data track, as
// the three-line sheet written by hand for any BIN does.
bool OneDataTrack(const OrvekCUEFile &sheet) {
  return sheet.Tracks.GetCount() == 1 && sheet.Tracks[0].Mode != CUE_MODE_AUDIO;
}

// Whether two track tables start the same tracks of the same kind.
bool SameTracks(const OrvekCUEFile &a, const OrvekCUEFile &b) {
  if (a.Tracks.GetCount() != b.Tracks.GetCount())
    return false;
  for (int i = 0; i < a.Tracks.GetCount(); ++i)
    if ((a.Tracks[i].Mode == CUE_MODE_AUDIO) != (b.Tracks[i].Mode == CUE_MODE_AUDIO) ||
        a.Tracks[i].StartSector != b.Tracks[i].StartSector)
      return false;
  return true;
}

} // namespace

namespace {

// The tracks the sectors of the BIN of raw sectors at binPath show, open
// in reader (RawBinTracks tells which), whatever a sheet says of them; with
// soundBehind false, the sectors behind its last data track are not looked
// through for sound (RawBinSessions).
std::unique_ptr<OrvekCUEFile> TracksOfSectors(const char *binPath, const OrvekFile &reader, uint64_t *failedSector,
                                              ScanWatch *watch, bool soundBehind = true) {
  const uint64_t descriptor = RawDescriptorOffset(reader);
  const uint32_t mode = RawLayoutMode(reader);
  const uint64_t sectors = StoredFileLength(reader.File) / kRawSectorBytes;
  // Every stored sector counts, those before the volume too: the audio
  // tracks of a CD whose data track follows its music lie there, and a copy
  // that starts 150 sectors early holds the gap before its first track.
  const uint64_t volumeStart = descriptor / kRawSectorBytes - 16;
  uint64_t soundBefore = volumeStart, volumeEnd = 0, soundAfter = sectors, failed = 0;
  auto fail = [&] {
    if (failedSector)
      *failedSector = failed;
    return nullptr;
  };
  if (mode == 0 || !FindAudioStart(binPath, 0, volumeStart, &soundBefore, &failed, watch, sectors) ||
      !VolumeEnd(binPath, descriptor, volumeStart, &volumeEnd, &failed))
    return fail();
  auto tracks = std::make_unique<OrvekCUEFile>();
  tracks->DataFilePath = binPath;
  // An Enhanced CD kept whole or its sessions back to back: its music, and
  // a volume that lies where a session of its own would.
  if (soundBefore < volumeStart)
    AddTrack(*tracks, CUE_MODE_AUDIO, 0);
  AddTrack(*tracks, mode, volumeStart);
  if (soundBefore < volumeStart && !MoveIntoSessionOfItsOwn(binPath, sectors, *tracks, 0, &failed))
    return fail();
  // Behind a data track: a later session's data track behind the run
  // between the sessions, as a disc read of several sessions keeps it.
  uint64_t from = volumeEnd;
  while (tracks->Tracks.GetCount() < int(kMaxCueTracks)) {
    DataAfterRun later;
    uint64_t runStart = 0;
    if (!FindAudioStart(binPath, from, sectors, &runStart, &failed, watch, sectors, &later))
      return fail();
    if (later.start >= sectors)
      break;
    const int32_t session = tracks->Tracks[tracks->Tracks.GetCount() - 1].Session;
    AddTrack(*tracks, later.mode, later.start, session);
    if (!MoveIntoSessionOfItsOwn(binPath, sectors, *tracks, runStart, &failed))
      return fail();
    // No session of its own: what lies from the run on is told as it
    // always was.
    if (tracks->Tracks[tracks->Tracks.GetCount() - 1].Session == session) {
      tracks->Tracks.RemoveAt(tracks->Tracks.GetCount() - 1);
      break;
    }
    // The look goes on behind its volume, which may count its size from the
    // disc's start rather than its own.
    const uint64_t at = (later.start + 16) * kRawSectorBytes + RawUserDataOffset(later.mode);
    if (!VolumeEnd(binPath, at, later.start, &from, &failed))
      return fail();
    if (from - later.start > later.start)
      from -= later.start;
  }
  // And behind the last of them, sound, the rest of the file looked at.
  if (soundBehind && !FindAudioStart(binPath, from, sectors, &soundAfter, &failed, watch, sectors))
    return fail();
  if (soundAfter < sectors)
    AddTrack(*tracks, CUE_MODE_AUDIO, soundAfter, tracks->Tracks[tracks->Tracks.GetCount() - 1].Session);
  return tracks;
}

// RawBinTracks, or with soundBehind false RawBinSessions.
std::unique_ptr<OrvekCUEFile> TracksOfBin(const char *binPath, const OrvekFile &reader, uint64_t *failedSector,
                                          ScanWatch *watch, bool soundBehind) {
  const uint64_t sectors = StoredFileLength(reader.File) / kRawSectorBytes;
  std::unique_ptr<OrvekCUEFile> sheet = SheetBeside(binPath, sectors);
  if (sheet && !OneDataTrack(*sheet))
    return sheet;
  std::unique_ptr<OrvekCUEFile> tracks = TracksOfSectors(binPath, reader, failedSector, watch, soundBehind);
  // A sheet of one data track that the sectors bear out is kept: its flags
  // are its maker's.
  return tracks && sheet && SameTracks(*sheet, *tracks) ? std::move(sheet) : std::move(tracks);
}

} // namespace

std::unique_ptr<OrvekCUEFile> RawBinTracks(const char *binPath, const OrvekFile &reader, uint64_t *failedSector,
                                           ScanWatch *watch) {
  return TracksOfBin(binPath, reader, failedSector, watch, true);
}

std::unique_ptr<OrvekCUEFile> RawBinSessions(const char *binPath, const OrvekFile &reader, uint64_t *failedSector) {
  // Only a sheet of several sessions says more of them than the sectors
  // do, and only such a sheet is opened: the open of a sheet of one session
  // may open this very BIN to find where its volume lies.
  OrvekCUEFile listed;
  const std::string sheetPath = CueSheetPath(binPath);
  const int count =
      platform::IdentityOf(sheetPath).valid && listed.ReadSheet(sheetPath.c_str()) ? listed.Tracks.GetCount() : 0;
  if (count != 0 && listed.Tracks[count - 1].Session >= 2)
    return TracksOfBin(binPath, reader, failedSector, nullptr, false);
  return TracksOfSectors(binPath, reader, failedSector, nullptr, false);
}

bool SaysOneDataTrack(const OrvekCUEFile &sheet) {
  return dynamic_cast<const OrvekImageFile *>(&sheet) == nullptr && OneDataTrack(sheet);
}

bool SheetTracksBySectors(const OrvekCUEFile &sheet, std::unique_ptr<OrvekCUEFile> &tracks, std::string *failure,
                          ScanWatch *watch) {
  tracks.reset();
  if (!SaysOneDataTrack(sheet) || sheet.DataFilePath.empty())
    return true;
  const char *data = sheet.DataFilePath.c_str();
  bool unreadable = false;
  const std::unique_ptr<OrvekFile> raw = OpenRawReader(data, &unreadable);
  if (unreadable) {
    if (failure)
      *failure = UnreadFileText(sheet.DataFilePath);
    return false;
  }
  if (!raw || RawLayoutMode(*raw) == 0)
    return true;
  uint64_t failed = 0;
  std::unique_ptr<OrvekCUEFile> shown = TracksOfSectors(data, *raw, &failed, watch);
  if (!shown) {
    if (failure)
      *failure = UnreadSectorText(sheet.DataFilePath, uint32_t(failed));
    return false;
  }
  if (!SameTracks(sheet, *shown))
    tracks = std::move(shown);
  return true;
}

uint32_t RawLayoutMode(const OrvekFile &reader) {
  const uint64_t within = RawDescriptorOffset(reader) % kRawSectorBytes;
  if (within == OrvekBINFile::kMode1Offset % kRawSectorBytes)
    return CUE_MODE_1;
  return within == OrvekBINFile::kMode2Form1Offset % kRawSectorBytes ? uint32_t(CUE_MODE_2) : 0u;
}

std::unique_ptr<OrvekCUEFile> SessionSheetBeside(const char *binPath) {
  std::unique_ptr<OrvekCUEFile> sheet = SheetNamingBin(binPath);
  return sheet && SheetEndsSessions(*sheet) ? std::move(sheet) : nullptr;
}

uint32_t RawBinMode(const char *path) {
  bool unreadable = false;
  const std::unique_ptr<OrvekFile> reader = OpenRawReader(path, &unreadable);
  if (unreadable)
    return kRawBinUnreadable;
  const uint32_t mode = reader ? RawLayoutMode(*reader) : 0;
  return mode == 0 && SessionSheetBeside(path) ? uint32_t(CUE_MODE_1) : mode;
}

std::unique_ptr<OrvekCUEFile> RawBurnTracks(const char *path, std::string *failure) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  auto *cue = dynamic_cast<OrvekCUEFile *>(reader.get());
  if (cue && dynamic_cast<OrvekImageFile *>(cue) == nullptr) {
    cue->Open(path, "rb");
    reader.release();
    std::unique_ptr<OrvekCUEFile> sheet(cue);
    // The sheet of one data track written by hand for any BIN is believed
    // as far as the BIN's sectors bear it out, as beside the BIN.
    std::unique_ptr<OrvekCUEFile> shown;
    if (!SheetTracksBySectors(*sheet, shown, failure))
      return nullptr;
    return shown ? std::move(shown) : std::move(sheet);
  }
  const std::unique_ptr<OrvekFile> raw = OpenRawReader(path);
  if (!raw || RawLayoutMode(*raw) == 0)
    return SessionSheetBeside(path);
  uint64_t failed = 0;
  std::unique_ptr<OrvekCUEFile> tracks = RawBinTracks(path, *raw, &failed);
  if (!tracks && failure)
    *failure = UnreadSectorText(path, uint32_t(failed));
  return tracks;
}
