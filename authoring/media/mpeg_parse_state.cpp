// The pack and video parsers of the MPEG scanner: they walk start codes and
// read only the few header fields a Video CD's descriptors need.
#include "mpeg_parse_state.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kPackStart = 0x000001BA;
constexpr uint32_t kProgramEnd = 0x000001B9;
constexpr uint32_t kSystemHeader = 0x000001BB;
constexpr uint32_t kPrivateStream1 = 0x000001BD;
constexpr uint32_t kPadding = 0x000001BE;
constexpr uint32_t kPictureStart = 0x00000100;
constexpr uint32_t kSequenceHeader = 0x000001B3;
constexpr uint32_t kGroupStart = 0x000001B8;

uint32_t Code(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool IsStartCode(uint32_t code) { return code >= 0x00000101 && code <= 0x000001FF; }

// Reads bit fields from the front of a byte run, most significant bit first.
class BitReader {
public:
  explicit BitReader(const uint8_t *bytes) : bytes_(bytes) {}
  uint32_t Take(int bits) {
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i, ++at_)
      value = value << 1 | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1);
    return value;
  }

private:
  const uint8_t *bytes_;
  uint32_t at_ = 0;
};

// Seconds of a picture count at the stream's rate; a stream timed before its
// first sequence header has no rate yet and its pictures count nothing.
double PictureSeconds(const _MPEG_PARSE_STATE &state, uint32_t pictures) {
  return state.PictureRate > 0 ? pictures / state.PictureRate : 0;
}

// Eight bytes behind the code: size, aspect, rate, bit rate, VBV size and
// the constrained flag. Only the scan's first sequence header counts.
void ParseSequenceHeader(_MPEG_PARSE_STATE &state, const uint8_t *bytes) {
  BitReader bits(bytes);
  state.Width = bits.Take(12);
  state.Height = bits.Take(12);
  state.Aspect = AspectOfCode(bits.Take(4));
  state.PictureRate = PictureRateOfCode(bits.Take(4));
  state.BitRate = bits.Take(18) * 400;
  bits.Take(1);
  state.VbvSize = bits.Take(10) * 16384;
  state.Constrained = uint8_t(bits.Take(1));
  if (state.PictureRate <= 0)
    state.BadRate = 1;
}

// Four bytes behind the code: the group's time code.
void ParseGopHeader(_MPEG_PARSE_STATE &state, const uint8_t *bytes) {
  BitReader bits(bytes);
  bits.Take(1); // drop frame
  const uint32_t hours = bits.Take(5);
  const uint32_t minutes = bits.Take(6);
  bits.Take(1);
  const uint32_t seconds = bits.Take(6);
  const uint32_t pictures = bits.Take(6);
  const double time = double((hours * 60 + minutes) * 60 + seconds) + PictureSeconds(state, pictures);
  state.GroupTime = time;
  if (!state.FirstGroupSeen) {
    state.FirstGroupSeen = 1;
    state.FirstGroupTime = time;
  }
  state.LatestGroupTime = std::max(state.LatestGroupTime, time);
}

// Marks the packet kind of a stream id (also the first stream of a system header).
void MarkStream(_MPEG_PARSE_STATE &state, uint8_t id) {
  if (id == 0xBD)
    state.PrivateSeen = 1;
  else if (id >= 0xC0 && id <= 0xC2) {
    state.AudioSeen = 1;
    state.AudioStream[id - 0xC0] = 1;
  } else if (id >= 0xE0 && id <= 0xE2)
    state.VideoSeen = 1;
}

} // namespace

void _MPEG_PARSE_STATE::StartPack() {
  VideoSeen = AudioSeen = PrivateSeen = PaddingSeen = EndCodeSeen = Empty = SystemHeaderSeen = 0;
  AudioStream[0] = AudioStream[1] = AudioStream[2] = 0;
  AccessPoint = 0;
  AccessPointTime = 0;
  GroupSeen = 0;
  GroupTime = 0;
  IPictureReference = 0;
  LargestReference = 0;
}

double PictureRateOfCode(uint32_t code) {
  static const double kRates[9] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
  return code < 9 ? kRates[code] : 0;
}

double AspectOfCode(uint32_t code) {
  static const double kAspects[16] = {0,      1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                      0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015, 0};
  return kAspects[code & 15];
}

