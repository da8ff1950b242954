#pragma once
// The disc descriptor: one in-memory block in which every track-table reader
// (CCD, MDS, NRG, a disc in a drive) describes a disc. A 64-byte head, the
// data-file path and the descriptor-file path (each with its NUL), then one
// 120-byte row per table-of-contents entry. The rows copy the raw full TOC of
// a CD (READ TOC format 2) and add where and how each track's sectors lie in
// the data file. The block is handed between the readers, the sector server
// and callers that copy it out, so its layout is fixed byte for byte; it is
// never written to a file, which is why it may hold a pointer (the open data
// source of a drive), widened to 64 bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class OrvekRAWFile;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the descriptor block is little-endian in memory");

// One row of the descriptor. Fields hold host (little-endian) numbers.
struct _ORVEK_TRACK_STRUCTURE {
  uint8_t Session;    // 1 ...
  uint8_t AdrControl; // ADR high nibble, CONTROL low nibble (bit 4 of CONTROL: data)
  uint8_t Tno;        // 0 in the lead-in
  uint8_t Point;      // 1-99 a track, 0xA0 first, 0xA1 last, 0xA2 lead-out; others kept, ignored
  uint8_t AMin, ASec, AFrame;
  uint8_t Zero;               // also the high byte of the P-time minute
  uint8_t PMin, PSec, PFrame; // plain numbers, 00:02:00 is sector 0
  uint8_t Mode;               // 1, 2, or 15 for audio and unstated modes
  uint32_t Length;            // sectors from the start to the end (next pregap not included)
  uint64_t DataOffset;        // byte offset of the track's first sector in the data file
  uint32_t StoredSectorSize;
  uint32_t DeclaredSectorSize;
  int32_t SyncStored; // -1 not stored; any other value: stored
  int32_t HeaderStored;
  int32_t SubheaderStored;
  int32_t UserDataStored;
  int32_t EdcEccStored;
  uint8_t HeaderTemplate[4]; // only byte 3, the mode, is used
  uint8_t SubheaderTemplate[8];
  int32_t StartAddress; // frames; set by the sector server, -1 for rows it does not serve
  uint32_t Pregap;      // sectors before the start
  // How many of the pregap's sectors (its last ones) the data file holds
  // just before the data offset, at the track's stored sector size. Those
  // are served as stored (a gapless or live disc keeps sound there); the
  // rest of the pregap is built. 0 where the image keeps none.
  uint32_t PregapStored;
  uint8_t Reserved[44];
};
static_assert(sizeof(_ORVEK_TRACK_STRUCTURE) == 120);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, Mode) == 11);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, Length) == 12);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, DataOffset) == 16);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, StoredSectorSize) == 24);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, SyncStored) == 32);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, EdcEccStored) == 48);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, HeaderTemplate) == 52);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, SubheaderTemplate) == 56);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, StartAddress) == 64);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, Pregap) == 68);
static_assert(offsetof(_ORVEK_TRACK_STRUCTURE, PregapStored) == 72);

// The head of the block. The open data source takes 8 bytes at 24 (a
// pointer); bytes 20-23 stay zero.
struct _DISC_DESCRIPTOR {
  uint32_t TotalSize;      // bytes of the whole block
  uint32_t DataPathOffset; // 64, or 0 when Source is an open file (a drive)
  uint32_t RowCount;
  uint32_t RowsOffset;
  uint32_t DescriptorPathOffset; // the .ccd/.mds/.nrg path, 0 for a drive
  uint32_t Reserved20;
  OrvekRAWFile *Source; // the open data source when DataPathOffset is 0
  uint8_t Reserved[32];
};
static_assert(sizeof(_DISC_DESCRIPTOR) == 64);
static_assert(offsetof(_DISC_DESCRIPTOR, Source) == 24);

inline constexpr uint32_t kDescriptorHeadBytes = 64;
inline constexpr uint32_t kTrackRowBytes = 120;
// Frames of the lead-in gap before LBA 0.
inline constexpr int64_t kTrackOnePregap = 150;
// Mode byte of rows whose sectors are audio or of a mode the source does not state.
inline constexpr uint8_t kRowModeOther = 15;

inline bool IsTrackPoint(uint8_t point) { return point >= 1 && point <= 99; }
inline bool IsDataRow(const _ORVEK_TRACK_STRUCTURE &row) { return (row.AdrControl & 0x04) != 0; }
inline uint8_t RowAdr(const _ORVEK_TRACK_STRUCTURE &row) { return row.AdrControl >> 4; }

// A zero row with mode 15, stored and declared sector size 2352 and a pregap
// of 150, the start every reader takes for a row.
_ORVEK_TRACK_STRUCTURE MakeTrackRow(uint8_t session = 0, uint8_t point = 0);

// The row's P-time in frames: (ZERO x 256 + PMIN) x 4500 + PSEC x 75 + PFRAME.
uint32_t GetTrackRowAddress(const _ORVEK_TRACK_STRUCTURE &row);
// Sets ZERO, PMIN, PSEC and PFRAME from a frame count.
void SetTrackRowAddress(_ORVEK_TRACK_STRUCTURE &row, uint32_t frames);
// Minute, second and frame of a frame count as packed BCD bytes.
void LbaToBcdMsf(uint8_t out[3], uint32_t frames);

// Which parts of a 2352-byte sector a track's stored sectors hold, from its
// mode and stored sector size; the header and subheader templates of what is
// not stored. False (the row untouched) for a mode and size that do not go
// together. Stored parts get their byte offset inside the stored sector.
bool SetStoredLayout(_ORVEK_TRACK_STRUCTURE &row);

// A block for a file-based image (both paths) or, when source is given and the
// paths are empty, for an open data source.
std::vector<uint8_t> BuildDiscDescriptor(const std::string &dataPath, const std::string &descriptorPath,
                                         const std::vector<_ORVEK_TRACK_STRUCTURE> &rows,
                                         OrvekRAWFile *source = nullptr);

// The head of a block of `size` bytes; false when the block is shorter than a head.
bool ReadDescriptorHead(const uint8_t *block, size_t size, _DISC_DESCRIPTOR &head);
// Row `index` of a block whose head was read (the caller has checked the rows lie inside).
_ORVEK_TRACK_STRUCTURE ReadTrackRow(const uint8_t *block, const _DISC_DESCRIPTOR &head, uint32_t index);
// Every row of a block of `size` bytes, its head in head; empty when the
// head or the rows it names do not lie inside the block.
std::vector<_ORVEK_TRACK_STRUCTURE> ReadTrackRows(const uint8_t *block, size_t size, _DISC_DESCRIPTOR &head);
void WriteTrackRow(uint8_t *block, const _DISC_DESCRIPTOR &head, uint32_t index, const _ORVEK_TRACK_STRUCTURE &row);
