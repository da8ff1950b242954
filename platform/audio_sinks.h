#pragma once
// Where wave-out sound goes: the sound card through ALSA, nowhere at the
// pace of a device (a null sink, for machines without a sound device), or a
// WAV file as fast as it can be written (for tests).
// ORVEK_WAVEOUT chooses: unset or empty: ALSA's default device, or the null
// sink when it cannot be opened; "alsa" or "alsa:DEVICE": that ALSA device
// only; "null": the null sink; "file:PATH": a WAV file at PATH.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The sound format a sink plays: linear PCM.
struct WaveFormat {
  uint16_t FormatTag = 1; // 1 PCM
  uint16_t Channels = 2;
  uint32_t SamplesPerSec = 44100;
  uint32_t AvgBytesPerSec = 176400;
  uint16_t BlockAlign = 4;
  uint16_t BitsPerSample = 16;
  uint16_t ExtraSize = 0;
};

class AudioSink {
public:
  virtual ~AudioSink();
  // Plays count bytes, blocking while the device's own buffer is full.
  // False when the device failed (the bytes are lost).
  virtual bool Play(const void *bytes, size_t count) = 0;
  // Drops sound handed over but not yet heard.
  virtual void Discard();
  // Lets the sound handed over play out.
  virtual void Drain();
};

// The sink ORVEK_WAVEOUT chooses for format; null when it cannot be opened
// (why, when given, says what failed).
std::unique_ptr<AudioSink> OpenAudioSink(const WaveFormat &format, std::string *why = nullptr);

} // namespace platform