void ParseVideo(_MPEG_PARSE_STATE &state, const uint8_t *bytes, uint32_t length) {
  // Where the packet's last sequence header, group and I-picture start.
  int64_t sequenceAt = -1, groupAt = -1, pictureAt = -1;
  for (uint32_t i = 0; i + 4 <= length;) {
    const uint32_t code = Code(bytes + i);
    if (code == kPictureStart && i + 6 <= length) {
      const uint32_t reference = uint32_t(bytes[i + 4]) << 2 | bytes[i + 5] >> 6;
      const uint32_t type = (bytes[i + 5] >> 3) & 7;
      state.LargestReference = std::max(state.LargestReference, reference);
      state.LatestPictureTime =
          std::max(state.LatestPictureTime, state.LatestGroupTime + PictureSeconds(state, reference));
      if (type == 1) {
        state.IPictureReference = reference;
        pictureAt = i;
      }
      i += 4;
    } else if (code == kSequenceHeader) {
      if (!state.SequenceSeen && i + 12 <= length) {
        ParseSequenceHeader(state, bytes + i + 4);
        state.SequenceSeen = 1;
      }
      sequenceAt = i;
      i += 4;
    } else if (code == kGroupStart && i + 8 <= length) {
      ParseGopHeader(state, bytes + i + 4);
      state.GroupSeen = 1;
      groupAt = i;
      i += 4;
    } else if (IsStartCode(code)) {
      i += 4;
    } else {
      // Nothing starts before the next 00 00 01: jump to where its 01 is.
      const void *one = i + 3 < length ? std::memchr(bytes + i + 3, 1, length - i - 3) : nullptr;
      if (!one)
        break;
      i = uint32_t(static_cast<const uint8_t *>(one) - bytes) - 2;
    }
  }
  if (sequenceAt >= 0 && sequenceAt < groupAt && groupAt < pictureAt) {
    state.AccessPoint = 1;
    state.AccessPointTime = state.GroupTime + PictureSeconds(state, state.IPictureReference);
  }
}

int ParsePack(_MPEG_PARSE_STATE &state, const uint8_t *buffer, uint32_t length, bool parseVideo, int64_t *spanned) {
  state.StartPack();
  ++state.Packs;
  *spanned = length;
  if (std::all_of(buffer, buffer + length, [](uint8_t b) { return b == 0; })) {
    state.Empty = 1;
    return MPEG_PARSE_OK;
  }
  if (length < 4 || Code(buffer) != kPackStart) {
    *spanned = -1;
    return MPEG_PARSE_NOT_PS;
  }
  for (uint32_t n = 0; n + 4 <= length;) {
    const uint32_t code = Code(buffer + n);
    if (code == 0) {
      n += (length - n == 4) ? 4 : 2;
    } else if (code == kPictureStart) {
      n += 3;
    } else if (code == kPackStart) {
      if (n > 0) {
        *spanned = n;
        return state.BadRate ? MPEG_PARSE_NOT_PS : MPEG_PARSE_OK;
      }
      const uint8_t marker = n + 4 < length ? buffer[n + 4] >> 6 : 3;
      if (marker == 0) {
        if (!state.MpegVersion)
          state.MpegVersion = 1;
        n += 12;
      } else if (marker == 1) {
        if (!state.MpegVersion)
          state.MpegVersion = 2;
        n += 14;
      } else {
        n += 4;
      }
    } else if (code == kProgramEnd) {
      state.EndCodeSeen = 1;
      n += 4;
    } else if (code == kSystemHeader || code == kPrivateStream1 || code == kPadding ||
               (code >= 0x000001C0 && code <= 0x000001C2) || (code >= 0x000001E0 && code <= 0x000001E2)) {
      if (n + 6 > length)
        break;
      const uint32_t packetLength = uint32_t(buffer[n + 4]) << 8 | buffer[n + 5];
      const uint64_t end = uint64_t(n) + 6 + packetLength;
      if (end > length) {
        // A pack larger than a sector's payload, or one cut off: neither can
        // become a disc sector.
        *spanned = int64_t(end);
        return MPEG_PARSE_NOT_PS;
      }
      const uint8_t id = uint8_t(code);
      if (code == kSystemHeader) {
        state.SystemHeaderSeen = 1;
        if (n + 12 < length)
          MarkStream(state, buffer[n + 12]);
      } else if (code == kPadding) {
        state.PaddingSeen = 1;
      } else {
        MarkStream(state, id);
        if (id >= 0xE0 && parseVideo)
          ParseVideo(state, buffer + n + 6, packetLength);
      }
      if (state.AudioSeen) {
        state.AnyAudio = 1;
        for (int s = 0; s < 3; ++s)
          state.Streams[s] |= state.AudioStream[s];
      }
      n = uint32_t(end);
    } else {
      n += IsStartCode(code) ? 4 : 1;
    }
  }
  return state.BadRate ? MPEG_PARSE_NOT_PS : MPEG_PARSE_OK;
}

PackKind PackKindOf(const _MPEG_PARSE_STATE &state) {
  PackKind kind;
  if (state.VideoSeen)
    kind.Kind = 1;
  else if (state.AudioSeen)
    kind.Kind = 2;
  else if (state.Empty)
    kind.Kind = 4;
  else if (state.PrivateSeen)
    kind.Kind = 3;
  else if (state.SystemHeaderSeen || state.PaddingSeen)
    kind.Kind = 5;
  for (int s = 0; s < 3; ++s)
    kind.Stream[s] = state.AudioStream[s];
  kind.EndCode = state.EndCodeSeen;
  return kind;
}
