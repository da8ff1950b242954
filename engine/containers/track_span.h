#pragma once
// Where one track of a track-table image (CUE sheet, CCD, MDS, NRG, a disc
// in a drive) lies in the stored sectors its reader serves, for every road
// that shows, reads, plays or saves a track. A track ends where the next
// track of its session starts, or where its session's lead-out begins: the
// run behind a session's last track (lead-out, the next session's lead-in
// and pregap) belongs to no track, and a drive cannot read it.
#include <cstdint>

class OrvekCUEFile;
class OrvekRAWFile;

// A run of stored sectors, numbered as the table's StartSector numbers them.
struct TrackSpan {
  uint32_t start = 0;
  uint32_t end = 0; // exclusive; never below start
  uint32_t Sectors() const { return end - start; }
};

// The span of track row `row` of table. server is the file that serves the
// table's stored sectors (the table's File, or the file it was handed on
// to): a track-table image's or a disc's server knows each session's
// lead-out from the disc's table, which ends a session's last track. A CUE
// sheet's data file holds its sessions one behind the other, so there a
// track ends where the next row starts, and the last one at `stored`, the
// data file's sectors; where the sheet says where a session's lead-out
// begins (a remark, or the next session's volume: cue_sessions.h), the
// session's last track ends there. An empty span for a row that does not
// exist.
TrackSpan TrackSpanOf(const OrvekCUEFile &table, int row, const OrvekRAWFile *server, uint64_t stored);
