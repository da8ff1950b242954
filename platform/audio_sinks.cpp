/*
 * Implements the three wave-out sinks and the choice between them. OpenAudioSink reads
 * ORVEK_WAVEOUT, then builds and opens the matching sink, so callers only get a sink ready for
 * Play. The base Discard and Drain do nothing, which is what the null and file sinks keep.
 */
#include "platform/audio_sinks.h"

#include <alsa/asoundlib.h>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/file.h"

namespace platform {

AudioSink::~AudioSink() = default;
void AudioSink::Discard() {}
void AudioSink::Drain() {}

namespace {

// Takes the sound as a device would, in real time, so a playback without a
// sound card lasts as long as it would with one.
class NullSink : public AudioSink {
public:
  explicit NullSink(const WaveFormat &format) : bytesPerSecond_(format.AvgBytesPerSec) {}
  bool Play(const void *, size_t count) override {
    // Sleeps for the bytes' playing time: 17640 bytes at 176400 bytes a second is 100000
    // microseconds. A zero rate skips the wait.
    if (bytesPerSecond_ > 0)
      std::this_thread::sleep_for(std::chrono::microseconds(uint64_t(count) * 1000000 / bytesPerSecond_));
    return true;
  }

private:
  uint32_t bytesPerSecond_;
};

// A WAV file of everything played, its sizes brought up to date as it grows
// so the file is whole whenever the player stops.
class FileSink : public AudioSink {
public:
  bool Open(const std::string &path, const WaveFormat &format) {
    if (!file_.Open(path, OpenMode::CreateTruncate))
      return false;
    // Canonical 44-byte header: the RIFF size at 4, the 16-byte fmt chunk from 12, and the data
    // size at 40, with the samples from 44.
    uint8_t header[44] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_le32(header + 16, 16);
    put_le16(header + 20, format.FormatTag);
    put_le16(header + 22, format.Channels);
    put_le32(header + 24, format.SamplesPerSec);
    put_le32(header + 28, format.AvgBytesPerSec);
    put_le16(header + 32, format.BlockAlign);
    put_le16(header + 34, format.BitsPerSample);
    std::memcpy(header + 36, "data", 4);
    // Writing the sizes at once leaves a valid, empty WAV even if nothing is ever played.
    return file_.WriteAt(0, header, sizeof header) == sizeof header && UpdateSizes();
  }
  bool Play(const void *bytes, size_t count) override {
    // Each chunk goes right after the previous ones, at 44 plus the bytes written so far.
    if (file_.WriteAt(44 + int64_t(data_), bytes, count) != count)
      return false;
    data_ += count;
    return UpdateSizes();
  }

private:
  // After 1000 bytes of sound, the RIFF size is 1036 and the data size is 1000.
  bool UpdateSizes() {
    uint8_t size[4];
    put_le32(size, uint32_t(data_ + 36));
    bool ok = file_.WriteAt(4, size, 4) == 4;
    put_le32(size, uint32_t(data_));
    return ok && file_.WriteAt(40, size, 4) == 4;
  }
  File file_;
  uint64_t data_ = 0;
};

class AlsaSink : public AudioSink {
public:
  ~AlsaSink() override {
    if (pcm_)
      snd_pcm_close(pcm_);
  }
  bool Open(const std::string &device, const WaveFormat &format, std::string *why) {
    // Only 16-bit signed and 8-bit unsigned PCM map to an ALSA format.
    snd_pcm_format_t sample = format.BitsPerSample == 16  ? SND_PCM_FORMAT_S16_LE
                              : format.BitsPerSample == 8 ? SND_PCM_FORMAT_U8
                                                          : SND_PCM_FORMAT_UNKNOWN;
    if (format.FormatTag != 1 || sample == SND_PCM_FORMAT_UNKNOWN || format.Channels == 0) {
      if (why)
        *why = "the sound device plays 8- and 16-bit PCM only";
      return false;
    }
    int err = snd_pcm_open(&pcm_, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (err >= 0)
      err = snd_pcm_set_params(pcm_, sample, SND_PCM_ACCESS_RW_INTERLEAVED, format.Channels, format.SamplesPerSec, 1,
                               500000);
    if (err < 0) {
      if (why)
        *why = std::string("sound device ") + device + ": " + snd_strerror(err);
      return false;
    }
    // Without BlockAlign, a frame is channels times bytes per sample: 2 channels of 16 bits make
    // 4.
    frameBytes_ = format.BlockAlign ? format.BlockAlign : format.Channels * (format.BitsPerSample / 8);
    return true;
  }
  bool Play(const void *bytes, size_t count) override {
    auto *at = static_cast<const uint8_t *>(bytes);
    // ALSA counts in frames, so the byte count is divided by the frame size.
    snd_pcm_uframes_t frames = count / frameBytes_;
    while (frames > 0) {
      snd_pcm_sframes_t written = snd_pcm_writei(pcm_, at, frames);
      if (written < 0)
        written = snd_pcm_recover(pcm_, int(written), 1);
      if (written < 0)
        return false;
      at += size_t(written) * frameBytes_;
      frames -= snd_pcm_uframes_t(written);
    }
    return true;
  }
  void Discard() override {
    snd_pcm_drop(pcm_);
    // Dropping stops the stream, so it is prepared again for the next Play.
    snd_pcm_prepare(pcm_);
  }
  void Drain() override { snd_pcm_drain(pcm_); }

private:
  snd_pcm_t *pcm_ = nullptr;
  size_t frameBytes_ = 4;
};

std::unique_ptr<AudioSink> OpenAlsa(const std::string &device, const WaveFormat &format, std::string *why) {
  auto sink = std::make_unique<AlsaSink>();
  if (!sink->Open(device, format, why))
    return nullptr;
  return sink;
}

} // namespace

std::unique_ptr<AudioSink> OpenAudioSink(const WaveFormat &format, std::string *why) {
  const char *setting = std::getenv("ORVEK_WAVEOUT");
  const std::string choice = setting ? setting : "";
  if (choice == "null")
    return std::make_unique<NullSink>(format);
  // rfind at position 0 tests for the prefix.
  if (choice.rfind("file:", 0) == 0) {
    auto sink = std::make_unique<FileSink>();
    if (sink->Open(choice.substr(5), format))
      return sink;
    if (why)
      *why = "cannot write the sound file " + choice.substr(5);
    return nullptr;
  }
  if (choice == "alsa")
    return OpenAlsa("default", format, why);
  if (choice.rfind("alsa:", 0) == 0)
    return OpenAlsa(choice.substr(5), format, why);
  // A value that is set but not recognised fails instead of falling back.
  if (!choice.empty()) {
    if (why)
      *why = "ORVEK_WAVEOUT names no known sound output: " + choice;
    return nullptr;
  }
  // With no setting, a missing sound card is not an error: the ALSA failure stays silent and the
  // null sink keeps playback timed.
  if (auto sink = OpenAlsa("default", format, nullptr))
    return sink;
  return std::make_unique<NullSink>(format);
}

} // namespace platform
