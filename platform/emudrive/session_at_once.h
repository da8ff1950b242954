#pragma once
// Session at once on CD: the cue sheet a host sends (8-byte entries:
// CTL/ADR, track, index, data form, SCMS, absolute minute, second, frame,
// all binary) turned into the plan the recorder writes by.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::emu {

// One stretch of the session with one data form, from start to the next.
struct CueRegion {
  int64_t start = 0; // LBA (-150 is 00:00:00)
  uint8_t track = 0; // 1-99; 0xAA the lead-out
  uint8_t index = 0;
  uint8_t control = 0;   // Q control nibble
  uint8_t data_form = 0; // main data form (low 6 bits)
};

struct CuePlanTrack {
  uint8_t number = 0;
  uint8_t control = 0;
  int64_t start = 0;     // index 1
  uint8_t data_form = 0; // of index 1
};

struct CuePlan {
  bool active = false;
  std::vector<CueRegion> regions; // ascending; the last is the lead-out
  std::vector<CuePlanTrack> tracks;
  int64_t first = 0;   // the first block the host sends
  int64_t leadout = 0; // LBA of the lead-out
  int64_t next = 0;    // the next block expected
  uint8_t session_format = 0;
};

// Bytes the host sends per block of a data form, 0 for forms whose blocks
// the drive makes itself, -1 for an unknown form.
int BlockBytesOfForm(uint8_t data_form);

// Parses a cue sheet of length bytes; false with *why when it is malformed:
// not whole entries, no lead-in or lead-out, times or track numbers out of
// order, a track without index 1, an unknown data form.
bool ParseCueSheetPlan(const uint8_t *sheet, size_t length, CuePlan &plan, std::string *why);

// The region holding lba (lba within [plan.first, plan.leadout)).
const CueRegion &RegionAt(const CuePlan &plan, int64_t lba);

} // namespace platform::emu
