/*
 * Opens an MP3 file for decoding. A plain read first measures the ID3v2 tag in front and an ID3v1
 * tag at the end. Then a window over only the bytes between them goes to the MPEG decoder, with
 * the output set to 44100 Hz stereo.
 */
#include "mp3_file.h"

#include <algorithm>
#include <cstring>

int64_t FindMpegFramesStart(binfile &file) {
  uint8_t head[10];
  file.seek(0);
  if (file.read(head, 10) != 10 || std::memcmp(head, "ID3", 3) != 0 || head[3] == 0xFF || head[4] == 0xFF ||
      head[6] >= 0x80 || head[7] >= 0x80 || head[8] >= 0x80 || head[9] >= 0x80)
    return 0;
  // The size is four 7-bit bytes: 00 00 02 01 gives 2*128+1 = 257, so the tag with its 10-byte
  // header ends at 267.
  const int64_t size = (int64_t(head[6]) << 21) | (int64_t(head[7]) << 14) | (int64_t(head[8]) << 7) | head[9];
  const int64_t tagEnd = size + 10;
  // The run of 0xFF bytes is counted a block at a time: a file of nothing
  // else costs one pass, not a read per byte.
  int64_t ff = 0;
  uint8_t block[4096];
  file.seek(tagEnd);
  for (int64_t got; (got = file.read(block, sizeof block)) > 0;) {
    const int64_t run = std::find_if(block, block + got, [](uint8_t b) { return b != 0xFF; }) - block;
    ff += run;
    if (run < got)
      break;
  }
  return tagEnd + ff - 1;
}

mp3binfile::mp3binfile() { std::memset(Id3v1Tag, 0, sizeof Id3v1Tag); }

mp3binfile::~mp3binfile() {
  close();
  delete Window;
  Window = nullptr;
}

int mp3binfile::open(const std::string &path) {
  if (Window)
    return 1;
  sbinfile file;
  if (file.open(path, kStreamReadOnly) != 0)
    return 2;
  int64_t length = file.control(kStreamLengthControl);
  const int64_t start = FindMpegFramesStart(file);
  length -= start;
  std::memset(Id3v1Tag, 0, sizeof Id3v1Tag);
  const int64_t fileLength = file.control(kStreamLengthControl);
  // When the last 128 bytes begin "TAG", they are kept and left out of the window.
  if (fileLength >= 128 && file.seek(fileLength - 128) == fileLength - 128 && file.read(Id3v1Tag, 128) == 128 &&
      std::memcmp(Id3v1Tag, "TAG", 3) == 0)
    length -= 128;
  else
    Id3v1Tag[0] = 0;
  if (file.ReadError() != 0) {
    readError_ = file.ReadError();
    return 2;
  }
  file.close();

  Window = new wavebinfile();
  // A tag that claims more than the file holds makes the length negative, and the window then
  // opens empty.
  if (const int result = Window->open(path, start, length < 0 ? 0 : length, kStreamReadOnly); result != 0)
    return result;
  // Audio CD tracks play at 44100 Hz: other rates are resampled.
  OutputRate = 44100;
  return ampegdecoder::open(Window, kDecoderOutput16Bit, 0, kDecoderStereo, SampleRate, Stereo);
}
