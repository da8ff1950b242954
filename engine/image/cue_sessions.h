#pragma once
// Where the sessions of a CUE sheet lie on the disc it describes. A sheet
// names one data file for every session, and programs keep that file in
// one of two ways: the disc from its first sector on, the run between two
// sessions stored (a disc read into one BIN), or the sessions back to back,
// nothing of that run stored (tracks ripped one by one and joined). A
// "REM LEAD-OUT" remark says where a session ends in the first layout;
// without one, the session ends the standard distance before the next one
// (a recorder leaves kCdFirstSessionGap or kCdLaterSessionGap there), and
// the next session's data track tells which layout the file holds: its
// volume gives disc addresses.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/cue_sheet.h"
#include "engine/image/growable_array.h"

class OrvekRAWFile;

// The sectors a recorder leaves between the lead-out of `session` and the
// first track of the session after it.
uint32_t SessionGapAfter(int32_t session);

// The sessions of a sheet as they lie on the disc.
struct SheetSessionPlaces {
  // Per session: the stored sector where its lead-out begins (as a remark
  // gives it), 0 for the last session and where it could not be told.
  std::vector<uint32_t> leadOuts;
  // Per session: the disc address of its stored sector 0, less 0; that is,
  // how far the disc's addresses run ahead of the stored sectors' numbers
  // (0 where the data file keeps the run before the session).
  std::vector<uint32_t> shifts;
  // Why a session could not be placed (sessions behind it are not placed
  // either: they keep the shift before them); empty when every one was.
  std::string error;
};

// Places the sessions of tracks, whose data file `data` holds `stored` raw
// sectors, starting from the lead-outs the sheet's remarks gave (one entry
// per session). A session no remark ends is ended by the next session's
// first track, which must be a data track whose ISO 9660 volume shows
// where the disc had it; the run before that track is the one a recorder
// leaves, or where remarks of the length form measure it, remarkGaps' entry
// for the session (one entry per session, 0 where they do not:
// ParseCueSheet). A read that fails is an error, never a layout.
SheetSessionPlaces PlaceSheetSessions(OrvekRAWFile *data, uint64_t stored, const _Array<_CUE_TRACK_INFO> &tracks,
                                      const std::vector<uint32_t> &remarkLeadOuts,
                                      const std::vector<uint32_t> &remarkGaps = {});
