#include "audio_decoder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mpg123.h>
#include <mutex>

namespace {

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// libmpg123 reads the frames through these, so the decoder sees only the
// window it was given (the file without its tags).
mpg123_ssize_t ReadSource(void *handle, void *buffer, size_t count) {
  return mpg123_ssize_t(static_cast<BlockReader *>(handle)->Read(buffer, count));
}

off_t SeekSource(void *handle, off_t offset, int whence) {
  return off_t(static_cast<BlockReader *>(handle)->Seek(int64_t(offset), whence));
}

} // namespace

void BlockReader::Reset(binfile *source) {
  source_ = source;
  blockStart_ = 0;
  blockFill_ = 0;
  position_ = 0;
}

int64_t BlockReader::Read(void *buffer, size_t count) {
  auto *out = static_cast<uint8_t *>(buffer);
  int64_t done = 0;
  while (source_ && count > 0) {
    if (position_ >= blockStart_ && position_ < blockStart_ + int64_t(blockFill_)) {
      const size_t at = size_t(position_ - blockStart_);
      const size_t piece = std::min(count, blockFill_ - at);
      std::memcpy(out + done, block_.data() + at, piece);
      done += int64_t(piece);
      position_ += int64_t(piece);
      count -= piece;
      continue;
    }
    if (source_->seek(position_) != position_)
      break;
    // A request as large as a block gains nothing from passing through one.
    if (count >= kBlockBytes) {
      const int64_t got = source_->read(out + done, int64_t(count));
      if (got > 0) {
        done += got;
        position_ += got;
      }
      break;
    }
    block_.resize(kBlockBytes);
    const int64_t got = source_->read(block_.data(), int64_t(kBlockBytes));
    blockStart_ = position_;
    blockFill_ = got > 0 ? size_t(got) : 0;
    if (blockFill_ == 0)
      break;
  }
  return done;
}

int64_t BlockReader::Seek(int64_t offset, int whence) {
  if (!source_)
    return -1;
  const int64_t length = source_->control(kStreamLengthControl);
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : length;
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 || base + offset > length)
    return -1;
  position_ = base + offset;
  return position_;
}

ampegdecoder::~ampegdecoder() { close(); }

int ampegdecoder::open(binfile *source, int outputFormat, int downsample, int channelMode, int32_t &rate,
                       int32_t &stereo) {
  close();
  readError_ = 0;
  if (!source || outputFormat != kDecoderOutput16Bit || downsample != 0 ||
      (channelMode != kDecoderOwnChannels && channelMode != kDecoderStereo)) {
    error_ = "decoder setting not offered";
    return 1;
  }
  InitLibrary();
  source_ = source;
  long flags = MPG123_GAPLESS | MPG123_QUIET | (channelMode == kDecoderStereo ? MPG123_FORCE_STEREO : 0);
  long foundRate = 0;
  int foundChannels = 0;
  if (!OpenStream(flags, 0, foundRate, foundChannels))
    return FailOpen(handle_ ? "no MPEG audio frame found" : "the MPEG audio decoder cannot be made");
  if (OutputRate > 0) {
    // The resampler's bookkeeping walks the Info frame's frame count one
    // frame at a time before a sample comes out: a count of four billion in
    // a file of a few hundred bytes holds the caller for minutes. A count
    // its bytes cannot hold (a frame has four bytes of header at least) is
    // a lie, and the frame is not believed; the stream is opened again at
    // the rate asked for.
    if (mpg123_framelength(handle_) > source_->control(kStreamLengthControl) / 4)
      flags |= MPG123_IGNORE_INFOFRAME;
    if (!OpenStream(flags, OutputRate, foundRate, foundChannels))
      return FailOpen(handle_ ? "no MPEG audio frame found" : "the MPEG audio decoder cannot be made");
  }
  mpg123_frameinfo info{};
  mpg123_info(handle_, &info);
  // The exact sample count needs every frame looked at once (gapless trims
  // from the encoder's tag are applied by the library).
  off_t samples = mpg123_scan(handle_) == MPG123_OK ? mpg123_length(handle_) : off_t(MPG123_ERR);
  if (samples <= 0 || mpg123_seek(handle_, 0, SEEK_SET) < 0 || source_->ReadError() != 0)
    return FailOpen("the MPEG audio stream decodes to nothing");
  channels_ = foundChannels;
  length_ = int64_t(samples) * channels_ * 2;
  // With a forced output rate the format reports that; the stream's own
  // rate is in the frame information.
  rate = OutputRate > 0 ? int32_t(info.rate) : int32_t(foundRate);
  stereo = info.mode == MPG123_M_MONO ? 0 : 1;
  position_ = 0;
  framesEnded_ = false;
  return 0;
}

