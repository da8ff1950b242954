#include "engine/device/mmc_toc.h"

#include <cstring>
#include <vector>

#include "engine/device/answer_bytes.h"
#include "platform/byte_order.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_request.h"

namespace {

// Room for 99 track descriptors and the lead-out behind the 4-byte header,
// so that no disc has more tracks than one answer carries.
constexpr uint32_t kTocEntriesAnswer = 4 + 8 * 100;
constexpr uint32_t kFullTocAnswer = 1024;
constexpr uint32_t kSessionInfoAnswer = 32;
constexpr uint32_t kMaxAllocation = 0xFFFF;

struct TocOutcome {
  bool sent = false;
  bool status_good = false;
  bool sense = false;
  uint32_t received = 0; // answer bytes the drive sent
};

// Sends READ TOC of a format with the answer going to data.
TocOutcome SendReadToc(_CDC_HANDLE1 *drive, uint8_t msf_byte, uint8_t format, uint8_t track, void *data,
                       uint32_t length) {
  MmcRequest request(kDirectionIn, 10, {0x43, msf_byte, uint8_t(format & 0x0F)});
  request.Cdb()[6] = track;
  put_be16(request.Cdb() + 7, uint16_t(length > kMaxAllocation ? kMaxAllocation : length));
  request.CallerData(data, length);
  TocOutcome outcome;
  outcome.sent = request.Send(drive);
  outcome.status_good = request.StatusGood();
  outcome.sense = request.HasSense();
  outcome.received = request.Received();
  return outcome;
}

// Format 0 in LBA (msf false) or MSF form, from track first. On success
// (sent with good status; sense is not consulted) the view holds the answer
// as far as the drive sent it and its length field reaches.
bool ReadTrackDescriptors(_CDC_HANDLE1 *drive, bool msf, uint8_t first, std::vector<uint8_t> &buffer,
                          AnswerBytes &answer) {
  buffer.assign(kTocEntriesAnswer, 0);
  const TocOutcome outcome = SendReadToc(drive, msf ? 0x02 : 0x00, 0, first, buffer.data(), uint32_t(buffer.size()));
  if (!outcome.sent || !outcome.status_good)
    return false;
  answer = AnswerBytes(buffer.data(), outcome.received);
  answer.LimitTo(size_t(answer.Be16(0)) + 2);
  return true;
}

// One READ TOC into a new zeroed buffer of length bytes; empty when not sent
// with good status. The data length field (bytes 0-1) is cut so that it
// claims no more than whole descriptors of descriptor_size the drive sent.
_bufferPtr<char> ReadTocAnswer(_CDC_HANDLE1 *drive, uint8_t format, uint8_t number, uint32_t length,
                               uint32_t descriptor_size, uint32_t &claimed) {
  _bufferPtr<char> answer{int(length)};
  uint8_t *bytes = reinterpret_cast<uint8_t *>(answer.GetData());
  std::memset(bytes, 0, length);
  const TocOutcome outcome = SendReadToc(drive, 0x00, format, number, bytes, length);
  if (!outcome.sent || !outcome.status_good)
    return _bufferPtr<char>(0);
  claimed = uint32_t(get_be16(bytes)) + 2;
  const uint32_t held = outcome.received;
  if (claimed > held)
    put_be16(bytes, uint16_t(held < 4 ? 0 : 2 + (held - 4) / descriptor_size * descriptor_size));
  return answer;
}

} // namespace

bool ReadTocEntries(_CDC_HANDLE1 *drive, uint8_t &first, uint8_t &last, _Array<_CDC_TOC_DESC> &list) {
  list.Clear();
  if (!DeviceLayerState())
    return false;
  std::vector<uint8_t> buffer;
  AnswerBytes lba(nullptr, 0);
  if (!ReadTrackDescriptors(drive, false, first, buffer, lba))
    return false;
  first = lba.U8(2);
  last = lba.U8(3);
  size_t count = last >= first ? size_t(last - first + 1) : 0;
  if (count > lba.RecordsFrom(4, 8))
    count = lba.RecordsFrom(4, 8);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 4 + 8 * i;
    _CDC_TOC_DESC entry;
    entry.adr = lba.U8(at + 1) >> 4;
    entry.control = lba.U8(at + 1) & 0x0F;
    entry.track_number = lba.U8(at + 2);
    entry.start_lba = lba.Be32(at + 4);
    list.Add(entry);
  }

  AnswerBytes msf(nullptr, 0);
  if (!ReadTrackDescriptors(drive, true, first, buffer, msf)) {
    list.Clear();
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 4 + 8 * i;
    _CDC_TOC_DESC &entry = list[int(i)];
    entry.minute = msf.U8(at + 5);
    entry.second = msf.U8(at + 6);
    entry.frame = msf.U8(at + 7);
  }
  return true;
}

_bufferPtr<char> ReadFullToc(_CDC_HANDLE1 *drive, uint8_t session) {
  uint32_t claimed = 0;
  _bufferPtr<char> answer = ReadTocAnswer(drive, 2, session, kFullTocAnswer, 11, claimed);
  // A disc with many tracks or sessions has a longer full TOC than 1024
  // bytes; ask once more for all of it.
  if (answer.GetSize() != 0 && claimed > kFullTocAnswer) {
    uint32_t again = 0;
    _bufferPtr<char> whole =
        ReadTocAnswer(drive, 2, session, claimed > kMaxAllocation ? kMaxAllocation : claimed, 11, again);
    if (whole.GetSize() != 0)
      answer = whole;
  }
  return answer;
}

_bufferPtr<char> ReadSessionInfo(_CDC_HANDLE1 *drive, uint8_t session) {
  uint32_t claimed = 0;
  return ReadTocAnswer(drive, 1, session, kSessionInfoAnswer, 8, claimed);
}

bool ReadToc(_CDC_HANDLE1 *drive, uint8_t format, uint8_t track_or_session, void *buffer, uint32_t length) {
  if (buffer && length)
    std::memset(buffer, 0, length);
  const TocOutcome outcome = SendReadToc(drive, 0x00, format, track_or_session, buffer, buffer ? length : 0);
  return outcome.sent && !outcome.sense;
}
