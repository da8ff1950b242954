/*
 * Sends READ DISC INFORMATION and READ TRACK INFORMATION and unpacks their big-endian answers into
 * host-order records. Both track routines go through one sender, which zeroes the caller's buffer,
 * sends the command and sorts the result into four outcomes. ReadTrackInformation hands back the
 * raw bytes, while ReadTrackInfo parses them with FillTrackInfo. Answers are read through
 * AnswerBytes views that are limited both to what the drive sent and to the answer's own length
 * field.
 */
#include "engine/device/mmc_disc_info.h"

#include <cstring>
#include <vector>

#include "engine/device/answer_bytes.h"
#include "platform/byte_order.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_request.h"

namespace {

// Callers map these outcomes to true or false. NotSent means the request was not carried, Sense
// means a check condition, Empty means the length field is 0, and Filled covers everything else.
enum class TrackAnswer { NotSent, Sense, Empty, Filled };

// Sends READ TRACK INFORMATION into data and tells how it went; received
// is the number of answer bytes the drive sent.
TrackAnswer SendReadTrackInformation(_CDC_HANDLE1 *drive, uint32_t number, uint8_t type, void *data, uint32_t length,
                                     uint32_t &received) {
  // Reset first so that a request that was not sent, or that came back with sense, reports no
  // bytes.
  received = 0;
  if (data && length)
    std::memset(data, 0, length);
  // The low four bits of byte 1 are the address type; bytes 2-5 carry number, read as an LBA,
  // track or session according to that type.
  MmcRequest request(kDirectionIn, 10, {0x52, uint8_t(type & 0x0F)});
  put_be32(request.Cdb() + 2, number);
  // The allocation length is always 64, whatever length is, so the drive is never asked for more
  // than 64 bytes.
  put_be16(request.Cdb() + 7, 64);
  // A null data pointer gives a zero data length, so no data phase is attached.
  request.CallerData(data, data ? length : 0);
  if (!request.Send(drive))
    return TrackAnswer::NotSent;
  if (request.HasSense()) {
    // Whatever came with a check condition is no answer: the caller sees zeros.
    if (data && length)
      std::memset(data, 0, length);
    return TrackAnswer::Sense;
  }
  // Received is already clamped to the buffer's length, so the view below never reaches past the
  // caller's buffer.
  received = request.Received();
  const AnswerBytes answer(static_cast<const uint8_t *>(data), received);
  return answer.Be16(0) == 0 ? TrackAnswer::Empty : TrackAnswer::Filled;
}

// Byte 5 holds the damage and copy bits and the track mode. For example, 0x24 gives damage 1, copy
// 0 and track_mode 4. Byte 7 holds the LRA and NWA valid bits, and six big-endian words follow
// from byte 8.
void FillTrackInfo(const AnswerBytes &a, _CDC_TRACK_INFO &info) {
  info.track_number = a.U8(2);
  info.session_number = a.U8(3);
  info.damage = (a.U8(5) >> 5) & 1;
  info.copy = (a.U8(5) >> 4) & 1;
  info.track_mode = a.U8(5) & 0x0F;
  info.data_mode = a.U8(6) & 0x0F;
  info.rt_blank_packet_fp = a.U8(6) >> 4;
  info.lra_valid = (a.U8(7) >> 1) & 1;
  info.nwa_valid = a.U8(7) & 1;
  info.track_start = a.Be32(8);
  info.next_writable = a.Be32(12);
  info.free_blocks = a.Be32(16);
  info.fixed_packet_size = a.Be32(20);
  info.track_size = a.Be32(24);
  info.last_recorded = a.Be32(28);
}

} // namespace

bool ReadDiscInformation(_CDC_HANDLE1 *drive, _CDC_DISC_INFO &info) {
  // The record is zeroed before anything is sent, so every false return leaves it zeroed.
  info = _CDC_DISC_INFO();
  if (!DeviceLayerState())
    return false;
  // No sense area is attached, so only whether the request was carried and the length field decide
  // the result.
  MmcRequest request(kDirectionIn, 10, {0x51}, false);
  put_be16(request.Cdb() + 7, 255);
  request.OwnData(255);
  if (!request.Send(drive))
    return false;
  AnswerBytes a = request.Answer();
  // Bytes 0-1 count the bytes after themselves, and a 0 there means no disc information.
  if (a.Be16(0) == 0)
    return false;
  // For example, a length field of 32 limits the view to 34 bytes, the length plus its own two
  // bytes.
  a.LimitTo(size_t(a.Be16(0)) + 2);
  info.disc_status = a.U8(2) & 0x03;
  info.last_session_state = (a.U8(2) >> 2) & 0x03;
  info.erasable = (a.U8(2) >> 4) & 1;
  info.first_track = a.U8(3);
  info.sessions = a.U8(4);
  info.first_track_last_session = a.U8(5);
  info.last_track_last_session = a.U8(6);
  info.background_format_status = a.U8(7) & 0x03;
  info.disc_type = a.U8(8);
  info.disc_id = a.Be32(12);
  // Index 0 (reserved) stays zero; bytes 17-19 and 21-23 are the minute, second and frame of the
  // lead-in and lead-out addresses.
  for (int i = 1; i < 4; ++i) {
    info.last_session_lead_in[i] = a.U8(16 + size_t(i));
    info.last_possible_lead_out[i] = a.U8(20 + size_t(i));
  }
  return true;
}

// The received count is not passed on, so the caller learns the answer's size only from the length
// field in bytes 0-1.
bool ReadTrackInformation(_CDC_HANDLE1 *drive, uint32_t number, uint8_t type, void *buffer, uint32_t length) {
  uint32_t received = 0;
  const TrackAnswer result = SendReadTrackInformation(drive, number, type, buffer, length, received);
  return result == TrackAnswer::Sense || result == TrackAnswer::Filled;
}

bool ReadTrackInfo(_CDC_HANDLE1 *drive, uint32_t number, uint8_t type, _CDC_TRACK_INFO &info) {
  info = _CDC_TRACK_INFO();
  // This buffer holds 255 bytes, more than the 64 requested, so FillTrackInfo's reads up to byte
  // 31 stay inside it.
  std::vector<uint8_t> answer(255, 0);
  uint32_t received = 0;
  switch (SendReadTrackInformation(drive, number, type, answer.data(), uint32_t(answer.size()), received)) {
  case TrackAnswer::NotSent:
  case TrackAnswer::Empty: return false;
  case TrackAnswer::Sense: return true;
  case TrackAnswer::Filled: break;
  }
  AnswerBytes a(answer.data(), received);
  // The view is cut to the length field plus 2, as in ReadDiscInformation.
  a.LimitTo(size_t(a.Be16(0)) + 2);
  FillTrackInfo(a, info);
  return true;
}

bool ReadInvisibleTrackInfo(_CDC_HANDLE1 *drive, _CDC_TRACK_INFO &info) {
  return ReadTrackInfo(drive, kInvisibleTrack, kTrackByNumber, info);
}
