#include "engine/image/cue_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/device/track_table_burn.h"
#include "engine/image/bin_container.h"
#include "engine/image/cue_sessions.h"
#include "engine/image/descriptor_scan.h"
#include "engine/image/raw_file.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/image/raw_sector_map.h"
#include "engine/image/sheet_data_file.h"
#include "engine/image/unread_data.h"
#include "platform/sector_geometry.h"

namespace {

bool IsDataMode(uint32_t mode) { return mode == CUE_MODE_1 || mode == CUE_MODE_2; }

bool HasSignature(const uint8_t *sector, const char *signature) {
  return std::memcmp(sector + 1, signature, std::strlen(signature)) == 0;
}

// "YYYY-MM-DD-HH MM:SS:hh" from the 16 digits of a descriptor's creation date.
void FormatCreationDate(const uint8_t *digits, char *out) {
  const char *d = reinterpret_cast<const char *>(digits);
  std::string text = std::string(d, 4) + '-' + std::string(d + 4, 2) + '-' + std::string(d + 6, 2) + '-' +
                     std::string(d + 8, 2) + ' ' + std::string(d + 10, 2) + ':' + std::string(d + 12, 2) + ':' +
                     std::string(d + 14, 2);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

} // namespace

OrvekCUEFile::OrvekCUEFile() { ReadOnly = 1; }

OrvekCUEFile::~OrvekCUEFile() { Close(); }

void OrvekCUEFile::DropDataFile() {
  OrvekFile::Close();
  MountedDescriptors.Clear();
  Position = 0;
  SectorCount = 0;
}

void OrvekCUEFile::Close() {
  DropDataFile();
  DataFilePath.clear();
  Tracks.Clear();
  SessionLeadOuts.clear();
  SessionShifts.clear();
  SheetSessionGaps.clear();
  SessionLayoutError.clear();
  StoredBefore = 0;
}

bool OrvekCUEFile::Open(const char *path, const char *) { return ReadSheet(path) && OpenDataAndMount(); }

bool OrvekCUEFile::ReadSheet(const char *path) {
  Close();
  Cancelled = 0;
  ErrorText.clear();
  if (path == nullptr || std::strlen(path) > kMaxCuePathBytes) {
    ErrorText = "CUE sheet path too long";
    return false;
  }
  OrvekRAWFile *sheet = OpenRawFile(path, "rb");
  if (!sheet) {
    ErrorText = std::string("Cannot open the CUE sheet ") + path;
    return false;
  }
  int64_t size = SeekRawFile(sheet, 0, 2) == 0 ? GetRawFilePos(sheet) : -1;
  std::vector<char> text;
  bool read = size >= 0 && size_t(size) <= kMaxCueSheetBytes && SeekRawFile(sheet, 0, 0) == 0;
  if (read) {
    text.resize(size_t(size));
    read = ReadRawFile(text.data(), 1, text.size(), sheet) == text.size();
  }
  CloseRawFile(sheet);
  if (!read) {
    ErrorText = "The CUE sheet cannot be read (or is too large to be one)";
    return false;
  }
  if (!ParseCueSheet(text.data(), text.size(), path, DataFilePath, Tracks, ErrorText, &SessionLeadOuts,
                     &SheetSessionGaps))
    return false;
  if (DataFilePath.empty() || Tracks.GetCount() == 0) {
    ErrorText = DataFilePath.empty() ? "The CUE sheet names no data file" : "The CUE sheet lists no track";
    return false;
  }
  return true;
}

bool OrvekCUEFile::ReadUserData(uint64_t stored, uint32_t mode, uint8_t *out) {
  return ReadRawSectorBytes(File, stored, RawUserDataOffset(mode), 0, out, kSectorBytes) == kSectorBytes;
}

uint64_t OrvekCUEFile::StoredSectors() {
  if (!File || SeekRawFile(File, 0, 2) != 0)
    return 0;
  int64_t length = GetRawFilePos(File);
  return length > 0 ? uint64_t(length) / kRawSectorBytes : 0;
}

bool OrvekCUEFile::OpenDataAndMount() {
  // Only a regular file is opened: a sheet naming a pipe or a device would
  // otherwise block the open or read without end.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(DataFilePath, ignored)) {
    ErrorText = "The data file " + DataFilePath + " is missing or not a regular file";
    return false;
  }
  File = OpenSheetDataFile(DataFilePath, ErrorText);
  if (!File)
    return false;
  File->StoredSectorBytes = kRawSectorBytes;
  // A track that starts where the data file has no sectors cannot be read
  // or burnt (the recorder refuses the cue sheet it would make).
  const uint64_t stored = StoredSectors();
  for (const _CUE_TRACK_INFO &track : Tracks)
    if (track.StartSector >= stored) {
      ErrorText = "Track " + std::to_string(track.TrackNumber) +
                  " of the CUE sheet starts past the end of its data file " + DataFilePath;
      DropDataFile();
      return false;
    }
  // A sheet of several sessions: where each lies on the disc, before any
  // sector is served by its disc address.
  if (SessionLeadOuts.size() > 1) {
    SheetSessionPlaces places = PlaceSheetSessions(File, stored, Tracks, SessionLeadOuts, SheetSessionGaps);
    SessionLeadOuts = std::move(places.leadOuts);
    SessionShifts = std::move(places.shifts);
    SessionLayoutError = std::move(places.error);
  }
  if (!PlaceDiscStart() || !MountOpenDataFile()) {
    DropDataFile();
    return false;
  }
  return true;
}

