#include "support/multi_extent_iso.h"

namespace testsupport {

namespace {

constexpr uint32_t kFirstExtent = 25;
constexpr uint32_t kSecondExtent = 22;
constexpr uint32_t kTextExtent = 28;
constexpr uint8_t kMultiExtent = 0x80;

Bytes Flagged(Bytes record, uint8_t flags) {
  record[25] |= flags;
  return record;
}

// Big-endian UCS-2 of ASCII text.
std::string Ucs2(const std::string &text) {
  std::string out;
  for (const char c : text) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

} // namespace

std::string MultiExtentFileBytes() {
  std::string bytes(10240, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = char((i < 6144 ? 'a' : 'A') + (i / 97) % 26);
  return bytes;
}

TinyIso MakeMultiExtentIso(const MultiExtentIsoOptions &options) {
  TinyIso iso(30);
  iso.Primary(16, 19, "MULTI");
  if (options.joliet)
    iso.Joliet(17, 20);
  else
    iso.Descriptor(17, 255);
  iso.Terminator(18);
  const std::string data = MultiExtentFileBytes();
  iso.Put(kFirstExtent, 0, Bytes(data.begin(), data.begin() + 6144));
  iso.Put(kSecondExtent, 0, Bytes(data.begin() + 6144, data.end()));
  iso.Put(kTextExtent, 0, Bytes{'t', 'e', 'x', 't'});
  const auto records = [&](const std::string &a, const std::string &b, const std::string &secondName) {
    return std::vector<Bytes>{
        TinyIso::Record(a, kTextExtent, 4, false),
        Flagged(TinyIso::Record(b, kFirstExtent, options.firstBytes, false), kMultiExtent),
        Flagged(TinyIso::Record(secondName, options.secondExtent, options.secondBytes, false),
                options.secondEnds ? 0 : kMultiExtent),
    };
  };
  iso.Directory(19, 19, records("A.TXT;1", "B.BIN;1", options.secondName));
  if (options.joliet) {
    const std::string second = options.secondName == "B.BIN;1" ? "b.bin" : "other.bin";
    iso.Directory(20, 20, records(Ucs2("a.txt"), Ucs2("b.bin"), Ucs2(second)));
  }
  return iso;
}

} // namespace testsupport
