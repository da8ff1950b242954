#pragma once
// Small ISO 9660 images built byte by byte, for cases no peer program makes:
// edge sizes, Xbox headers, and malformed records.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

class TinyIso {
public:
  explicit TinyIso(uint32_t sectors = 24);

  uint8_t *Sector(uint32_t s) { return bytes.data() + size_t(s) * 2048; }
  // A volume descriptor header: type, "CD001", version 1.
  void Descriptor(uint32_t s, uint8_t type);
  // A primary (type 1) or Joliet (type 2, escape %/E) descriptor whose root
  // directory is at rootSector; the volume space size is the image's.
  void Primary(uint32_t s, uint32_t rootSector, const std::string &label = "TINY");
  void Joliet(uint32_t s, uint32_t rootSector);
  void Terminator(uint32_t s);
  // A directory record; dated 2021-03-04 05:06:07.
  static Bytes Record(const std::string &id, uint32_t extent, uint32_t size, bool folder, const Bytes &sua = {});
  // A one-sector directory at s: "." (with dotSua), "..", then the records.
  void Directory(uint32_t s, uint32_t parent, const std::vector<Bytes> &records, const Bytes &dotSua = {});
  void Put(uint32_t s, uint32_t offset, const Bytes &data);
  void Save(const std::string &path) const;

  Bytes bytes;
};

// A System Use entry: the two-letter signature, the entry's length,
// version 1, then the body.
Bytes SuspEntry(const char *signature, const Bytes &body);

} // namespace testsupport
