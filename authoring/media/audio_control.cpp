#include "audio_control.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/containers/track_span.h"
#include "engine/image/cue_file.h"
#include "engine/image/raw_file.h"
#include "engine/image/reader_factory.h"
#include "engine/image/wave_chunks.h"
#include "platform/sector_geometry.h"

TOrvekAudioControl::TOrvekAudioControl() = default;

TOrvekAudioControl::~TOrvekAudioControl() { Reset(); }

int TOrvekAudioControl::Clear() {
  Reset();
  return 0;
}

void TOrvekAudioControl::Reset() {
  for (TOrvekAudioTrack *track : Tracks)
    delete track;
  Tracks.Clear();
  delete ImageReader;
  ImageReader = nullptr;
  CloseRawFile(ImageFile);
  ImageFile = nullptr;
  ImageFileName.clear();
  ImageDataStart = 0;
  ImageDataBytes = -1;
  TotalSectors = 0;
  CursorTrack = CursorSector = CursorTrackSector = -1;
  Modified = 0;
}

void TOrvekAudioControl::RecountSectors() {
  uint64_t total = 0;
  for (const TOrvekAudioTrack *track : Tracks)
    total += uint64_t(std::max(track->Length, 0));
  TotalSectors = uint32_t(std::min<uint64_t>(total, UINT32_MAX));
  // The cursor may name a track that moved or went: the next read seeks.
  CursorTrack = CursorSector = CursorTrackSector = -1;
}

int TOrvekAudioControl::AddTrackFile(const char *path) { return InsertTrackFile(-1, path); }

int TOrvekAudioControl::InsertTrackFile(int index, const char *path) {
  LastError.clear();
  if (Tracks.GetCount() >= kMaxAudioTracks) {
    LastError = "An audio CD holds at most 63 tracks";
    return 4;
  }
  auto track = std::make_unique<TOrvekAudioTrack>(this);
  if (const int refused = track->SetSourceFile(path)) {
    LastError = std::string(path ? path : "") + ": " + track->RefusalText;
    return refused == 2 ? kAudioFileUnreadable : 1;
  }
  if (index < 0 || index >= Tracks.GetCount())
    Tracks.Add(track.release());
  else
    Tracks.Insert(index, track.release());
  RecountSectors();
  Modified = 1;
  return 0;
}

void TOrvekAudioControl::DeleteTrack(int index) {
  if (index < 0 || index >= Tracks.GetCount())
    return;
  delete Tracks[index];
  Tracks.RemoveAt(index);
  RecountSectors();
  Modified = 1;
}

bool HasOnlyAudioTracks(const OrvekCUEFile *reader) {
  if (!reader || reader->Tracks.GetCount() == 0)
    return false;
  for (const _CUE_TRACK_INFO &track : reader->Tracks)
    if (track.Mode != CUE_MODE_AUDIO)
      return false;
  return true;
}

namespace {

// A track-table reader for path, opened; the open's result in opened. Null
// when the path does not call for a track-table reader.
std::unique_ptr<OrvekCUEFile> OpenTrackTable(const char *path, bool &opened) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  auto *table = dynamic_cast<OrvekCUEFile *>(reader.get());
  if (!table)
    return nullptr;
  reader.release();
  std::unique_ptr<OrvekCUEFile> owned(table);
  // A track-table reader's open succeeds only for a session with a data
  // track; an audio CD ends in failure with its track table kept.
  opened = owned->Open(path, "rb");
  return owned;
}

} // namespace

bool IsAudioCDImage(const char *path) {
  bool opened = false;
  std::unique_ptr<OrvekCUEFile> reader = OpenTrackTable(path, opened);
  return reader && !opened && HasOnlyAudioTracks(reader.get());
}

int TOrvekAudioControl::OpenImage(const char *path) {
  LastError.clear();
  bool opened = false;
  std::unique_ptr<OrvekCUEFile> reader = OpenTrackTable(path, opened);
  if (!reader) {
    LastError = "not an image with a track table";
    return 1;
  }
  if (opened) {
    LastError = "the image holds a data track";
    return 2;
  }
  const int result = LoadImageTracks(reader.get());
  if (result == 0 && ImageFileName.empty())
    ImageFileName = path;
  if (result == 0)
    reader.release();
  else if (LastError.empty())
    LastError = result == 3 ? "not every track of the image is audio" : "the image's data file cannot be opened";
  return result;
}

