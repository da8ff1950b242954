/*
 * Compares a burn's needed blocks with the free blocks the drive reports, builds the text that
 * shows both, and reads free capacity from the invisible track, the format capacities or a CD
 * lead-out time.
 */
#include "engine/device/disc_room.h"

#include "engine/device/mmc_disc_info.h"
#include "engine/device/mmc_format.h"
#include "engine/device/track_table_burn.h"
#include "engine/image/iso_error.h"

namespace {

// 2048-byte blocks per MB: 512.
constexpr uint64_t kBlocksPerMegabyte = 1024 * 1024 / 2048;

} // namespace

int CheckDiscRoom(const DiscRoom &room, DiscRoom *refused) {
  if (room.needed <= room.free)
    return ISO_ERR_SUCCESS;
  if (refused)
    *refused = room;
  return ISO_ERR_DISK_FULL;
}

// Fills up to four "%s" in order. For example, 1024 needed blocks become "1024" then "2". The
// search resumes after each inserted value, and extra values are dropped when the form has fewer
// slots.
std::string DiscRoomText(const DiscRoom &room, const std::string &form) {
  const std::string values[] = {std::to_string(room.needed), std::to_string(room.needed / kBlocksPerMegabyte),
                                std::to_string(room.free), std::to_string(room.free / kBlocksPerMegabyte)};
  std::string text = form;
  size_t from = 0;
  for (const std::string &value : values) {
    const size_t at = text.find("%s", from);
    if (at == std::string::npos)
      break;
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

bool ReadFreeBlocks(_CDC_HANDLE1 *drive, uint64_t &free) {
  _CDC_TRACK_INFO track;
  // Without a valid next writable address the free count is not trusted.
  if (!ReadInvisibleTrackInfo(drive, track) || !track.nwa_valid)
    return false;
  free = track.free_blocks;
  return true;
}

bool ReadFormattedBlocks(_CDC_HANDLE1 *drive, uint64_t &blocks) {
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  // Only the first descriptor is used, and only when its type is 2.
  if (!ReadFormatCapacities(drive, list) || list.GetCount() == 0 || list[0].descriptor_type != 2)
    return false;
  blocks = list[0].blocks;
  return true;
}

// Frames up to kCdPregap give 0 rather than wrapping.
uint64_t CdFreeBlocks(uint32_t leadOutFrames) { return leadOutFrames > kCdPregap ? leadOutFrames - kCdPregap : 0; }
