/*
 * Reads WAV files for audio CD tracks. ParseWaveFile opens the file and walks its chunks through a
 * seek-and-read lambda. It tells read failures apart from input that is not WAV, then judges
 * whether the sound is CD audio or converts to it. After that it reopens the file as a wavebinfile
 * windowed on the data chunk, wrapped in a CdPcmStream when the samples need converting.
 * wavebinfile owns the stream it opens and deletes it when reopened or destroyed.
 */
#include "wave_file.h"

#include <algorithm>
#include <cstring>

#include "pcm_convert.h"

wavebinfile::~wavebinfile() {
  // The window is closed before the stream under it is deleted.
  close();
  if (File) {
    File->close();
    delete File;
    File = nullptr;
  }
}

int wavebinfile::open(const std::string &path, int64_t first, int64_t count, int mode) {
  // Reopening drops the earlier window and stream first.
  close();
  delete File;
  File = new sbinfile();
  if (const int result = File->open(path, mode); result != 0) {
    delete File;
    File = nullptr;
    return result;
  }
  return abinfile::open(File, first, count);
}

int WalkWaveChunks(binfile &file, WaveFileLayout &layout) {
  const WaveByteReader read = [&file](int64_t at, void *buffer, int64_t bytes) {
    file.seek(at);
    return file.read(buffer, bytes);
  };
  return WalkWaveChunks(read, file.control(kStreamLengthControl), layout) ? WAVE_ACCEPTED : WAVE_NOT_WAVE;
}

bool ConvertsToCdAudio(const WaveFileLayout &layout, std::string *why) {
  const bool pcm = IsIntegerPcm(layout);
  // The block alignment must be exactly one frame; 2 channels of 16 bits give 4.
  if (pcm && layout.sampleRate == 44100 && CdPcmStream::Converts(layout.channels, layout.bitsPerSample) &&
      layout.blockAlign == layout.channels * layout.bitsPerSample / 8)
    return true;
  if (why)
    *why = std::string(pcm ? "PCM" : "compressed or float sound") + ", " + std::to_string(layout.sampleRate) + " Hz, " +
           std::to_string(layout.channels) + (layout.channels == 1 ? " channel, " : " channels, ") +
           std::to_string(layout.bitsPerSample) +
           "-bit: an audio CD track needs 44100 Hz integer PCM of one or two channels; convert the file first";
  return false;
}

int ParseWaveFile(const std::string &path, int64_t &count, binfile **window, std::string *why) {
  sbinfile file;
  if (file.open(path, kStreamReadOnly) != 0) {
    if (why)
      *why = "cannot be opened";
    return WAVE_CANNOT_OPEN;
  }
  WaveFileLayout layout;
  const int walked = WalkWaveChunks(file, layout);
  // Chunks that could not be read are no sign of what the file is.
  if (file.ReadError() != 0) {
    if (why)
      *why = StreamReadErrorText(file.ReadError());
    return WAVE_CANNOT_READ;
  }
  if (walked != WAVE_ACCEPTED) {
    if (why)
      *why = "not a WAV file with a format and a data chunk";
    return WAVE_NOT_WAVE;
  }
  // Closed before the data chunk is reopened through wavebinfile.
  file.close();
  if (!ConvertsToCdAudio(layout, why))
    return WAVE_NOT_CD_AUDIO;
  const bool stored = IsCdAudioFormat(layout);
  // Converted output is 16-bit stereo, 4 bytes a frame. Mono 8-bit data of 1000 bytes with a block
  // of 1 gives 4000; a partial last frame is dropped.
  count = stored ? layout.dataCount : layout.dataCount / layout.blockAlign * 4;
  if (!window)
    return WAVE_ACCEPTED;
  auto *data = new wavebinfile();
  // Only the data chunk is opened, from dataStart over dataCount bytes.
  if (data->open(path, layout.dataStart, layout.dataCount, kStreamReadOnly) != 0) {
    delete data;
    if (why)
      *why = "cannot be opened";
    return WAVE_CANNOT_OPEN;
  }
  if (stored) {
    *window = data;
    return WAVE_ACCEPTED;
  }
  auto *converter = new CdPcmStream();
  converter->open(data, layout.channels, layout.bitsPerSample); // takes data
  *window = converter;
  return WAVE_ACCEPTED;
}