bool OrvekCUEFile::PlaceDiscStart() {
  StoredBefore = 0;
  if (SessionLeadOuts.size() > 1)
    return true;
  // A copy begun at -150 keeps the gap before the disc's sector 0 first;
  // its volume's addresses are the disc's, as the burn puts it there.
  uint32_t before = 0;
  if (!SectorsBeforeFirstTrack(*this, File, before)) {
    ErrorText = UnreadSectorText(DataFilePath, Tracks[0].StartSector);
    return false;
  }
  StoredBefore = before;
  _CUE_TRACK_INFO &track = Tracks[0];
  if (Tracks.GetCount() != 1 || !IsDataMode(track.Mode))
    return true;
  std::array<uint8_t, kSectorBytes> sector{};
  if (ReadUserData(uint64_t(track.StartSector) + 16, track.Mode, sector.data()) &&
      ProbeVolumeDescriptor(sector.data()) != DescriptorProbe::None)
    return true;
  // The sheet of one data track that people write for any BIN says no more
  // than that the file holds raw sectors: its volume is where the BIN
  // opened bare finds it, and the sectors before it (sound, or a long
  // pregap) are served by no logical sector, as they are not there. A
  // volume the BIN serves at disc addresses is left to the sheet as it is.
  OrvekBINFile bin;
  if (!bin.Open(DataFilePath.c_str(), "rb")) {
    if (!bin.ScanFailed)
      return true;
    ErrorText = UnreadFileText(DataFilePath);
    return false;
  }
  const uint64_t within = bin.DescriptorOffset % kRawSectorBytes;
  const uint32_t mode = within == RawUserDataOffset(CUE_MODE_1)   ? CUE_MODE_1
                        : within == RawUserDataOffset(CUE_MODE_2) ? CUE_MODE_2
                                                                  : CUE_MODE_AUDIO;
  const uint64_t volume = bin.DescriptorOffset / kRawSectorBytes - 16;
  if (mode == CUE_MODE_AUDIO || bin.DescriptorOffset < 16 * kRawSectorBytes || bin.ServesDiscAddresses() ||
      volume <= track.StartSector || volume > 0xFFFFFFFFu)
    return true;
  track.Mode = mode;
  SetTrackStart(track, uint32_t(volume));
  StoredBefore = uint32_t(volume);
  return true;
}

bool OrvekCUEFile::MountOpenDataFile() {
  SectorCount = uint32_t(std::min<uint64_t>(StoredSectors(), 0xFFFFFFFFu));

  // Which data tracks carry an ISO 9660 volume, and the session of the last.
  int32_t proposal = 1, noted = 0;
  std::array<uint8_t, kSectorBytes> sector{};
  for (_CUE_TRACK_INFO &track : Tracks) {
    if (!IsDataMode(track.Mode))
      continue;
    if (ReadUserData(uint64_t(track.StartSector) + 16, track.Mode, sector.data()) && sector[0] == 1 &&
        HasSignature(sector.data(), "CD001")) {
      track.FileSystemFound = 1;
      FormatCreationDate(sector.data() + kVolDescCreated, track.CreationDate);
    }
    if (track.Session != noted)
      proposal = noted = track.Session;
  }

  // What the chooser does meanwhile (an extraction of a track) is a road of
  // its own, whose reads are not retried as this open's are.
  bool cancelled = false;
  if (OpenCallback) {
    const RawReadRetry::Paused paused;
    cancelled = OpenCallback(this, 1, File, &proposal) != 0;
  }
  if (cancelled) {
    Cancelled = 1;
    ErrorText = "The session choice was cancelled";
    return false;
  }
  if (!LoadTrackVolumeDescriptors(proposal)) {
    ErrorText = "The chosen session does not start with a data track";
    return false;
  }
  // The stream's length is what the stored sectors give, so readers that
  // bound their requests by it see the whole image.
  Length = LogicalSectors() * kSectorBytes;
  Position = 0;
  return true;
}

