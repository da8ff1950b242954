#pragma once
// What the pack parser learns from an MPEG program stream: per pack (cleared
// before each one) which packets it holds and whether it starts an access
// point; for the whole scan the picture parameters, the audio streams met and
// the times of the groups of pictures.
#include <cstdint>

struct _MPEG_PARSE_STATE {
  // Per pack.
  uint8_t VideoSeen = 0;
  uint8_t AudioSeen = 0;
  uint8_t AudioStream[3] = {}; // 0xC0, 0xC1, 0xC2
  uint8_t PrivateSeen = 0;     // private stream 1 (0xBD)
  uint8_t PaddingSeen = 0;
  uint8_t EndCodeSeen = 0;
  uint8_t Empty = 0; // the pack was zeros only
  uint8_t SystemHeaderSeen = 0;
  uint8_t AccessPoint = 0;
  double AccessPointTime = 0;
  uint8_t GroupSeen = 0;
  double GroupTime = 0;
  uint32_t IPictureReference = 0;
  uint32_t LargestReference = 0;

  // The whole scan.
  uint32_t Packs = 0;
  uint8_t SequenceSeen = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  double Aspect = 0;
  double PictureRate = 0;
  uint32_t BitRate = 0;
  uint32_t VbvSize = 0;
  uint8_t Constrained = 0;
  uint8_t AnyAudio = 0;
  uint8_t Streams[3] = {};
  uint8_t MpegVersion = 0;
  uint8_t FirstGroupSeen = 0;
  double FirstGroupTime = 0;
  double LatestGroupTime = 0;
  double LatestPictureTime = 0;
  // A sequence header with a picture rate code that names no rate: the
  // stream cannot be timed, and the pack that held it fails.
  uint8_t BadRate = 0;

  // Clears the per-pack part.
  void StartPack();
};

// The sector kind of a pack and its audio streams, for the sector subheaders.
struct PackKind {
  uint8_t Kind = 0;       // 1 video, 2 audio, 3 private stream 1, 4 empty, 5 system header or padding
  uint8_t Stream[3] = {}; // audio streams 0xC0-0xC2 in the pack
  uint8_t EndCode = 0;    // a program end code was in the pack
};

// Parse results.
enum : int { MPEG_PARSE_OK = 0, MPEG_PARSE_NOT_PS = 3 };

// Parses one pack at the start of buffer (length bytes). Returns
// MPEG_PARSE_OK with the bytes the pack spans in *spanned, or MPEG_PARSE_NOT_PS
// when the bytes do not start with a pack header, a packet runs past the
// buffer (a pack must fit the 2324 bytes of a sector, and a packet cut off by
// the end of the data is damage), or a sequence header names no picture rate.
int ParsePack(_MPEG_PARSE_STATE &state, const uint8_t *buffer, uint32_t length, bool parseVideo, int64_t *spanned);
// Walks the start codes of one video packet's payload.
void ParseVideo(_MPEG_PARSE_STATE &state, const uint8_t *bytes, uint32_t length);
// The kind of the pack the state last parsed.
PackKind PackKindOf(const _MPEG_PARSE_STATE &state);

// Pictures per second of an MPEG frame-rate code; 0 for codes that name none.
double PictureRateOfCode(uint32_t code);
// The MPEG-1 pel aspect ratio of a code; 0 for codes 0 and 15.
double AspectOfCode(uint32_t code);
