/*
 * Encodes and decodes the write parameters mode page and checks it against the loaded medium.
 * WriteParametersPage lays a WriteParameters into the 52-byte page, and
 * ChangeableWriteParametersPage gives the mask of bits a host may set. ParseWriteParametersPage
 * reads a host's page back and fills out only when every check passes, while
 * WriteParametersSuitMedium judges the values against a ProfileInfo.
 */
#include "platform/emudrive/write_parameters.h"

#include <cstring>

#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace platform::emu {
namespace {

constexpr uint8_t kPageCode = 0x05;
constexpr size_t kPageLength = 0x32; // bytes after the two header bytes
// The shortest page that still holds the data block type and link size.
constexpr size_t kShortestPage = 8;

// Fills only the outputs the caller passed and always returns false, so each check can return its
// result directly.
bool Refuse(Sense *refusal, std::string *why, const Sense &sense, const char *text) {
  if (refusal)
    *refusal = sense;
  if (why)
    *why = text;
  return false;
}

} // namespace

uint32_t BlockTypeBytes(uint8_t type) {
  switch (type) {
  case 0: return kRawSectorBytes; // raw audio
  case 8:
  case 10: return kSectorBytes;       // Mode 1; Mode 2 Form 1
  case 11: return kForm1CheckedBytes; // Mode 2 Form 1 with subheader
  case 12: return kForm2SectorBytes;  // Mode 2 Form 2
  case 13: return 2332;               // Mode 2, either form, subheader first
  default: return 0;
  }
}

std::vector<uint8_t> WriteParametersPage(const WriteParameters &p) {
  // Zero-filled, so the bytes no field sets (6, 7, 9 and 16 to 47) read as zero.
  std::vector<uint8_t> page(2 + kPageLength, 0);
  page[0] = kPageCode;
  page[1] = uint8_t(kPageLength);
  page[2] = uint8_t((p.buffer_underrun_free ? 0x40 : 0) | (p.link_size_valid ? 0x20 : 0) | (p.test_write ? 0x10 : 0) |
                    (p.write_type & 0x0F));
  // Multi-session takes bits 7-6: value 3 with fixed packet and track mode 4 gives 0xE4.
  page[3] = uint8_t((p.multisession << 6) | (p.fixed_packet ? 0x20 : 0) | (p.copy ? 0x10 : 0) | (p.track_mode & 0x0F));
  page[4] = p.data_block_type & 0x0F;
  page[5] = p.link_size;
  page[8] = p.session_format;
  put_be32(&page[10], p.packet_size);
  put_be16(&page[14], p.audio_pause);
  std::memcpy(&page[48], p.subheader, 4);
  return page;
}

std::vector<uint8_t> ChangeableWriteParametersPage() {
  // Starts as all ones. The data block type byte keeps only its low four bits, and bytes 6, 7 and
  // 9 are cleared.
  std::vector<uint8_t> page(2 + kPageLength, 0xFF);
  page[0] = kPageCode;
  page[1] = uint8_t(kPageLength);
  page[4] = 0x0F;
  page[6] = page[7] = page[9] = 0;
  return page;
}

bool ParseWriteParametersPage(const uint8_t *page, size_t length, WriteParameters &out, Sense *refusal,
                              std::string *why) {
  // The declared length must fit in the buffer and cover at least 8 bytes, so page[1] = 0x32 needs
  // a length of 52 or more.
  if (length < 2 || (page[0] & 0x3F) != kPageCode || page[1] + 2u > length || page[1] < kShortestPage - 2)
    return Refuse(refusal, why, kSenseInvalidFieldInParameters, "not a write parameters page");
  // Working on a copy leaves out untouched on refusal, and fields a short page lacks keep out's
  // old values.
  WriteParameters p = out;
  size_t size = page[1] + 2u;
  // Bytes past the declared size read as zero, so an 8-byte page gives session format 0.
  auto at = [&](size_t i) -> uint8_t { return i < size ? page[i] : 0; };
  p.buffer_underrun_free = at(2) & 0x40;
  p.link_size_valid = at(2) & 0x20;
  p.test_write = at(2) & 0x10;
  p.write_type = at(2) & 0x0F;
  p.multisession = at(3) >> 6;
  p.fixed_packet = at(3) & 0x20;
  p.copy = at(3) & 0x10;
  p.track_mode = at(3) & 0x0F;
  p.data_block_type = at(4) & 0x0F;
  p.link_size = at(5);
  p.session_format = at(8);
  if (size >= 14)
    p.packet_size = get_be32(page + 10);
  if (size >= 16)
    p.audio_pause = get_be16(page + 14);
  if (size >= 52)
    std::memcpy(p.subheader, page + 48, 4);
  if (p.write_type > kWriteRaw)
    return Refuse(refusal, why, kSenseInvalidFieldInParameters, "unknown write type");
  if (p.multisession == 2)
    return Refuse(refusal, why, kSenseInvalidFieldInParameters, "reserved multi-session value");
  if (p.session_format != 0x00 && p.session_format != 0x10 && p.session_format != 0x20)
    return Refuse(refusal, why, kSenseInvalidFieldInParameters, "unknown session format");
  out = p;
  return true;
}

bool WriteParametersSuitMedium(const WriteParameters &p, const ProfileInfo &medium, Sense *refusal, std::string *why) {
  const Sense bad = kSenseInvalidFieldInParameters;
  uint16_t code = medium.code;
  // On CD only track at once and session at once pass. Track at once also needs the block type to
  // agree with the track mode's 0x04 bit: type 0 with the bit clear, or another offered type with
  // it set.
  if (medium.cd) {
    if (p.write_type == kWritePacket || p.write_type == kWriteRaw)
      return Refuse(refusal, why, bad, "packet and raw writing are not offered on CD");
    if (p.write_type == kWriteTrackAtOnce) {
      if (!BlockTypeBytes(p.data_block_type))
        return Refuse(refusal, why, bad, "data block type not offered for track at once");
      bool audio_block = p.data_block_type == 0;
      bool audio_track = (p.track_mode & 0x04) == 0;
      if (audio_block != audio_track)
        return Refuse(refusal, why, bad, "data block type does not suit the track mode");
    }
    return true;
  }
  // Sequential DVD-R and DVD-RW take only packet or session at once writing.
  bool minus = code == kProfileDvdR || code == kProfileDvdRwSequential;
  if (minus) {
    if (p.write_type != kWritePacket && p.write_type != kWriteSessionAtOnce)
      return Refuse(refusal, why, bad, "DVD-R media take incremental or disc at once writing");
    return true;
  }
  // DVD+R, DVD+RW and restricted overwrite ignore the write type but have no
  // test write.
  if (p.test_write)
    return Refuse(refusal, why, bad, "test write is not possible on this medium");
  return true;
}

} // namespace platform::emu
