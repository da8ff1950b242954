#pragma once
// Where each track's recorded blocks lie, as READ TRACK INFORMATION gives
// them. A copy of a disc cuts its reads at a track's end with it, and passes
// over the run between two sessions (lead-out, lead-in and the next pregap),
// which no drive reads, without asking the drive for it.
#include <cstdint>
#include <vector>

#include "engine/device/mmc_records.h"
#include "engine/image/growable_array.h"

struct _CDC_HANDLE1;

class TrackExtents {
public:
  // What lies from an address on, up to the next place that changes.
  enum class Kind {
    Track,        // recorded blocks of a track
    SessionGap,   // between the last track of a session and the next session's first
    Unknown,      // neither (the drive did not say): read it as before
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
