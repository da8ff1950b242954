/*
 * Finds where a RIFF WAVE file's format block and sound data lie, then judges whether that sound
 * is CD audio. WalkWaveChunks reads only through the caller's WaveByteReader. FindWaveSound builds
 * that reader over an open file so that it records the error of the first short read, runs the
 * walk, and then checks the format. In its message, a read failure comes before every other
 * refusal.
 */
#include "engine/image/wave_chunks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/file.h"

namespace {

// Only the chunk id is folded to lower case, so name must be lower case; "DATA" and "Data" both
// match "data".
bool SameIdNoCase(const uint8_t *id, const char *name) {
  for (int i = 0; i < 4; ++i) {
    char a = char(id[i]), b = name[i];
    if (a >= 'A' && a <= 'Z')
      a = char(a - 'A' + 'a');
    if (a != b)
      return false;
  }
  return true;
}

// The format block: the common 16 bytes, and from an extensible block
// (40 bytes) whether its sub-format GUID is PCM's.
void ReadFormatBlock(const uint8_t *body, uint32_t size, WaveFileLayout &layout) {
  layout.formatFound = true;
  layout.formatTag = get_le16(body);
  layout.channels = get_le16(body + 2);
  layout.sampleRate = get_le32(body + 4);
  layout.byteRate = get_le32(body + 8);
  layout.blockAlign = get_le16(body + 12);
  layout.bitsPerSample = get_le16(body + 14);
  static const uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  // The extensible sub-format starts at byte 24: its first two bytes must be 1 and the next 14
  // must equal the fixed tail; blocks shorter than 40 bytes leave it false.
  layout.pcmSubformat = size >= 40 && get_le16(body + 24) == 1 && std::memcmp(body + 26, kPcmGuidTail, 14) == 0;
}

} // namespace

bool WalkWaveChunks(const WaveByteReader &read, int64_t length, WaveFileLayout &layout) {
  layout = WaveFileLayout{};
  uint8_t header[12];
  if (read(0, header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
    return false;
  int64_t at = 12;
  // A chunk header needs 8 bytes, so a walk stops when fewer remain.
  for (int chunks = 0; chunks < kMaxWaveChunks && at + 8 <= length; ++chunks) {
    uint8_t chunk[8];
    if (read(at, chunk, 8) != 8)
      break;
    const uint32_t size = get_le32(chunk + 4);
    const int64_t body = at + 8;
    // Only the first "fmt " chunk of at least 16 bytes counts; the zeroed block keeps unread
    // extensible fields at 0.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && !layout.formatFound) {
      uint8_t block[40] = {};
      const uint32_t take = std::min<uint32_t>(size, sizeof block);
      if (read(body, block, take) != int64_t(take))
        break;
      ReadFormatBlock(block, take, layout);
    } else if (SameIdNoCase(chunk, "data") && !layout.dataFound) {
      // Sizes of streamed files (0 or all ones) and lies are cut at the end.
      layout.dataFound = true;
      layout.dataStart = body;
      // For example, size 0xFFFFFFFF with body 44 in a 1000-byte file gives dataCount 956.
      layout.dataCount = std::min<int64_t>(size, length - body);
    }
    if (layout.formatFound && layout.dataFound)
      break;
    // An odd size is followed by a pad byte: size 5 at offset 12 puts the next chunk at 12 + 8 + 5
    // + 1 = 26.
    at = body + int64_t(size) + (size & 1);
  }
  return layout.formatFound && layout.dataFound;
}

bool IsIntegerPcm(const WaveFileLayout &layout) {
  return layout.formatTag == 1 || (layout.formatTag == 0xFFFE && layout.pcmSubformat);
}

bool IsCdAudioFormat(const WaveFileLayout &layout) {
  return IsIntegerPcm(layout) && layout.sampleRate == 44100 && layout.channels == 2 && layout.bitsPerSample == 16 &&
         layout.blockAlign == 4;
}

bool StartsAsRiff(const std::string &path) {
  platform::File file;
  uint8_t magic[4];
  return file.Open(path, platform::OpenMode::Read) && file.ReadAt(0, magic, 4) == 4 &&
         std::memcmp(magic, "RIFF", 4) == 0;
}

bool FindWaveSound(const std::string &path, int64_t &start, int64_t &bytes, std::string &why) {
  // A file that is not RIFF, or that cannot be opened here, passes with start and bytes untouched.
  if (!StartsAsRiff(path))
    return true;
  platform::File file;
  if (!file.Open(path, platform::OpenMode::Read)) {
    why = path + ": cannot be opened";
    return false;
  }
  // A read that comes back short of what the file holds is a failed read,
  // never a sign of what the file is.
  const int64_t length = std::max<int64_t>(file.Size(), 0);
  int failure = 0;
  const WaveByteReader read = [&](int64_t at, void *buffer, int64_t want) -> int64_t {
    errno = 0;
    const int64_t got = int64_t(file.ReadAtTwice(at, buffer, size_t(want)));
    // Near the end a short read is expected: at 990 in a 1000-byte file, 10 of 12 bytes is no
    // failure. Without an errno, EIO is recorded.
    if (got < std::clamp<int64_t>(length - at, 0, want) && failure == 0)
      failure = errno != 0 ? errno : EIO;
    return got;
  };
  WaveFileLayout layout;
  const bool walked = WalkWaveChunks(read, length, layout);
  if (failure != 0)
    why = path + ": the file cannot be read (" + std::strerror(failure) + ")";
  else if (!walked)
    why = path + ": not a WAV file with a format and a data chunk";
  else if (!IsCdAudioFormat(layout))
    why = path + ": a WAV file named by a sheet must hold 44100 Hz 16-bit stereo PCM";
  else {
    start = layout.dataStart;
    bytes = layout.dataCount;
    return true;
  }
  return false;
}
