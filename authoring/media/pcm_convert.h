#pragma once
// CdPcmStream: integer PCM at 44100 Hz that is not 16-bit stereo (mono, or
// 8, 24 or 32 bits a sample) read as 16-bit stereo, the only sound an audio
// CD track holds. Mono is played on both channels; deeper samples are
// rounded to 16 bits (half up, clipped at the top), 8-bit ones widened. The
// sample rate is never changed: other rates are refused before this.
#include <cstdint>
#include <vector>

#include "audio_streams.h"

class CdPcmStream : public binfile {
public:
  // Reads frames of `channels` x `bits` from source (owned). Returns false,
  // and owns nothing, for a layout it cannot convert.
  bool open(binfile *source, int channels, int bits);
  ~CdPcmStream() override;
  int close() override;
  int64_t read(void *buffer, int64_t len) override;
  int64_t control(int code) override;
  int ReadError() const override { return source_ ? source_->ReadError() : 0; }

  // True for the layouts open takes.
  static bool Converts(int channels, int bits);

private:
  binfile *source_ = nullptr;
  int channels_ = 0;
  int bytesPerSample_ = 0;
  int64_t frames_ = 0;           // whole source frames
  std::vector<uint8_t> scratch_; // source bytes of one batch
};
