#pragma once
// READ TOC/PMA/ATIP in its forms: the track list, the full TOC, the session
// information and the raw answer of any format.
#include <cstdint>

#include "engine/image/buffer_ptr.h"
#include "engine/device/cdc_records.h"
#include "engine/image/growable_array.h"
#include "engine/device/mmc_records.h"

// READ TOC format 0 from track first (callers pass 1), once with LBA and
// once with MSF addresses. On success first and last are the answer's
// first and last track numbers and list holds one entry per track between
// them, as far as the answer carries descriptors. The list is cleared first.
// False when either command is not sent with good status. Sends nothing
// before the layer starts.
bool ReadTocEntries(_CDC_HANDLE1 *drive, uint8_t &first, uint8_t &last, _Array<_CDC_TOC_DESC> &list);
// READ TOC format 2 (full TOC) of a session: the answer (at least 1024
// bytes, more when the disc's full TOC needs more), or an empty buffer when
// the command fails. The data length in bytes 0-1 never claims more than
// the buffer holds.
_bufferPtr<char> ReadFullToc(_CDC_HANDLE1 *drive, uint8_t session);
// READ TOC format 1 (session information): the 32-byte answer, or an empty
// buffer when the command fails.
_bufferPtr<char> ReadSessionInfo(_CDC_HANDLE1 *drive, uint8_t session);
// READ TOC of any format (low four bits) into the caller's buffer, which is
// zeroed first. True when sent without sense.
bool ReadToc(_CDC_HANDLE1 *drive, uint8_t format, uint8_t track_or_session, void *buffer, uint32_t length);
