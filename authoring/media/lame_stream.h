#pragma once
// The MP3 encoder stream of track extraction, over libmp3lame: one stream
// per track, fed chunks of interleaved 16-bit stereo PCM, each call's output
// written by the caller as it comes.
#include <cstdint>

// Encoder settings. Only what extraction sets is here; the defaults are the
// extraction's settings: 44100 Hz in, no resampling, joint stereo, constant
// 192 kbit/s, the high-quality preset, MPEG-1, original flag, no CRC, no
// private bit, no tag; an Info frame (see beGetInfoFrame).
struct BE_CONFIG {
  uint32_t SampleRate = 44100;
  uint32_t ResampleRate = 0; // 0: as the input
  int Mode = 1;              // 1 joint stereo
  uint32_t BitRate = 192;    // kbit/s
  uint32_t MaxBitRate = 0;
  int Preset = 2;      // 2 high quality
  int MpegVersion = 1; // MPEG-1
  int PsyModel = 0;
  int Emphasis = 0;
  bool Original = true;
  bool Private = false;
  bool Crc = false;
  bool Vbr = false;
};

struct LameStream;

// Starts a stream. samples: the 16-bit values one chunk holds (both
// channels counted); outputBytes: the output buffer a call needs. 0 done,
// 1 the encoder refused the settings.
int beInitStream(const BE_CONFIG &config, uint32_t &samples, uint32_t &outputBytes, LameStream *&stream);
// Encodes count 16-bit values (interleaved stereo) into output; written
// receives the bytes made. 0 done, 1 failure.
int beEncodeChunk(LameStream *stream, uint32_t count, const int16_t *pcm, uint8_t *output, uint32_t &written);
// Flushes the last frames into output. 0 done, 1 failure.
int beDeinitStream(LameStream *stream, uint8_t *output, uint32_t &written);
// After the flush: the finished Info frame (encoder delay, padding, length)
// that replaces the placeholder frame the stream began with. 0 done, 1 none.
int beGetInfoFrame(LameStream *stream, uint8_t *output, uint32_t size, uint32_t &written);
// Frees the stream; nothing for null.
void beCloseStream(LameStream *stream);