int TOrvekAudioControl::LoadImageTracks(OrvekCUEFile *reader) {
  Reset();
  if (!HasOnlyAudioTracks(reader))
    return 3;
  // The data file first: a sheet's last track runs to its end.
  if (!reader->DataFilePath.empty()) {
    ImageFile = OpenRawFile(reader->DataFilePath.c_str(), "rb");
    ImageFileName = reader->DataFilePath;
  } else {
    ImageFile = reader->File;
    reader->File = nullptr;
  }
  if (!ImageFile)
    return 1;
  if (!reader->DataFilePath.empty() && !FindWaveSound(reader->DataFilePath, ImageDataStart, ImageDataBytes, LastError))
    return 1;
  int64_t fileSectors = ImageSectors();
  if (ImageDataBytes < 0)
    fileSectors = SeekRawFile(ImageFile, 0, 2) == 0 ? GetRawFilePos(ImageFile) / kRawSectorBytes : 0;

  const int32_t keptPause = DefaultPause;
  DefaultPause = 0;
  int result = 0;
  const int rows = reader->Tracks.GetCount();
  for (int i = 0; i < rows && result == 0; ++i) {
    // A session's last track ends at its lead-out: the run between two
    // sessions is no track's sound. Rows out of order give empty tracks.
    const TrackSpan span = TrackSpanOf(*reader, i, ImageFile, uint64_t(fileSectors));
    const int64_t sectors = std::min<int64_t>(span.Sectors(), INT32_MAX / 2);
    auto *track = new TOrvekAudioTrack(this);
    result = track->SetImageTrack(i + 1, int32_t(std::min<uint32_t>(span.start, INT32_MAX)), int32_t(sectors));
    if (result != 0) {
      delete track;
      break;
    }
    Tracks.Add(track);
  }
  DefaultPause = keptPause;
  RecountSectors();
  if (result != 0)
    return result;
  ImageReader = reader;
  return 0;
}

int64_t TOrvekAudioControl::ImageSectors() const {
  if (ImageFile == nullptr)
    return 0;
  if (ImageDataBytes >= 0)
    return (ImageDataBytes + kRawSectorBytes - 1) / kRawSectorBytes;
  return std::max<int64_t>(ImageFile->SizeAtOpen(), 0) / kRawSectorBytes;
}

uint32_t TOrvekAudioControl::LeadSectors() const {
  if (ImageReader == nullptr || ImageFile == nullptr || Tracks.GetCount() == 0)
    return 0;
  const TOrvekAudioTrack &first = *Tracks[0];
  if (first.SourceKind != AUDIO_SOURCE_IMAGE || first.TrackNumber != 1 || first.StartSector <= 0)
    return 0;
  return uint32_t(std::clamp<int64_t>(ImageSectors(), 0, first.StartSector));
}

int32_t TOrvekAudioControl::ReadLeadSectors(uint32_t first, void *buffer, int32_t count) {
  const uint32_t lead = LeadSectors();
  if (count <= 0 || first >= lead)
    return 0;
  // Read as a track of the image from its data file's first sector, whose
  // reads fail as the list's own tracks' do: never silence for sound.
  TOrvekAudioTrack run(this);
  run.Pause = 0;
  run.SetImageTrack(1, 0, int32_t(lead));
  const int32_t read = run.ReadSectors(int32_t(first), std::min<int32_t>(count, int32_t(lead - first)), buffer);
  if (read < 0)
    LastError = run.ReadFailure;
  return read;
}

int32_t TOrvekAudioControl::ReadSectors(uint32_t first, void *buffer, int32_t count) {
  if (count <= 0)
    return 0;
  const int tracks = Tracks.GetCount();
  if (int64_t(first) != CursorSector) {
    uint64_t sum = 0;
    int found = -1;
    for (int i = 0; i < tracks; ++i) {
      const uint64_t length = uint64_t(std::max(Tracks[i]->Length, 0));
      if (first < sum + length) {
        found = i;
        break;
      }
      sum += length;
    }
    if (found < 0)
      return 0;
    if (CursorTrack >= 0 && CursorTrack < tracks && CursorTrack != found)
      Tracks[CursorTrack]->CloseSource();
    CursorTrack = found;
    CursorSector = int32_t(first);
    CursorTrackSector = int32_t(first - sum);
    Tracks[found]->OpenSource(); // a failure is met, and told, by the read below
  }
  if (CursorTrack < 0 || CursorTrack >= tracks)
    return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  int32_t delivered = 0;
  for (;;) {
    TOrvekAudioTrack *track = Tracks[CursorTrack];
    const int32_t k = std::min(count, track->Length - CursorTrackSector);
    // A track that cannot be read ends the read: silence in its place
    // would be saved and burnt as its sound. The cursor stays, so the next
    // read opens the source again.
    if (track->ReadSectors(CursorTrackSector, k, out) != k) {
      LastError =
          track->ReadFailure.empty() ? std::string(track->Path.GetData()) + ": cannot be read" : track->ReadFailure;
      CursorTrack = CursorSector = CursorTrackSector = -1;
      return -1;
    }
    CursorSector += k;
    CursorTrackSector += k;
    delivered += k;
    if (CursorTrackSector >= track->Length) {
      track->CloseSource();
      ++CursorTrack;
      CursorTrackSector = 0;
      if (CursorTrack >= tracks)
        return delivered;
      Tracks[CursorTrack]->OpenSource();
    }
    if (k == count)
      return delivered;
    count -= k;
    out += int64_t(k) * kRawSectorBytes;
  }
}
