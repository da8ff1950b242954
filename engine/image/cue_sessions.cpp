#include "engine/image/cue_sessions.h"

#include <algorithm>
#include <cstring>

#include "engine/image/cue_sheet_writer.h"
#include "engine/image/iso_directory_record.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/image/raw_sector_map.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

// The user data of stored sector `stored` of a track of mode; false when
// the read failed.
bool UserData(OrvekRAWFile *data, uint64_t stored, uint32_t mode, uint8_t out[kSectorBytes]) {
  return ReadRawSectorBytes(data, stored, RawUserDataOffset(mode), 0, out, kSectorBytes) == kSectorBytes;
}

// Whether the volume whose primary descriptor is `primary`, its track's
// first sector stored at `start` and lying at disc address `disc`, finds
// its root directory where it says: the root's first record (".") names
// the root's own extent. False too where that sector lies outside the
// data file; `failed` is set when its read failed.
bool RootFoundAt(OrvekRAWFile *data, uint64_t stored, uint32_t mode, const uint8_t *primary, uint64_t start,
                 uint64_t disc, bool &failed) {
  const uint64_t root = get_le32(primary + kVolDescRootRecord + kDirRecordExtent);
  if (root < disc + 17 || start + (root - disc) >= stored)
    return false;
  uint8_t sector[kSectorBytes];
  if (!UserData(data, start + (root - disc), mode, sector)) {
    failed = true;
    return false;
  }
  return sector[kDirRecordLength] >= kDirRecordMinimum && get_le32(sector + kDirRecordExtent) == root &&
         sector[kDirRecordIdentifierLength] == 1 && sector[kDirRecordIdentifier] == 0;
}

} // namespace

uint32_t SessionGapAfter(int32_t session) { return session <= 1 ? kCdFirstSessionGap : kCdLaterSessionGap; }

SheetSessionPlaces PlaceSheetSessions(OrvekRAWFile *data, uint64_t stored, const _Array<_CUE_TRACK_INFO> &tracks,
                                      const std::vector<uint32_t> &remarkLeadOuts,
                                      const std::vector<uint32_t> &remarkGaps) {
  SheetSessionPlaces places;
  places.leadOuts = remarkLeadOuts;
  const int count = tracks.GetCount();
  const size_t sessions = count > 0 ? size_t(std::max(tracks[count - 1].Session, 1)) : 0;
  places.leadOuts.resize(sessions, 0);
  places.shifts.assign(sessions, 0);
  for (int i = 1; i < count; ++i) {
    const _CUE_TRACK_INFO &track = tracks[i];
    const int32_t before = tracks[i - 1].Session;
    if (track.Session == before || before < 1 || size_t(track.Session) > sessions)
      continue;
    const size_t k = size_t(before) - 1; // the session that ends here
    const uint32_t shift = places.shifts[k];
    places.shifts[k + 1] = shift;
    // A remark numbers the stored sectors as the disc does.
    if (places.leadOuts[k] != 0)
      continue;
    const bool measured = k < remarkGaps.size() && remarkGaps[k] != 0;
    const uint64_t start = track.StartSector, gap = measured ? remarkGaps[k] : SessionGapAfter(before);
    const std::string session = "Session " + std::to_string(track.Session) + " of the CUE sheet";
    if (track.Mode != CUE_MODE_1 && track.Mode != CUE_MODE_2) {
      places.error = session + " starts with an audio track, and no remark says where session " +
                     std::to_string(before) + " ends: where its tracks lie on the disc cannot be told";
      return places;
    }
    uint8_t primary[kSectorBytes];
    bool failed = !UserData(data, start + 16, track.Mode, primary);
    const bool volume = !failed && primary[0] == 1 && std::memcmp(primary + 1, "CD001", 5) == 0;
    // The run between the sessions stored: the disc's addresses number the
    // stored sectors here as before; or nothing of it stored: they run the
    // gap further ahead.
    const uint64_t last = tracks[i - 1].StartSector;
    const bool storedNumbers = volume && RootFoundAt(data, stored, track.Mode, primary, start, start + shift, failed);
    if (storedNumbers && start >= gap && start - gap > last) {
      places.leadOuts[k] = uint32_t(start - gap);
    } else if (volume && !storedNumbers && !failed &&
               RootFoundAt(data, stored, track.Mode, primary, start, start + shift + gap, failed)) {
      places.leadOuts[k] = uint32_t(start);
      places.shifts[k + 1] = uint32_t(shift + gap);
    } else {
      const std::string where = session + " starts at " + SheetTime(uint32_t(start)) +
                                " of its data file, and no remark says where session " + std::to_string(before) +
                                " ends: ";
      places.error = failed ? session + ": the volume of its first track could not be read from the data file"
                     : storedNumbers
                         ? where + (measured ? "the run its remarks put" : "the run a recorder leaves") +
                               " between two sessions (" + std::to_string(gap) + " sectors) does not fit before it"
                     : volume ? where + "its volume gives no disc addresses that tell whether the run between the "
                                        "sessions is stored"
                              : where + "its first track holds no ISO 9660 volume to tell where the disc had it";
      return places;
    }
  }
  return places;
}
