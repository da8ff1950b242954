#pragma once
// ampegdecoder: MPEG-1/2 audio (layers I to III) decoded to 16-bit PCM by
// libmpg123, read as a stream of PCM bytes with an exact length: a read
// delivers exactly control(kStreamLengthControl) bytes in all, whatever the
// frames decode to (a stream whose frames end early is padded with silence,
// decoded bytes past the length are dropped), and seeking is by PCM byte.
#include <cstdint>

#include "audio_streams.h"

struct mpg123_handle_struct;

// Output format of ampegdecoder::open: 16-bit signed samples, host order.
inline constexpr int kDecoderOutput16Bit = 1;
// Channel modes of ampegdecoder::open.
inline constexpr int kDecoderOwnChannels = 0; // as the stream has them
inline constexpr int kDecoderStereo = 2;      // a mono stream is given as two equal channels

class ampegdecoder : public binfile {
public:
  ~ampegdecoder() override;
  // Decodes the frames of source (not owned; it must outlive the decoder).
  // Only output 16-bit and no down-sampling are offered. Sets rate (Hz) and
  // stereo (1 when the stream itself has two channels). 0 decoding can
  // start; 1 a setting is not offered, the stream holds no frame the
  // decoder can read, or it decodes to nothing.
  int open(binfile *source, int outputFormat, int downsample, int channelMode, int32_t &rate, int32_t &stereo);
  int close() override;
  int64_t read(void *buffer, int64_t len) override;
  int64_t seek(int64_t pos) override;
  int64_t control(int code) override;

  // Set before open: the PCM is resampled to this rate (0: the stream's
  // own). open still reports the stream's own rate.
  int32_t OutputRate = 0;
  // Channels of the PCM read from the decoder (after a forced stereo: 2).
  int OutputChannels() const { return channels_; }
  // Why the last open failed, for messages.
  const char *ErrorText() const { return error_; }

private:
  int64_t Decode(uint8_t *out, int64_t len);

  mpg123_handle_struct *handle_ = nullptr;
  binfile *source_ = nullptr;
  int64_t length_ = 0;      // decoded bytes a full read delivers
  int channels_ = 0;
  bool framesEnded_ = false; // the decoder has nothing more; the rest is silence
  const char *error_ = "";
};
