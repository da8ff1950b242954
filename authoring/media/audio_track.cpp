#include "audio_track.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio_control.h"
#include "engine/image/raw_file.h"
#include "mp3_file.h"
#include "wave_file.h"
#include "platform/sector_geometry.h"

namespace {

// The name after the last '/' of path (the whole path without one).
const char *FileNameOf(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

} // namespace

TOrvekAudioTrack::TOrvekAudioTrack(TOrvekAudioControl *owner) : Owner(owner) {
  Pause = owner ? owner->DefaultPause : 0;
}

TOrvekAudioTrack::~TOrvekAudioTrack() { CloseSource(); }

int TOrvekAudioTrack::SetSourceFile(const char *path) {
  RefusalText.clear();
  if (!path || std::strlen(path) >= size_t(Path.GetSize())) {
    RefusalText = "the path is too long";
    return 1;
  }
  int64_t sound = 0;
  std::string why;
  const int wave = ParseWaveFile(path, sound, nullptr, &why);
  if (wave != WAVE_ACCEPTED) {
    // A RIFF file is a WAV we refused (or no sound at all): its bytes are
    // never taken as MPEG frames, which a decoder could find by chance.
    if (wave == WAVE_CANNOT_READ || wave == WAVE_CANNOT_OPEN || StartsAsRiff(path)) {
      RefusalText = why;
      return wave == WAVE_CANNOT_READ ? 2 : 1;
    }
    mp3binfile probe;
    if (probe.open(path) != 0) {
      if (probe.ReadError() != 0) {
        RefusalText = StreamReadErrorText(probe.ReadError());
        return 2;
      }
      RefusalText = "neither a WAV file nor MPEG audio";
      return 1;
    }
    if (probe.SampleRate < kMinMpegSampleRate) {
      RefusalText =
          "MPEG audio of " + std::to_string(probe.SampleRate) + " Hz: an audio CD track needs at least 40000 Hz";
      return 1;
    }
    sound = probe.control(kStreamLengthControl);
  }
  // A last partial sector is kept, filled up with silence.
  const int64_t sectors = (sound + kRawSectorBytes - 1) / kRawSectorBytes;
  if (sectors + Pause > INT32_MAX / 2) {
    RefusalText = "too long for an audio CD";
    return 1;
  }
  Title.Assign(FileNameOf(path));
  Path.Assign(path);
  SourceKind = AUDIO_SOURCE_FILE;
  Length = int32_t(sectors) + Pause;
  return 0;
}

int TOrvekAudioTrack::SetImageTrack(int32_t number, int32_t start, int32_t count) {
  if (!Owner)
    return 1;
  SourceKind = AUDIO_SOURCE_IMAGE;
  TrackNumber = number;
  StartSector = start;
  char title[32];
  std::snprintf(title, sizeof title, "Track %0d", number);
  Title.Assign(title);
  Length = std::max(count, 0) + Pause;
  return 0;
}

int TOrvekAudioTrack::OpenSource() {
  CloseSource();
  ReadFailure.clear();
  if (SourceKind == AUDIO_SOURCE_IMAGE) {
    if (Owner && Owner->ImageFile)
      return 0;
    ReadFailure = "the image's data file is not open";
    return 1;
  }
  binfile *window = nullptr;
  int64_t count = 0;
  std::string why;
  const int wave = ParseWaveFile(Path.GetData(), count, &window, &why);
  if (wave == WAVE_ACCEPTED) {
    Stream = window;
    return 0;
  }
  if (wave == WAVE_CANNOT_OPEN || wave == WAVE_CANNOT_READ || StartsAsRiff(Path.GetData())) {
    ReadFailure = std::string(Path.GetData()) + ": " + why;
    return 1;
  }
  auto decoder = std::make_unique<mp3binfile>();
  if (decoder->open(Path.GetData()) != 0 || decoder->SampleRate < kMinMpegSampleRate) {
    ReadFailure = std::string(Path.GetData()) + ": " +
                  (decoder->ReadError() != 0 ? StreamReadErrorText(decoder->ReadError()) : "no longer MPEG audio");
    return 1;
  }
  Stream = decoder.release();
  return 0;
}

void TOrvekAudioTrack::CloseSource() {
  delete Stream;
  Stream = nullptr;
  ReadPosition = 0;
}

int32_t TOrvekAudioTrack::ReadSectors(int32_t first, int32_t count, void *buffer) {
  if (count <= 0 || first < 0)
    return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  const int32_t data = DataSectors();
  int32_t k = 0;
  if (first < data) {
    k = std::min(count, data - first);
    const int64_t want = int64_t(k) * kRawSectorBytes;
    // Only a file's last sector may come partly from the source: its sound
    // ends inside it and the rest is silence.
    int64_t needed = first + k == data ? want - kRawSectorBytes + 1 : want;
    int64_t got = 0;
    int error = 0;
    if (SourceKind == AUDIO_SOURCE_FILE) {
      if (!Stream) {
        if (ReadFailure.empty())
          ReadFailure = std::string(Path.GetData()) + ": the file is not open";
        return -1;
      }
      if (first != ReadPosition) {
        Stream->seek(int64_t(first) * kRawSectorBytes);
        ReadPosition = first;
      }
      got = std::max<int64_t>(Stream->read(out, want), 0);
      error = Stream->ReadError();
    } else {
      OrvekRAWFile *file = Owner ? Owner->ImageFile : nullptr;
      const int64_t offset = (int64_t(StartSector) + first) * kRawSectorBytes;
      // Sectors a sheet lists past its data file's end are silence, as
      // they always were here; those the file holds must be read. A WAV
      // file's sound is read alone: other chunks may follow it.
      const bool wave = file && Owner->ImageDataBytes >= 0;
      needed = std::clamp<int64_t>(!file  ? 0
                                   : wave ? Owner->ImageDataBytes - offset
                                          : file->SizeAtOpen() - offset,
                                   0, want);
      errno = 0;
      if (SeekRawFile(file, (wave ? Owner->ImageDataStart : 0) + offset, 0) == 0)
        got = int64_t(ReadRawFile(out, 1, size_t(wave ? needed : want), file));
      error = got < needed ? errno : 0;
    }
    // Silence in place of sound that could not be read would be burnt and
    // saved as if it were the track's.
    if (error != 0 || got < needed) {
      const std::string name = SourceKind == AUDIO_SOURCE_FILE ? Path.GetData()
                               : Owner                         ? Owner->ImageFileName
                                                               : std::string();
      ReadFailure = name + ": " + StreamReadErrorText(error != 0 ? error : kStreamCutShort);
      return -1;
    }
    std::memset(out + got, 0, size_t(want - got));
    ReadPosition += k;
    first += k;
  }
  if (k < count && Pause > 0 && first >= data && first < Length) {
    const int32_t z = std::min(Length - first, count - k);
    std::memset(out + int64_t(k) * kRawSectorBytes, 0, size_t(z) * kRawSectorBytes);
    return k + z;
  }
  return k;
}

platform::FileIdentity TOrvekAudioTrack::SourceIdentity() const {
  if (SourceKind == AUDIO_SOURCE_FILE)
    return Path.GetData() ? platform::IdentityOf(Path.GetData()) : platform::FileIdentity{};
  return Owner && Owner->ImageFile ? Owner->ImageFile->Identity() : platform::FileIdentity{};
}

std::string ExtractFileStem(const char *title) {
  std::string stem;
  for (const char *c = title ? title : ""; *c && *c != '.'; ++c)
    stem += (*c == '/' || *c == '\\' || uint8_t(*c) < 0x20 || *c == 0x7F) ? '_' : *c;
  return stem.empty() ? "Track" : stem;
}
