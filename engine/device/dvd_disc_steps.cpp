/*
 * Prepares DVDs for a burn and closes them after it. Each step reads the disc information and,
 * where needed, the READ FORMAT CAPACITIES list, compares the sectors the burn needs with the
 * blocks the disc or a format offers through CheckDiscRoom, and only then sends FORMAT UNIT
 * through Format, which wraps the command in the caller's Starting and Finished notices. Failed or
 * unanswered reads give ISO_ERR_FAILED before anything is written to the disc.
 */
#include "engine/device/dvd_disc_steps.h"

#include <algorithm>

#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/iso_error.h"
#include "platform/byte_order.h"

namespace {

// FORMAT UNIT of one descriptor, between the caller's notices.
int Format(_CDC_HANDLE1 *drive, const _CDC_FORMAT_CAPACITY_DESCRIPTOR &row, DvdFormatNotice &notice) {
  notice.Starting();
  const bool ok = CheckedFormatUnit(drive, row);
  notice.Finished(ok);
  return ok ? ISO_ERR_SUCCESS : ISO_ERR_FAILED;
}

// 1 when a DVD+RW must be formatted before `needed` sectors are written,
// 0 when not, -1 when the drive does not say.
int PlusRwNeedsFormat(_CDC_HANDLE1 *drive, const _CDC_DISC_INFO &info, uint64_t needed) {
  // A background format status of 0 is taken as a disc never formatted, so the capacity list is
  // not read at all.
  if (info.background_format_status == 0)
    return 1;
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  if (!ReadFormatCapacities(drive, list) || list.GetCount() == 0)
    return -1;
  // Entry 0 is the capacity descriptor, whose type tells the disc's state: with type 2, 2,000,000
  // blocks and needed 2,000,150, the answer is 1.
  switch (list[0].descriptor_type) {
  case 1: // unformatted
    return 1;
  case 2: // formatted: big enough?
    return list[0].blocks < needed ? 1 : 0;
  default: return -1;
  }
}

} // namespace

const _CDC_FORMAT_CAPACITY_DESCRIPTOR *FindFormat(const _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> &list, uint8_t type) {
  // Starts at 1 because entry 0 is the capacity descriptor, not a format one; a list of one entry
  // or none gives nullptr.
  for (int i = 1; i < list.GetCount(); ++i)
    if (list[i].format_type == type)
      return &list[i];
  return nullptr;
}

int FormatDvdMinusRw(_CDC_HANDLE1 *drive, uint64_t needed, DvdFormatNotice &notice, DiscRoom *refused) {
  _CDC_DISC_INFO info;
  // Only a blank disc (status 0) whose last session is empty (state 0) is formatted.
  if (!ReadDiscInformation(drive, info) || info.disc_status != 0 || info.last_session_state != 0)
    return ISO_ERR_FAILED;
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  if (!ReadFormatCapacities(drive, list))
    return ISO_ERR_FAILED;
  const _CDC_FORMAT_CAPACITY_DESCRIPTOR *quick = FindFormat(list, kFormatQuickRestricted);
  uint64_t free = quick ? quick->blocks : 0;
  if (!quick && !ReadFreeBlocks(drive, free))
    return ISO_ERR_FAILED;
  // A nonzero code, the disc being too small, is passed back as it is, with refused filled when
  // given.
  if (const int code = CheckDiscRoom({needed, free}, refused))
    return code;
  _CDC_FORMAT_CAPACITY_DESCRIPTOR row;
  row.format_type = kFormatQuickRestricted;
  row.parameter = 16;
  return Format(drive, row, notice);
}

int CheckDvdPlusRRoom(_CDC_HANDLE1 *drive, uint32_t sectors, uint64_t written, DiscRoom *refused) {
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(drive, info))
    return ISO_ERR_FAILED;
  // DVD+R media give the last possible lead-out as an LBA.
  const uint32_t capacity = get_be32(info.last_possible_lead_out);
  // The larger of image plus gap and the burn's written total must fit: 1000 sectors give 1150, so
  // 1200 written blocks are checked against the lead-out.
  return CheckDiscRoom({std::max(uint64_t(sectors) + kDvdPlusGap, written), capacity}, refused);
}

int PrepareDvdPlusRw(_CDC_HANDLE1 *drive, uint32_t sectors, bool &formatted, DvdFormatNotice &notice,
                     DiscRoom *refused) {
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(drive, info))
    return ISO_ERR_FAILED;
  const uint64_t needed = uint64_t(sectors) + kDvdPlusGap;
  const int needsFormat = PlusRwNeedsFormat(drive, info, needed);
  // A -1 becomes ISO_ERR_FAILED and a 0 is success with no format; formatted is left as the caller
  // set it.
  if (needsFormat <= 0)
    return needsFormat < 0 ? ISO_ERR_FAILED : ISO_ERR_SUCCESS;
  _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> list(8);
  if (!ReadFormatCapacities(drive, list) || list.GetCount() == 0)
    return ISO_ERR_FAILED;
  const _CDC_FORMAT_CAPACITY_DESCRIPTOR *found = FindFormat(list, kFormatPlusRw);
  if (!found)
    return ISO_ERR_FAILED;
  if (const int code = CheckDiscRoom({needed, found->blocks}, refused))
    return code;
  _CDC_FORMAT_CAPACITY_DESCRIPTOR row = *found;
  // 0 starts a new background format, 1 restarts the one the disc has.
  row.parameter = info.background_format_status == 0 ? 0 : 1;
  // Set before the command is sent, so it stays true even when FORMAT UNIT fails.
  formatted = true;
  return Format(drive, row, notice);
}

int CloseWriteOnceDisc(_CDC_HANDLE1 *drive) {
  // The session is closed only after track 1 closed; a failed first close sends nothing more.
  if (!CheckedCloseTrackSession(drive, true, false, 1) || !CheckedCloseTrackSession(drive, false, true, 255))
    return ISO_ERR_FAILED;
  return ISO_ERR_SUCCESS;
}
