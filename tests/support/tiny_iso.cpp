/*
 * Builds a small ISO 9660 image in memory as zeroed 2048-byte sectors, by writing volume
 * descriptors, directory records and directories at sectors the caller chooses, then saves it
 * whole. Record makes self-sized records that Primary, Joliet and Directory place, and Put copies
 * raw bytes into a sector at an offset.
 */
#include "support/tiny_iso.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "support/scratch_dir.h"

namespace testsupport {

TinyIso::TinyIso(uint32_t sectors) : bytes(size_t(sectors) * 2048, 0) {}

void TinyIso::Descriptor(uint32_t s, uint8_t type) {
  uint8_t *d = Sector(s);
  d[0] = type;
  std::memcpy(d + 1, "CD001", 5);
  d[6] = 1;
}

void TinyIso::Primary(uint32_t s, uint32_t rootSector, const std::string &label) {
  Descriptor(s, 1);
  uint8_t *d = Sector(s);
  std::memset(d + 40, ' ', 32);
  std::memcpy(d + 40, label.data(), std::min<size_t>(label.size(), 32));
  // The volume space size is the image's sector count, written in both byte orders: 24 for the
  // default image.
  put_both32(d + 80, uint32_t(bytes.size() / 2048));
  put_both16(d + 128, 2048);
  Bytes root = Record(std::string(1, '\0'), rootSector, 2048, true);
  std::copy(root.begin(), root.end(), d + 156);
}

void TinyIso::Joliet(uint32_t s, uint32_t rootSector) {
  // Built as a primary first, then retyped to 2. Its label becomes a big-endian two-byte "J"
  // padded with spaces, 16 characters in 32 bytes.
  Primary(s, rootSector, "");
  uint8_t *d = Sector(s);
  d[0] = 2;
  for (int i = 0; i < 16; ++i)
    put_be16(d + 40 + 2 * i, i == 0 ? 'J' : ' ');
  std::memcpy(d + 88, "%/E", 3);
}

void TinyIso::Terminator(uint32_t s) { Descriptor(s, 255); }

Bytes TinyIso::Record(const std::string &id, uint32_t extent, uint32_t size, bool folder, const Bytes &sua) {
  size_t fixed = 33 + id.size();
  // Pads the fixed part to an even length: a 1-byte id gives 34 bytes, while a 2-byte id gives 35,
  // rounded up to 36.
  fixed += fixed & 1;
  Bytes r(fixed, 0);
  put_both32(r.data() + 2, extent);
  put_both32(r.data() + 10, size);
  const uint8_t date[7] = {121, 3, 4, 5, 6, 7, 0};
  std::memcpy(r.data() + 18, date, 7);
  r[25] = folder ? 2 : 0;
  put_both16(r.data() + 28, 1);
  r[32] = uint8_t(id.size());
  std::memcpy(r.data() + 33, id.data(), id.size());
  r.insert(r.end(), sua.begin(), sua.end());
  // The record with its system use area is padded to an even length again before its length byte
  // is set from the final size.
  if (r.size() & 1)
    r.push_back(0);
  r[0] = uint8_t(r.size());
  return r;
}

void TinyIso::Directory(uint32_t s, uint32_t parent, const std::vector<Bytes> &records, const Bytes &dotSua) {
  uint32_t at = 0;
  auto put = [&](const Bytes &r) {
    Put(s, at, r);
    at += uint32_t(r.size());
  };
  // "." points at this sector itself and carries dotSua; ".." points at parent. Both claim one
  // sector of size.
  put(Record(std::string(1, '\0'), s, 2048, true, dotSua));
  put(Record(std::string(1, '\1'), parent, 2048, true));
  for (const Bytes &r : records)
    put(r);
}

void TinyIso::Put(uint32_t s, uint32_t offset, const Bytes &data) {
  std::copy(data.begin(), data.end(), bytes.begin() + size_t(s) * 2048 + offset);
}

void TinyIso::Save(const std::string &path) const { WriteWholeFile(path, std::string(bytes.begin(), bytes.end())); }

// Sized once and copied into: appending to the short header makes g++ 12 at
// -O3 report a false out-of-bounds copy inside std::vector's insert.
Bytes SuspEntry(const char *signature, const Bytes &body) {
  // The length byte counts the 4-byte header too: a 5-byte body gives 9.
  Bytes entry(4 + body.size());
  entry[0] = uint8_t(signature[0]);
  entry[1] = uint8_t(signature[1]);
  entry[2] = uint8_t(entry.size());
  entry[3] = 1;
  std::copy(body.begin(), body.end(), entry.begin() + 4);
  return entry;
}

} // namespace testsupport
