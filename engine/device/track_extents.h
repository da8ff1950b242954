#pragma once
// Where each track's recorded blocks lie, as READ TRACK INFORMATION gives
// them. A copy of a disc cuts its reads at a track's end with it, and passes
// over the run between two sessions (lead-out, lead-in and the next pregap),
// which no drive reads, without asking the drive for it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/device/mmc_records.h"
#include "engine/image/growable_array.h"

struct _CDC_HANDLE1;

class TrackExtents {
public:
  // What lies from an address on, up to the next place that changes.
  enum class Kind {
    Track,      // recorded blocks of a track
    SessionGap, // between the last track of a session and the next session's first
    Unknown,    // neither (the drive did not say): read it as before
  };
  struct Run {
    Kind kind;
    uint32_t count; // blocks, 1 or more
  };

  // Asks the drive about every track of toc; a track it does not describe
  // (or describes with no blocks) is left out.
  void Load(_CDC_HANDLE1 *drive, const _Array<_CDC_TOC_DESC> &toc);
  // For tests and callers that know the layout: start, end (exclusive), session.
  void Add(uint32_t start, uint64_t end, uint32_t session);

  // The run from lba on, at most count blocks (count 1 or more).
  Run RunFrom(uint32_t lba, uint32_t count) const;
  // True when lba lies inside a described track, or nothing is described.
  bool InsideTrack(uint32_t lba) const;
  bool Empty() const { return extents_.empty(); }

private:
  struct Extent {
    uint32_t start, end, session;
  };
  std::vector<Extent> extents_; // sorted by start
};

// The sectors inside tracks that stayed unreadable: how many, and the
// first kKeptRanges runs of them (first address and length), so a report
// can say which without holding a whole failing disc's list.
struct UnreadableSectors {
  static constexpr size_t kKeptRanges = 64;
  struct Range {
    uint32_t first, count;
  };
  uint64_t count = 0;
  std::vector<Range> ranges;
  void Add(uint32_t lba);
  // The kept runs as text, "20-22" or "70" each, joined by separator.
  std::string List(const char *separator) const;
  // True when the kept runs name every sector counted.
  bool AllListed() const;
};

// The READ command a copy uses: (drive, lba, count, buffer, bytes).
using SectorReadCommand = bool (*)(_CDC_HANDLE1 *, uint32_t, uint32_t, void *, uint32_t);

// Reads count sectors of sectorSize at lba into buffer with read, one
// command per piece that stays inside one track; on a failed command the
// piece's sectors are read again one by one and those still unreadable are
// zeros (those inside a track are added to unreadable). The run between
// two sessions is zeros without a read. Returns the sectors left as zeros.
uint32_t ReadSectorsRetrying(_CDC_HANDLE1 *drive, const TrackExtents &extents, uint32_t lba, uint32_t count,
                             uint32_t sectorSize, uint8_t *buffer, SectorReadCommand read,
                             UnreadableSectors &unreadable);

// The entries of tracks that an image of the disc's first `total` sectors
// in 2048-byte sectors does not hold: audio tracks (zeros in it, or past
// its end) and data tracks that begin past its end, in table order.
std::vector<int> TracksNotInIso(const _Array<_CDC_TOC_DESC> &tracks, uint64_t total);
