#pragma once
// The disc checks, formatting and closing that the DVD burns of vesk and of
// the window share. Each caller keeps its own write loop, padding and
// texts; what it shows around FORMAT UNIT it says through DvdFormatNotice.
// Results are engine error codes (ISO_ERR_*): 0, ISO_ERR_FAILED for a
// refused or unanswered command, ISO_ERR_DISK_FULL when the image does not
// fit, with the room that did not do set where the caller asks for it.
#include <cstdint>

#include "engine/device/cdc_records.h"
#include "engine/device/disc_room.h"
#include "engine/device/mmc_records.h"
#include "engine/image/growable_array.h"

// Format types of READ FORMAT CAPACITIES descriptors.
inline constexpr uint8_t kFormatQuickRestricted = 0x15; // DVD-RW quick, restricted overwrite
inline constexpr uint8_t kFormatPlusRw = 0x26;          // DVD+RW full format
// Room a DVD+R or DVD+RW must have beyond the image.
inline constexpr uint32_t kDvdPlusGap = 150;
// A DVD+R drive wants this long after closing before the disc is ejected.
inline constexpr int64_t kDvdPlusRSettleMs = 2000;

// What a caller shows around FORMAT UNIT: Starting before the command,
// Finished after it with its outcome. The caller flushes the drive's cache
// in Finished(true), in its own way.
class DvdFormatNotice {
public:
  virtual ~DvdFormatNotice() = default;
  virtual void Starting() = 0;
  virtual void Finished(bool ok) = 0;
};

// The first descriptor of a format type after the capacity descriptor.
const _CDC_FORMAT_CAPACITY_DESCRIPTOR *FindFormat(const _Array<_CDC_FORMAT_CAPACITY_DESCRIPTOR> &list, uint8_t type);

// A blank DVD-RW quick-formatted for a restricted-overwrite session that
// needs `needed` sectors: the quick format's size, or where the drive lists
// none the disc's free blocks, must hold them.
int FormatDvdMinusRw(_CDC_HANDLE1 *drive, uint64_t needed, DvdFormatNotice &notice, DiscRoom *refused = nullptr);

// Whether a DVD+R takes `sectors` sectors: they need kDvdPlusGap blocks of
// room beyond them, and the burn's `written` blocks (the image and the zeros
// that pad its session) must all fit.
int CheckDvdPlusRRoom(_CDC_HANDLE1 *drive, uint32_t sectors, uint64_t written, DiscRoom *refused = nullptr);

// A DVD+RW made ready for `sectors` sectors: formatted (or its background
// format restarted) when it is unformatted or too small; formatted tells
// the closing step that this run started a format.
int PrepareDvdPlusRw(_CDC_HANDLE1 *drive, uint32_t sectors, bool &formatted, DvdFormatNotice &notice,
                     DiscRoom *refused = nullptr);

// Closes track 1, then the session; a write-once disc stays appendable.
int CloseWriteOnceDisc(_CDC_HANDLE1 *drive);