bool OrvekCUEFile::LoadTrackVolumeDescriptors(int32_t session) {
  const _CUE_TRACK_INFO *first = nullptr;
  for (const _CUE_TRACK_INFO &track : Tracks)
    if (track.Session == session) {
      first = &track;
      break;
    }
  if (!first || !IsDataMode(first->Mode) || !File)
    return false;
  uint64_t s = uint64_t(first->StartSector) + 16;
  std::array<uint8_t, kSectorBytes> sector{};
  auto mount = [&]() {
    if (MountedDescriptors.GetCount() >= kMaxMountedDescriptors)
      return false;
    MountedDescriptors.Add(sector);
    ++s;
    return true;
  };
  if (first->FileSystemFound) {
    while (ReadUserData(s, first->Mode, sector.data()) && HasSignature(sector.data(), "CD001")) {
      bool terminator = sector[0] == 255;
      if (!mount() || terminator)
        break;
    }
  }
  if (ReadUserData(s, first->Mode, sector.data()) && HasSignature(sector.data(), "NSR0")) {
    while (ReadUserData(s, first->Mode, sector.data())) {
      bool end = HasSignature(sector.data(), "TEA01");
      if (!(end || HasSignature(sector.data(), "NSR0") || HasSignature(sector.data(), "BOOT2")) || !mount() || end)
        break;
    }
  }
  return true;
}

uint64_t OrvekCUEFile::LogicalSectors() const {
  const uint64_t stored = SectorCount > StoredBefore ? SectorCount - StoredBefore : 0;
  return stored + (SessionShifts.empty() ? 0 : SessionShifts.back());
}

bool OrvekCUEFile::StoredOf(uint64_t logical, int track, uint64_t &stored) const {
  stored = logical + StoredBefore - SessionShift(Tracks[track].Session);
  return track + 1 >= Tracks.GetCount() || stored < Tracks[track + 1].StartSector;
}

int OrvekCUEFile::FindTrackOfSector(uint32_t sector, uint32_t *userDataOffset) const {
  if (sector >= LogicalSectors())
    return -1;
  int found = -1;
  for (int i = 0; i < Tracks.GetCount() &&
                  uint64_t(sector) + StoredBefore >= uint64_t(Tracks[i].StartSector) + SessionShift(Tracks[i].Session);
       ++i)
    found = i;
  if (found >= 0 && userDataOffset)
    *userDataOffset = RawUserDataOffset(Tracks[found].Mode);
  return found;
}

size_t OrvekCUEFile::Read(void *buffer, size_t count) {
  uint8_t *out = static_cast<uint8_t *>(buffer);
  size_t done = 0;
  while (done < count && File) {
    uint64_t logical = Position / kSectorBytes;
    uint32_t within = uint32_t(Position % kSectorBytes);
    size_t piece = std::min<size_t>(count - done, kSectorBytes - within);
    uint32_t offset = 0;
    if (logical > 0xFFFFFFFFu || FindTrackOfSector(uint32_t(logical), &offset) < 0)
      break;
    size_t got;
    uint64_t stored = 0;
    if (logical >= 16 && logical < 16 + uint64_t(MountedDescriptors.GetCount())) {
      std::memcpy(out + done, MountedDescriptors[int(logical - 16)].data() + within, piece);
      got = piece;
    } else if (!StoredOf(logical, FindTrackOfSector(uint32_t(logical)), stored)) {
      // The run between two sessions, which the data file does not keep:
      // zeros, as a disc read keeps it where it does.
      std::memset(out + done, 0, piece);
      got = piece;
    } else {
      got = ReadRawSectorBytes(File, stored, offset, within, out + done, piece);
    }
    Position += got;
    done += got;
    if (got < piece)
      break;
  }
  return done;
}

bool OrvekCUEFile::ReadForm2Sectors(uint32_t first, uint32_t count, uint8_t *out) {
  if (!File || count == 0 || uint64_t(first) + count > LogicalSectors())
    return false;
  // Form 2 user data begins where Form 1's does, behind the subheader; the
  // run is stored in one piece.
  uint64_t from = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    uint64_t at = 0;
    const int track = FindTrackOfSector(first + i, &offset);
    if (track < 0 || offset != RawUserDataOffset(CUE_MODE_2) || !StoredOf(first + i, track, at) ||
        (i > 0 && at != from + i))
      return false;
    if (i == 0)
      from = at;
  }
  std::vector<uint8_t> stored(size_t(count) * kRawSectorBytes);
  if (ReadRawSectorBytes(File, from, 0, 0, stored.data(), stored.size()) != stored.size())
    return false;
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(out + size_t(i) * kForm2SectorBytes,
                stored.data() + size_t(i) * kRawSectorBytes + RawUserDataOffset(CUE_MODE_2), kForm2SectorBytes);
  return true;
}

size_t OrvekCUEFile::Write(const void *, size_t) { return 0; }

bool OrvekCUEFile::Create(const char *) { return false; }

int OrvekCUEFile::Seek(int64_t offset, int whence) {
  int64_t base;
  if (whence == 0)
    base = 0;
  else if (whence == 1)
    base = int64_t(Position);
  else if (whence == 2) {
    const uint64_t kept = std::min<uint64_t>(StoredSectors(), SectorCount) + LogicalSectors();
    base = int64_t((kept > SectorCount ? kept - SectorCount : 0) * kSectorBytes);
  } else
    return 1;
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
    return 1;
  uint64_t target = uint64_t(base + offset);
  uint64_t end = LogicalSectors() * kSectorBytes;
  Position = target > end ? end : target;
  return 0;
}

uint64_t OrvekCUEFile::Tell() { return Position; }
