#pragma once
// A CD-R of two sessions as real programs make one: genisoimage builds each
// session's image (the second continuing the first) and cdrskin burns both
// on the emulated recorder, leaving the disc open. Used to check that a copy
// of the disc keeps every session's sectors.
#include <cstdint>
#include <string>

namespace testsupport {

struct TwoSessionCd {
  std::string first, second;     // each session's image as it was burnt
  uint32_t secondStart = 0;      // the address of the second session's track
  uint32_t firstTrackLength = 0; // blocks of track 1 as the medium records them
};

// Burns into the medium folder `medium` (made new, a CD-R), through a drives
// file that names it as the first drive; the trees are made under work.
TwoSessionCd BurnTwoSessionCdr(const std::string &work, const std::string &drivesFile, const std::string &medium);

// Compares a 2048-byte image copied from such a disc (the second session
// chosen) with what was burnt: the first session's sectors at their
// addresses, except from 16 on, where the second session's descriptors
// stand, and the second session's from its start. Returns a description of
// the sectors that differ, empty when none.
std::string CompareCopiedSessions(const std::string &image, const TwoSessionCd &disc);

// The READ(10) and READ CD commands of a command log (ORVEK_SCSI_LOG) that
// the drive refused.
size_t RefusedReads(const std::string &log);

} // namespace testsupport
