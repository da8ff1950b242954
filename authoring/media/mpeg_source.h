#pragma once
// TOrvekMPEGSource: one MPEG track of a Video CD. It reads a plain program
// stream, a RIFF CDXA file of raw Form 2 sectors, or a track of an opened
// Video CD image; one scan learns the pack count (one pack per disc sector),
// the access points, the picture parameters, the audio streams and the
// playing time; afterwards any pack or sector can be found again for the
// sector map of a burn.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/growable_array.h"
#include "mpeg_parse_state.h"
#include "vcd_object.h"
#include "platform/sector_geometry.h"

class OrvekRAWFile;
class OrvekISONodeObject;
class OrvekTrackMpegFile;
class TOrvekVCDControl;

// An access point: a sequence header, a group of pictures and an I-picture.
struct _aps_data {
  uint32_t Pack = 0; // 0-based within the source
  double Time = 0;   // seconds from the source's first group of pictures
};

// Results of OpenFile, OpenNode and Scan.
enum : int {
  MPEG_OK = 0,
  MPEG_NOTHING_BOUND = 1,
  MPEG_CANNOT_OPEN = 2,
  MPEG_NOT_PROGRAM_STREAM = 3,
  MPEG_READ_FAILED = 4, // a read of the file failed (ReadError says why)
  MPEG_CANCELLED = 5,
};

// Callback code during a scan: (1, total bytes, bytes done).
inline constexpr int MPEG_SCAN_PROGRESS = 1;

class TOrvekMPEGSource : public TOrvekVCDObject {
public:
  // Payload bytes of a Form 2 sector: the most one pack may take.
  // A sector-based source gives up after this many packs that are no pack.
  static constexpr uint32_t kMaxBadPacks = 4096;

  TOrvekMPEGSource();
  ~TOrvekMPEGSource();
  TOrvekMPEGSource(const TOrvekMPEGSource &) = delete;
  TOrvekMPEGSource &operator=(const TOrvekMPEGSource &) = delete;

  // Binds a program stream or RIFF CDXA file. MPEG_OK, MPEG_CANNOT_OPEN or
  // MPEG_READ_FAILED.
  int OpenFile(const char *path);
  // Binds a Form 2 track file of an opened Video CD image. MPEG_OK or
  // MPEG_CANNOT_OPEN.
  int OpenNode(OrvekISONodeObject *node);
  // Scans the bound stream once. MPEG_OK (also when scanned before),
  // MPEG_NOTHING_BOUND, MPEG_NOT_PROGRAM_STREAM, MPEG_READ_FAILED (the
  // stream ended before its length) or MPEG_CANCELLED.
  int Scan();
  // Plain files: where pack n lies, its length and its kind. 0, or -1.
  int FindPack(uint32_t n, uint64_t *position, uint32_t *length, PackKind *kind);
  // Sector-based sources: the payload position of sector i in the sector
  // file, its length (2324) and its 8-byte subheader. 0, or -1.
  int GetSectorPosition(uint32_t i, uint64_t *position, uint32_t *length, uint8_t *subheader);
  // Unbinds everything; unscanned afterwards.
  void Close();
  // "mm:ss.pp" of the duration (pp the picture within the second).
  std::string FormatDuration() const;

  bool IsSectorBased() const { return SectorFile != nullptr; }

  uint8_t Scanned = 0;
  uint64_t ResumePosition = 0;
  uint32_t ResumeIndex = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  double Aspect = 0;
  double PictureRate = 0;
  uint32_t BitRate = 0;
  uint32_t VbvSize = 0;
  uint8_t Constrained = 0;
  uint8_t AudioStream[3] = {};
  uint8_t AudioLayout = 0; // 0 none, 1 stream 0, 2 streams 0 and 1, 3 streams 0 and 2
  uint8_t MpegVersion = 0;
  uint8_t VideoFormat = 0;
  uint32_t TrackStart = 0; // disc sector behind the track's pregap, from the end of the ISO track
  double Duration = 0;
  uint32_t PackCount = 0;
  _Array<_aps_data> AccessPoints{128};
  OrvekRAWFile *PlainFile = nullptr; // owned
  std::string Path;                  // the file, or the node's name for an image track
  TOrvekVCDControl *Image = nullptr;
  uint32_t FirstSector = 0;
  uint32_t SectorCount = 0;
  OrvekRAWFile *SectorFile = nullptr;      // the image's BIN (not owned) or RiffFile
  OrvekTrackMpegFile *TrackFile = nullptr; // owned
  uint64_t DataOffset = 0;
  OrvekRAWFile *RiffFile = nullptr; // owned
  int ReadError = 0;                // the system's error number of the read that failed

private:
  // A RIFF CDXA file's Form 2 data: true when bound as a sector source;
  // false also when a read failed (ReadError is then set).
  bool BindRiff(OrvekRAWFile *file);
  // Reads count bytes at the file's position: false when fewer came, which
  // for bytes the file holds is a failed read (ReadError is then set).
  bool ReadHeld(OrvekRAWFile *file, void *buffer, size_t count);
  // Up to count bytes of the stream at position (*got of them): inside the
  // read window for a plain file, else read into scratch.
  const uint8_t *ReadStream(uint64_t position, uint8_t *scratch, uint32_t count, size_t *got);
  void StoreScan(const _MPEG_PARSE_STATE &state);

  // A plain file is read through this window of up to kWindowBytes, so a
  // scan costs one read per megabyte instead of one per pack.
  static constexpr size_t kWindowBytes = 1u << 20;
  void ReleaseWindow();
  std::vector<uint8_t> window_;
  uint64_t windowStart_ = 0;
};

// The video format id of a picture size and rate: 1-5, 0 for none.
uint8_t GetVideoFormat(uint32_t width, uint32_t height, double rate);
// The audio layout of three stream flags.
uint8_t GetAudioLayout(const uint8_t streams[3]);
