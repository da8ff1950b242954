#include "wave_file.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "pcm_convert.h"

namespace {

bool SameIdNoCase(const uint8_t *id, const char *name) {
  for (int i = 0; i < 4; ++i) {
    char a = char(id[i]), b = name[i];
    if (a >= 'A' && a <= 'Z')
      a = char(a - 'A' + 'a');
    if (a != b)
      return false;
  }
  return true;
}

// The format block: the common 16 bytes, and from an extensible block
// (40 bytes) whether its sub-format GUID is PCM's.
void ReadFormatBlock(const uint8_t *body, uint32_t size, WaveFileLayout &layout) {
  layout.formatFound = true;
  layout.formatTag = get_le16(body);
  layout.channels = get_le16(body + 2);
  layout.sampleRate = get_le32(body + 4);
  layout.byteRate = get_le32(body + 8);
  layout.blockAlign = get_le16(body + 12);
  layout.bitsPerSample = get_le16(body + 14);
  static const uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  layout.pcmSubformat = size >= 40 && get_le16(body + 24) == 1 && std::memcmp(body + 26, kPcmGuidTail, 14) == 0;
}

} // namespace

wavebinfile::~wavebinfile() {
  close();
  if (File) {
    File->close();
    delete File;
    File = nullptr;
  }
}

int wavebinfile::open(const std::string &path, int64_t first, int64_t count, int mode) {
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
  layout = WaveFileLayout{};
  const int64_t length = file.control(kStreamLengthControl);
  uint8_t header[12];
  file.seek(0);
  if (file.read(header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
    return WAVE_NOT_WAVE;
  int64_t at = 12;
  for (int chunks = 0; chunks < kMaxWaveChunks && at + 8 <= length; ++chunks) {
    uint8_t chunk[8];
    file.seek(at);
    if (file.read(chunk, 8) != 8)
      break;
    const uint32_t size = get_le32(chunk + 4);
    const int64_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && !layout.formatFound) {
      uint8_t block[40] = {};
      const uint32_t take = std::min<uint32_t>(size, sizeof block);
      if (file.read(block, take) != int64_t(take))
        break;
      ReadFormatBlock(block, take, layout);
    } else if (SameIdNoCase(chunk, "data") && !layout.dataFound) {
      // Sizes of streamed files (0 or all ones) and lies are cut at the end.
      layout.dataFound = true;
      layout.dataStart = body;
      layout.dataCount = std::min<int64_t>(size, length - body);
    }
    if (layout.formatFound && layout.dataFound)
      break;
    at = body + int64_t(size) + (size & 1);
  }
  return layout.formatFound && layout.dataFound ? WAVE_ACCEPTED : WAVE_NOT_WAVE;
}

namespace {

bool IsIntegerPcm(const WaveFileLayout &layout) {
  return layout.formatTag == 1 || (layout.formatTag == 0xFFFE && layout.pcmSubformat);
}

} // namespace

bool IsCdAudioFormat(const WaveFileLayout &layout) {
  return IsIntegerPcm(layout) && layout.sampleRate == 44100 && layout.channels == 2 && layout.bitsPerSample == 16 &&
         layout.blockAlign == 4;
}

bool ConvertsToCdAudio(const WaveFileLayout &layout, std::string *why) {
  const bool pcm = IsIntegerPcm(layout);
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
  file.close();
  if (!ConvertsToCdAudio(layout, why))
    return WAVE_NOT_CD_AUDIO;
  const bool stored = IsCdAudioFormat(layout);
  count = stored ? layout.dataCount : layout.dataCount / layout.blockAlign * 4;
  if (!window)
    return WAVE_ACCEPTED;
  auto *data = new wavebinfile();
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

bool StartsAsRiff(const std::string &path) {
  sbinfile file;
  uint8_t magic[4];
  return file.open(path, kStreamReadOnly) == 0 && file.read(magic, 4) == 4 && std::memcmp(magic, "RIFF", 4) == 0;
}
