/*
 * Wraps libmp3lame as one encoder stream per track. Initialising sets up the encoder and reports
 * the chunk and buffer sizes. Each chunk of interleaved stereo PCM then becomes MP3 bytes, the
 * flush gives the last frames, and the Info frame is read after that. The LameStream keeps the
 * library handle and the output size that every call passes on.
 */
#include "lame_stream.h"

#include <lame/lame.h>

struct LameStream {
  lame_global_flags *flags = nullptr;
  uint32_t outputBytes = 0;
};

namespace {
// One MPEG-1 Layer III frame holds 1152 samples a channel.
constexpr uint32_t kFrameSamples = 1152;
} // namespace

int beInitStream(const BE_CONFIG &config, uint32_t &samples, uint32_t &outputBytes, LameStream *&stream) {
  stream = nullptr;
  lame_global_flags *flags = lame_init();
  if (!flags)
    return 1;
  lame_set_in_samplerate(flags, int(config.SampleRate));
  lame_set_out_samplerate(flags, int(config.ResampleRate ? config.ResampleRate : config.SampleRate));
  lame_set_num_channels(flags, 2);
  lame_set_mode(flags, config.Mode == 1 ? JOINT_STEREO : STEREO);
  lame_set_VBR(flags, config.Vbr ? vbr_default : vbr_off);
  lame_set_brate(flags, int(config.BitRate));
  lame_set_quality(flags, config.Preset == 2 ? 2 : 5);
  lame_set_emphasis(flags, config.Emphasis);
  lame_set_original(flags, config.Original ? 1 : 0);
  lame_set_extension(flags, config.Private ? 1 : 0);
  lame_set_error_protection(flags, config.Crc ? 1 : 0);
  // An Info frame in front carries the encoder delay and padding, which
  // decoders cut so the samples come back exactly; no ID3 tags.
  lame_set_bWriteVbrTag(flags, 1);
  // Only MPEG-1 at 32000 Hz or more is taken, and only when the library accepts the settings; the
  // handle is closed on refusal.
  if (config.MpegVersion != 1 || config.SampleRate < 32000 || lame_init_params(flags) < 0) {
    lame_close(flags);
    return 1;
  }
  // This is the library's worst case of 1.25 times the samples of a channel plus 7200 bytes:
  // 1152*5/4 + 7200 = 8640.
  stream = new LameStream{flags, kFrameSamples * 5 / 4 + 7200};
  // One chunk is one frame of both channels: 2304 interleaved values.
  samples = kFrameSamples * 2;
  outputBytes = stream->outputBytes;
  return 0;
}

int beEncodeChunk(LameStream *stream, uint32_t count, const int16_t *pcm, uint8_t *output, uint32_t &written) {
  written = 0;
  if (!stream || count > kFrameSamples * 2)
    return 1;
  // count / 2 is the samples of a channel: 2304 values give 1152.
  const int made = lame_encode_buffer_interleaved(stream->flags, const_cast<short *>(pcm), int(count / 2), output,
                                                  int(stream->outputBytes));
  if (made < 0)
    return 1;
  written = uint32_t(made);
  return 0;
}

int beDeinitStream(LameStream *stream, uint8_t *output, uint32_t &written) {
  written = 0;
  if (!stream)
    return 1;
  const int made = lame_encode_flush(stream->flags, output, int(stream->outputBytes));
  if (made < 0)
    return 1;
  written = uint32_t(made);
  return 0;
}

int beGetInfoFrame(LameStream *stream, uint8_t *output, uint32_t size, uint32_t &written) {
  written = 0;
  if (!stream)
    return 1;
  // 0 means there is no Info frame; more than size means the buffer is too small.
  const size_t made = lame_get_lametag_frame(stream->flags, output, size);
  if (made == 0 || made > size)
    return 1;
  written = uint32_t(made);
  return 0;
}

void beCloseStream(LameStream *stream) {
  if (!stream)
    return;
  lame_close(stream->flags);
  delete stream;
}
