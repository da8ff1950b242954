/*
 * Converts integer PCM of one or two channels at 8 to 32 bits into 16-bit stereo CD frames as it
 * is read. open counts whole source frames; read converts batches through a scratch buffer and
 * copies out only the bytes asked for, so position_, counted in output bytes, may stop inside a
 * four-byte frame.
 */
#include "pcm_convert.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCdFrameBytes = 4;
constexpr int64_t kBatchFrames = 4096;

// One sample as 16 bits: the top bits, rounded half up; a value that would
// round past the largest sample stays at it.
int16_t To16(const uint8_t *p, int bytes) {
  switch (bytes) {
  // Unsigned 8-bit samples centre on 128: 0 gives -32768, 255 gives 32512.
  case 1: return int16_t((int(p[0]) - 128) * 256);
  case 2: return int16_t(p[0] | (p[1] << 8));
  case 3: {
    // The three bytes fill the top of a 32-bit word so the arithmetic shift sign-extends them;
    // 0x7FFFFF rounds to 32768 and is held at 32767.
    const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
    return int16_t(std::min<int32_t>((v + 128) >> 8, 32767));
  }
  default: {
    // Kept in 64 bits so adding 32768 to the largest sample cannot overflow.
    const int64_t v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    return int16_t(std::min<int64_t>((v + 32768) >> 16, 32767));
  }
  }
}

void Put16(uint8_t *p, int16_t v) {
  p[0] = uint8_t(uint16_t(v));
  p[1] = uint8_t(uint16_t(v) >> 8);
}

} // namespace

bool CdPcmStream::Converts(int channels, int bits) {
  return (channels == 1 || channels == 2) && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

bool CdPcmStream::open(binfile *source, int channels, int bits) {
  close();
  if (!source || !Converts(channels, bits))
    return false;
  source_ = source;
  channels_ = channels;
  bytesPerSample_ = bits / 8;
  frames_ = source_->control(kStreamLengthControl) / (channels_ * bytesPerSample_);
  return true;
}

CdPcmStream::~CdPcmStream() { close(); }

int CdPcmStream::close() {
  delete source_;
  source_ = nullptr;
  frames_ = position_ = 0;
  return 0;
}

// Length in output bytes: 1000 bytes of mono 8-bit source are 1000 frames, 4000 bytes.
int64_t CdPcmStream::control(int code) { return code == kStreamLengthControl ? frames_ * kCdFrameBytes : 0; }

int64_t CdPcmStream::read(void *buffer, int64_t len) {
  auto *out = static_cast<uint8_t *>(buffer);
  const int frameBytes = channels_ * bytesPerSample_;
  int64_t done = 0;
  while (source_ && done < len && position_ < frames_ * kCdFrameBytes) {
    const int64_t frame = position_ / kCdFrameBytes;
    const int within = int(position_ % kCdFrameBytes);
    // Enough frames to cover the bytes still wanted from the offset inside the current frame (len
    // 10 at within 2 needs 3), capped by the batch size and the frames left.
    const int64_t wanted =
        std::min({(len - done + within + kCdFrameBytes - 1) / kCdFrameBytes, kBatchFrames, frames_ - frame});
    scratch_.resize(size_t(wanted * frameBytes));
    // Each batch seeks to its first frame, so a read that resumes mid-frame converts that frame
    // again.
    if (source_->seek(frame * frameBytes) != frame * frameBytes)
      break;
    const int64_t got = std::max<int64_t>(source_->read(scratch_.data(), wanted * frameBytes), 0) / frameBytes;
    if (got == 0)
      break;
    for (int64_t i = 0; i < got; ++i) {
      const uint8_t *in = scratch_.data() + i * frameBytes;
      const int16_t left = To16(in, bytesPerSample_);
      const int16_t right = channels_ == 2 ? To16(in + bytesPerSample_, bytesPerSample_) : left;
      uint8_t cd[kCdFrameBytes];
      Put16(cd, left);
      Put16(cd + 2, right);
      // Only a batch's first frame can begin part way in.
      const int from = i == 0 ? within : 0;
      const int64_t n = std::min<int64_t>(kCdFrameBytes - from, len - done);
      std::memcpy(out + done, cd + from, size_t(n));
      done += n;
      position_ += n;
      if (done == len)
        break;
    }
  }
  return done;
}
