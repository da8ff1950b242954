#pragma once
// ampegdecoder: MPEG-1/2 audio (layers I to III) decoded to 16-bit PCM by
// libmpg123, read as a stream of PCM bytes with an exact length: a read
// delivers exactly control(kStreamLengthControl) bytes in all, whatever the
// frames decode to (a stream whose frames end early is padded with silence,
// decoded bytes past the length are dropped), and seeking is by PCM byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio_streams.h"

struct mpg123_handle_struct;

// A stream read for libmpg123 a block at a time: the library asks for each
// frame's header and then its body, a few hundred bytes a call, and every
// call that reached the file would be a system call of its own.
class BlockReader {
public:
  // Reads source (not owned) from its byte 0 on; null: reads nothing.
  void Reset(binfile *source);
  // Up to count bytes from the position, which advances; fewer at the
  // source's end or when it fails.
  int64_t Read(void *buffer, size_t count);
  // As lseek (SEEK_SET, SEEK_CUR, SEEK_END); the new position, or -1 (the
  // position unchanged) for a place outside the source.
  int64_t Seek(int64_t offset, int whence);

  static constexpr size_t kBlockBytes = 64 * 1024;

private:
  binfile *source_ = nullptr;
  std::vector<uint8_t> block_; // the source's bytes from blockStart_ on
  int64_t blockStart_ = 0;
  size_t blockFill_ = 0;
  int64_t position_ = 0; // the next byte the library reads
};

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
  // A failed read of the frames, also after an open it failed.
  int ReadError() const override { return readError_ != 0 ? readError_ : source_ ? source_->ReadError() : 0; }

  // Set before open: the PCM is resampled to this rate (0: the stream's
  // own). open still reports the stream's own rate.
  int32_t OutputRate = 0;
  // Why the last open failed, for messages.
  const char *ErrorText() const { return error_; }

private:
  int64_t Decode(uint8_t *out, int64_t len);
  // A fresh handle over source_ from its start, with flags, resampled to
  // rate (0: the stream's own), up to its first frame's format: false when
  // no handle is made (handle_ null) or no usable frame is found.
  bool OpenStream(long flags, long rate, long &foundRate, int &foundChannels);
  // Ends a failed open: why, or the read failure behind it; 1.
  int FailOpen(const char *why);

  mpg123_handle_struct *handle_ = nullptr;
  binfile *source_ = nullptr;
  BlockReader reader_; // the library's way to source_
  int64_t length_ = 0; // decoded bytes a full read delivers
  int channels_ = 0;
  bool framesEnded_ = false; // the decoder has nothing more; the rest is silence
  const char *error_ = "";
};
