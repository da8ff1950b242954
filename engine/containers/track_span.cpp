#include "engine/containers/track_span.h"

#include <algorithm>

#include "engine/containers/disc_descriptor.h"
#include "engine/containers/raw_image.h"
#include "engine/image/cue_file.h"

namespace {

// The first sector of session's lead-out in the descriptor of server,
// numbered as the track rows' StartSector; false when server holds no
// descriptor or it names no lead-out for the session.
bool SessionLeadOut(const OrvekRAWFile *server, int32_t session, uint64_t &leadOut) {
  const auto *image = dynamic_cast<const OrvekRAWImage *>(server);
  if (image == nullptr)
    return false;
  const std::vector<uint8_t> &block = image->Descriptor();
  _DISC_DESCRIPTOR head;
  for (const _ORVEK_TRACK_STRUCTURE &row : ReadTrackRows(block.data(), block.size(), head))
    if (row.Session == session && row.Point == 0xA2 && RowAdr(row) == 1) {
      // The track rows take their start from the same address less the
      // lead-in gap (OrvekImageFile::LoadDescriptor).
      const int64_t address = int64_t(GetTrackRowAddress(row)) - kTrackOnePregap;
      leadOut = uint64_t(std::max<int64_t>(address, 0));
      return true;
    }
  return false;
}

} // namespace

TrackSpan TrackSpanOf(const OrvekCUEFile &table, int row, const OrvekRAWFile *server, uint64_t stored) {
  const int rows = table.Tracks.GetCount();
  if (row < 0 || row >= rows)
    return {};
  const _CUE_TRACK_INFO &track = table.Tracks[row];
  const bool lastOfTable = row + 1 == rows;
  uint64_t end = lastOfTable ? stored : table.Tracks[row + 1].StartSector;
  uint64_t leadOut = 0;
  // The next session's first track never starts before this one's lead-out;
  // a table that says so is held to the next start.
  if (lastOfTable || table.Tracks[row + 1].Session != track.Session) {
    if (SessionLeadOut(server, track.Session, leadOut))
      end = lastOfTable ? leadOut : std::min(end, leadOut);
    else if (const uint32_t sheetLeadOut = table.SheetLeadOut(track.Session))
      // A sheet's data file may keep the run between its sessions; its
      // remark says where the session ended. It never reaches past the
      // data file or the next session's start.
      end = std::min<uint64_t>(end, sheetLeadOut);
  }
  TrackSpan span;
  span.start = track.StartSector;
  // Rows out of order give an empty track, never a negative one.
  span.end = uint32_t(std::clamp<uint64_t>(end, span.start, UINT32_MAX));
  return span;
}
