#include "fuzz/fuzz_targets.h"

#include <vector>

#include "authoring/media/Torvekaudioimage.h"
#include "fuzz/memory_file.h"

int FuzzAudioInput(const uint8_t *data, size_t size) {
  const std::string path = FillMemoryFile(data, size, 0);
  std::vector<uint8_t> buffer(3 * 2352);

  int64_t count = 0;
  binfile *window = nullptr;
  if (ParseWaveFile(path, count, &window) == WAVE_ACCEPTED) {
    while (window->read(buffer.data(), int64_t(buffer.size())) > 0) {
    }
    delete window;
  }
  sbinfile file;
  if (file.open(path, kStreamReadOnly) == 0)
    FindMpegFramesStart(file);

  // As a track: the WAV walk, else the MP3 decoder, then the disc's sectors
  // (a few from the start and from the middle, so seeking is reached too).
  TOrvekAudioControl control;
  if (control.AddTrackFile(path.c_str()) == 0 && control.TotalSectors > 0) {
    control.ReadSectors(0, buffer.data(), 3);
    control.ReadSectors(control.TotalSectors / 2, buffer.data(), 3);
  }
  return 0;
}