bool ampegdecoder::OpenStream(long flags, long rate, long &foundRate, int &foundChannels) {
  if (handle_) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
  int err = MPG123_OK;
  handle_ = mpg123_new(nullptr, &err);
  if (!handle_)
    return false;
  mpg123_param(handle_, MPG123_FLAGS, flags, 0.0);
  if (rate > 0)
    mpg123_param(handle_, MPG123_FORCE_RATE, rate, 0.0);
  // Every rate the decoder knows, 16-bit only, so it never converts the
  // sample format behind our back.
  mpg123_format_none(handle_);
  const long *rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  reader_.Reset(source_);
  int encoding = 0;
  return mpg123_replace_reader_handle(handle_, ReadSource, SeekSource, nullptr) == MPG123_OK &&
         mpg123_open_handle(handle_, &reader_) == MPG123_OK &&
         mpg123_getformat(handle_, &foundRate, &foundChannels, &encoding) == MPG123_OK &&
         encoding == MPG123_ENC_SIGNED_16 && foundChannels >= 1 && foundChannels <= 2;
}

int ampegdecoder::FailOpen(const char *why) {
  // Frames that could not be read look to the library like the stream's
  // end: that is the reason then, not what the frames hold.
  readError_ = source_ ? source_->ReadError() : 0;
  error_ = readError_ != 0 ? "the file cannot be read" : why;
  close();
  return 1;
}

int ampegdecoder::close() {
  if (handle_) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
    handle_ = nullptr;
  }
  source_ = nullptr;
  reader_.Reset(nullptr);
  length_ = position_ = 0;
  channels_ = 0;
  framesEnded_ = false;
  return 0;
}

int64_t ampegdecoder::Decode(uint8_t *out, int64_t len) {
  int64_t done = 0;
  while (done < len && !framesEnded_) {
    size_t got = 0;
    const int result = mpg123_read(handle_, out + done, size_t(len - done), &got);
    done += int64_t(got);
    // A format change inside the stream is not followed: the bytes come on
    // as the first format counted them.
    if (result == MPG123_NEW_FORMAT)
      continue;
    if (result != MPG123_OK && got == 0)
      framesEnded_ = true;
  }
  return done;
}

int64_t ampegdecoder::read(void *buffer, int64_t len) {
  if (!handle_ || len <= 0)
    return 0;
  const int64_t want = std::min(len, length_ - position_);
  if (want <= 0)
    return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  const int64_t got = Decode(out, want);
  std::memset(out + got, 0, size_t(want - got)); // frames that ended early: silence, never stale bytes
  position_ += want;
  return want;
}

int64_t ampegdecoder::seek(int64_t pos) {
  if (!handle_)
    return 0;
  const int frameBytes = channels_ * 2;
  pos = std::clamp<int64_t>(pos, 0, length_);
  const off_t at = mpg123_seek(handle_, off_t(pos / frameBytes), SEEK_SET);
  framesEnded_ = at < 0;
  position_ = at < 0 ? pos : int64_t(at) * frameBytes;
  // A position inside a sample frame: decode up to it.
  uint8_t skip[4];
  const int64_t rest = pos - position_;
  if (rest > 0 && rest < frameBytes) {
    Decode(skip, rest);
    position_ = pos;
  }
  return position_;
}

int64_t ampegdecoder::control(int code) { return code == kStreamLengthControl ? length_ : 0; }
