#pragma once
// mp3binfile: an MP3 file decoded to PCM. The frames are read through a
// window that leaves out a leading ID3v2 tag and a trailing ID3v1 tag.
// Mono streams are given as stereo (both channels equal), so every MP3
// decodes to what an audio CD track holds: other rates are resampled to
// 44100 Hz, and SampleRate tells the stream's own rate, which the audio CD
// model checks.
#include <cstdint>
#include <string>

#include "audio_decoder.h"
#include "wave_file.h"

// Where the frames of a file begin, given its first bytes: the byte after
// an ID3v2 tag, moved onto the last of the 0xFF bytes that follow the tag
// (so a frame sync stays whole) or one byte before the first byte after the
// tag when none follow; 0 without a tag. A header with a size byte of 0x80
// or more, or 0xFF in its version bytes, is not a tag.
int64_t FindMpegFramesStart(binfile &file);

class mp3binfile : public ampegdecoder {
public:
  mp3binfile();
  ~mp3binfile() override;
  // 0 decoding can start; 1 already opened; 2 the file cannot be opened or
  // read (ReadError then says why);
  // otherwise the window's or the decoder's failure value.
  int open(const std::string &path);

  uint8_t Id3v1Tag[128];         // the file's last 128 bytes when they begin "TAG", else Id3v1Tag[0] is 0
  int32_t SampleRate = 0;        // Hz, as the decoder reports it
  int32_t Stereo = 0;            // 1 when the stream itself is stereo
  wavebinfile *Window = nullptr; // owned
};
