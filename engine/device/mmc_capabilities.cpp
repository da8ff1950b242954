/*
 * Reads the MODE SENSE(10) capabilities page 0x2A and turns it into _CDC_CAPABILITIES.
 * SenseCapabilitiesPage sends the command into a 256-byte buffer, cuts the answer to the drive's
 * mode data length, skips the header and block descriptors and cuts the view to the page's own
 * length. FillCapabilities then reads flag bits and big-endian speeds at fixed page offsets, and
 * GetWriteSpeeds also walks the write-speed descriptor table. All reads go through the AnswerBytes
 * view.
 */
#include "engine/device/mmc_capabilities.h"

#include "engine/device/answer_bytes.h"
#include "platform/byte_order.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_request.h"

namespace {

constexpr uint32_t kModeSenseAnswer = 256;
constexpr uint8_t kCapabilitiesPage = 0x2A;
constexpr size_t kMaxWriteSpeeds = 55;

uint8_t Bit(const AnswerBytes &page, size_t at, int bit) { return (page.U8(at) >> bit) & 1; }

// MODE SENSE(10) of page 0x2A. On success page views the page alone: from
// its code byte to the end of the page, of the answer and of the buffer.
bool SenseCapabilitiesPage(_CDC_HANDLE1 *drive, MmcRequest &request, AnswerBytes &page) {
  // The allocation length in CDB bytes 7-8 matches the 256-byte buffer owned next.
  put_be16(request.Cdb() + 7, kModeSenseAnswer);
  request.OwnData(kModeSenseAnswer);
  if (!request.Send(drive))
    return false;
  AnswerBytes answer = request.Answer();
  // The mode data length in bytes 0-1 does not count itself: 0x0020 gives a 34-byte answer.
  answer.LimitTo(size_t(answer.Be16(0)) + 2);
  // The page follows the 8-byte mode parameter header and the block
  // descriptors, whose length the header gives in bytes 6-7.
  const size_t offset = 8 + size_t(answer.Be16(6));
  // With 8 bytes of block descriptors the page starts at 16; an offset past the buffer or the
  // answer means no page.
  if (offset >= kModeSenseAnswer || offset >= answer.Size())
    return false;
  page = AnswerBytes(answer.Data() + offset, answer.Size() - offset);
  // The top two bits of the code byte are flags, masked off before the page code is compared.
  if ((page.U8(0) & 0x3F) != kCapabilitiesPage)
    return false;
  page.LimitTo(size_t(page.U8(1)) + 2);
  return true;
}

void FillCapabilities(const AnswerBytes &page, bool with_dvd, _CDC_CAPABILITIES &caps) {
  caps = _CDC_CAPABILITIES();
  caps.read_cdr = Bit(page, 2, 0);
  caps.read_cdrw = Bit(page, 2, 1);
  caps.method2 = Bit(page, 2, 2);
  caps.write_cdr = Bit(page, 3, 0);
  caps.write_cdrw = Bit(page, 3, 1);
  caps.test_write = Bit(page, 3, 2);
  caps.lock_supported = Bit(page, 6, 0);
  caps.locked = Bit(page, 6, 1);
  caps.max_read_speed = page.Be16(8);
  caps.buffer_size_kb = page.Be16(12);
  caps.current_read_speed = page.Be16(14);
  // Write speeds are read only for a drive that writes CD-R or CD-RW; otherwise they stay zero
  // from the reset above.
  if (caps.write_cdr || caps.write_cdrw) {
    caps.max_write_speed = page.Be16(18);
    caps.current_write_speed = page.Be16(20);
  }
  if (with_dvd) {
    caps.read_dvdrom = Bit(page, 2, 3);
    caps.read_dvdr = Bit(page, 2, 4);
    caps.read_dvdram = Bit(page, 2, 5);
    caps.write_dvdr = Bit(page, 3, 4);
    caps.write_dvdram = Bit(page, 3, 5);
  }
}

} // namespace

bool GetDriveCapabilities(_CDC_HANDLE1 *drive, _CDC_CAPABILITIES &caps) {
  if (!DeviceLayerState())
    return false;
  MmcRequest request(kDirectionIn, 10, {0x5A, 0x00, kCapabilitiesPage}, false);
  AnswerBytes page(nullptr, 0);
  if (!SenseCapabilitiesPage(drive, request, page))
    return false;
  FillCapabilities(page, false, caps);
  return true;
}

bool GetWriteSpeeds(_CDC_HANDLE1 *drive, _CDC_CAPABILITIES &caps, _Array<_CDC_WRITE_SPEED_DESC> &speeds) {
  speeds.Clear();
  MmcRequest request(kDirectionIn, 10, {0x5A, 0x00, kCapabilitiesPage}, false);
  AnswerBytes page(nullptr, 0);
  if (!SenseCapabilitiesPage(drive, request, page))
    return false;
  FillCapabilities(page, true, caps);
  // The count at bytes 30-31 is cut to 55 and to the whole 4-byte records from byte 32: a count of
  // 10 over 24 remaining bytes gives 6.
  if (page.U8(1) > 20) {
    size_t count = page.Be16(30);
    if (count > kMaxWriteSpeeds)
      count = kMaxWriteSpeeds;
    if (count > page.RecordsFrom(32, 4))
      count = page.RecordsFrom(32, 4);
    for (size_t i = 0; i < count; ++i) {
      _CDC_WRITE_SPEED_DESC speed;
      speed.rotation_control = page.U8(32 + 4 * i + 1);
      speed.write_speed = page.Be16(32 + 4 * i + 2);
      speeds.Add(speed);
    }
  }
  return true;
}
