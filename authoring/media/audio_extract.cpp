// Extraction of one audio track to a WAV or an MP3 file.
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "audio_track.h"
#include "platform/byte_order.h"
#include "lame_stream.h"
#include "platform/file.h"
#include "platform/work_file.h"

#include "audio_control.h"
#include "engine/image/raw_file.h"
#include "wave_header.h"
#include "platform/sector_geometry.h"

namespace {

constexpr int32_t kPieceSectors = 100;

bool WriteAll(platform::File &file, const void *bytes, size_t count) { return file.Write(bytes, count) == count; }

} // namespace

bool TOrvekAudioTrack::OpenExtractTarget(const char *folder, const char *extension, int overwrite,
                                         AudioExtractProgressCallback progress, uintptr_t user,
                                         platform::WorkFile &file, int &result) {
  if (progress)
    progress(user, this, 0);
  result = 0;
  std::string path = folder ? folder : "";
  if (path.empty() || path.back() != '/')
    path += '/';
  path += ExtractFileStem(Title.GetData()) + extension;
  // lstat: a symlink at the target is a name to replace, never followed.
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      result = 1;
      return false;
    }
    if (!overwrite)
      return false;
    // Replacing the file the sound comes from would lose the track itself.
    if (S_ISREG(info.st_mode) && platform::IdentityOf(path) == SourceIdentity()) {
      result = 1;
      return false;
    }
  }
  // Written beside the target and put in its place when complete, so a
  // failed or killed extraction leaves the old file or none.
  if (!file.Create(path)) {
    result = 1;
    return false;
  }
  return true;
}

int TOrvekAudioTrack::ExtractToWAV(const char *folder, int overwrite, AudioExtractProgressCallback progress,
                                   uintptr_t user) {
  const int32_t data = DataSectors();
  // The header's sizes are 32-bit.
  if (uint64_t(data) * kRawSectorBytes + 36 > UINT32_MAX)
    return 1;
  platform::WorkFile work;
  int result = 0;
  if (!OpenExtractTarget(folder, ".wav", overwrite, progress, user, work, result))
    return result;
  platform::File &file = work.Handle();
  uint8_t header[44];
  MakeWaveHeader(header, uint32_t(data) * kRawSectorBytes);
  if (!WriteAll(file, header, sizeof header))
    return 1;
  if (data == 0)
    return work.PutInPlace() ? 0 : 1;
  if (OpenSource() != 0)
    return 1;
  std::vector<uint8_t> buffer(size_t(kPieceSectors) * kRawSectorBytes);
  for (int32_t done = 0; done < data;) {
    const int32_t got = ReadSectors(done, std::min(kPieceSectors, data - done), buffer.data());
    if (got <= 0 || !WriteAll(file, buffer.data(), size_t(got) * kRawSectorBytes)) {
      result = 1;
      break;
    }
    done += got;
    if (progress)
      progress(user, this, uint64_t(done));
  }
  CloseSource();
  return result == 0 && work.PutInPlace() ? 0 : 1;
}

int TOrvekAudioTrack::ExtractToMP3(const char *folder, int overwrite, AudioExtractProgressCallback progress,
                                   uintptr_t user) {
  platform::WorkFile work;
  int result = 0;
  if (!OpenExtractTarget(folder, ".mp3", overwrite, progress, user, work, result))
    return result;
  platform::File &file = work.Handle();
  BE_CONFIG config;
  uint32_t samples = 0, outputBytes = 0;
  LameStream *stream = nullptr;
  if (beInitStream(config, samples, outputBytes, stream) != 0)
    return 1;
  const size_t chunk = size_t(samples) * 2;
  const size_t piece = size_t(kPieceSectors) * kRawSectorBytes;
  std::vector<uint8_t> output(outputBytes);
  // Samples are 16-bit values: keep the buffer aligned for them.
  std::vector<int16_t> pcm((4 * (chunk + piece)) / 2);
  auto *bytes = reinterpret_cast<uint8_t *>(pcm.data());
  uint32_t written = 0;
  auto encode = [&](const uint8_t *at, size_t count) {
    return beEncodeChunk(stream, uint32_t(count / 2), reinterpret_cast<const int16_t *>(at), output.data(), written) ==
               0 &&
           WriteAll(file, output.data(), written);
  };

  const int32_t data = DataSectors();
  if (data > 0 && OpenSource() != 0)
    result = 1;
  size_t carried = 0;
  for (int32_t done = 0; result == 0 && done < data;) {
    const int32_t want = std::min(kPieceSectors, data - done);
    const int32_t got = ReadSectors(done, want, bytes + carried);
    if (got <= 0) {
      result = 1;
      break;
    }
    done += got;
    size_t filled = carried + size_t(got) * kRawSectorBytes, at = 0;
    for (; result == 0 && filled - at >= chunk; at += chunk)
      if (!encode(bytes + at, chunk))
        result = 1;
    carried = filled - at;
    // The last samples go in as a short chunk rather than padded with
    // silence: the Info frame then counts exactly the track's samples.
    if (carried > 0 && done >= data && result == 0) {
      if (!encode(bytes + at, carried))
        result = 1;
      carried = 0;
    }
    std::memmove(bytes, bytes + at, carried);
    if (progress)
      progress(user, this, uint64_t(done));
  }
  if (result == 0 && (beDeinitStream(stream, output.data(), written) != 0 || !WriteAll(file, output.data(), written)))
    result = 1;
  // The stream began with a placeholder of the Info frame; the finished one
  // goes over it.
  if (result == 0 && (beGetInfoFrame(stream, output.data(), uint32_t(output.size()), written) != 0 ||
                      file.WriteAt(0, output.data(), written) != written))
    result = 1;
  CloseSource();
  beCloseStream(stream);
  return result == 0 && work.PutInPlace() ? 0 : 1;
}
