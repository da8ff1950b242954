/*
 * Makes sound for the audio tests: deterministic stereo PCM of two sine tones with noise, a
 * 44-byte PCM WAV header around any PCM, and a RIFF chunk walk that pulls out the first data
 * chunk. Little-endian packing and unpacking helpers serve both directions.
 */
#include "support/audio_fixtures.h"

#include <cmath>
#include <cstring>

namespace testsupport {

namespace {

void PutLe(std::string &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += char((value >> (8 * i)) & 0xFF);
}

uint32_t GetLe32(const std::string &s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

} // namespace

std::string TonePcm(int frames, int seed) {
  std::string pcm;
  pcm.reserve(size_t(frames) * 4);
  // The seed is mixed into the noise state, so different seeds give different noise as well as
  // different pitches.
  uint32_t noise = uint32_t(seed) * 2654435761u + 1;
  for (int i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = double(i) / 44100.0;
    // The top 8 bits of the state give noise from -128 to 127, added on the left and subtracted on
    // the right.
    const int jitter = int(noise >> 24) - 128;
    const int left = int(9000 * std::sin(2 * M_PI * (440 + 20 * seed) * t)) + jitter;
    const int right = int(7000 * std::sin(2 * M_PI * (660 + 30 * seed) * t)) - jitter;
    PutLe(pcm, uint32_t(int16_t(left)) & 0xFFFF, 2);
    PutLe(pcm, uint32_t(int16_t(right)) & 0xFFFF, 2);
  }
  return pcm;
}

std::string PcmWav(const std::string &pcm, int rate, int channels, int bits) {
  std::string wav = "RIFF";
  // 36 counts the header bytes after this size field and before the PCM: 44 - 8.
  PutLe(wav, uint32_t(pcm.size() + 36), 4);
  wav += "WAVEfmt ";
  PutLe(wav, 16, 4);
  PutLe(wav, 1, 2);
  PutLe(wav, uint32_t(channels), 2);
  PutLe(wav, uint32_t(rate), 4);
  // Byte rate: 44100 * 2 * 16 / 8 = 176400 for the defaults.
  PutLe(wav, uint32_t(rate * channels * bits / 8), 4);
  PutLe(wav, uint32_t(channels * bits / 8), 2);
  PutLe(wav, uint32_t(bits), 2);
  wav += "data";
  PutLe(wav, uint32_t(pcm.size()), 4);
  return wav + pcm;
}

std::string WavData(const std::string &wav) {
  if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0)
    return {};
  size_t at = 12;
  // Each chunk is an 8-byte header plus its size, plus one pad byte when the size is odd. A data
  // chunk that runs past the file is cut at the file's end.
  while (at + 8 <= wav.size()) {
    const uint32_t size = GetLe32(wav, at + 4);
    if (wav.compare(at, 4, "data") == 0)
      return wav.substr(at + 8, std::min<size_t>(size, wav.size() - at - 8));
    at += 8 + size_t(size) + (size & 1);
  }
  return {};
}

} // namespace testsupport
