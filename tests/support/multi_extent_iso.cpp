/*
 * Builds the multi-extent test image in a TinyIso. It holds the primary descriptor at 16, a Joliet
 * descriptor or a type-255 descriptor at 17, and the terminator at 18. The root directories sit at
 * 19 and 20, with root-only path tables for each tree. B.BIN's two extents go wherever the options
 * place them. Both roots get the same three records through one lambda.
 */
#include "support/multi_extent_iso.h"

#include "platform/byte_order.h"

namespace testsupport {

namespace {

// The sector holding A.TXT's four bytes.
constexpr uint32_t kTextExtent = 28;
constexpr uint8_t kMultiExtent = 0x80;

Bytes Flagged(Bytes record, uint8_t flags) {
  // Byte 25 of an ISO 9660 directory record is its file flags.
  record[25] |= flags;
  return record;
}

// Big-endian UCS-2 of ASCII text.
std::string Ucs2(const std::string &text) {
  std::string out;
  for (const char c : text) {
    // The zero high byte comes first; only ASCII input makes valid UCS-2.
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
  TinyIso iso(options.sectors);
  iso.Primary(16, 19, "MULTI");
  if (options.joliet)
    iso.Joliet(17, 20);
  else
    iso.Descriptor(17, 255);
  iso.Terminator(18);
  // What strict readers look for besides: volume set size and sequence
  // number 1, the file structure version, and the path tables of the root
  // alone (type L at 29 and 24, type M at 21 and 30).
  for (const uint32_t s : {16u, 17u}) {
    // Without Joliet, only the primary descriptor gets these fields.
    if (!options.joliet && s == 17)
      break;
    uint8_t *d = iso.Sector(s);
    put_both16(d + 120, 1);
    put_both16(d + 124, 1);
    d[881] = 1;
    // The table size is 10: one root entry of 8 bytes, a one-byte name and one byte of padding.
    put_both32(d + 132, 10);
    put_le32(d + 140, s == 16 ? 29 : 24);
    put_be32(d + 148, s == 16 ? 21 : 30);
    const uint32_t root = s == 16 ? 19 : 20;
    uint8_t *little = iso.Sector(s == 16 ? 29 : 24);
    little[0] = 1;
    put_le32(little + 2, root);
    put_le16(little + 6, 1);
    uint8_t *big = iso.Sector(s == 16 ? 21 : 30);
    big[0] = 1;
    put_be32(big + 2, root);
    put_be16(big + 6, 1);
  }
  const std::string data = MultiExtentFileBytes();
  iso.Put(options.firstExtent, 0, Bytes(data.begin(), data.begin() + 6144));
  // The second part is written only if it and the sector after it fit. With 32 sectors, extent 25
  // is written; extent 31 is not, and its record points past the image.
  if (uint64_t(options.secondExtent) + 2 <= options.sectors)
    iso.Put(options.secondExtent, 0, Bytes(data.begin() + 6144, data.end()));
  iso.Put(kTextExtent, 0, Bytes{'t', 'e', 'x', 't'});
  // The first record is plain, the second is always flagged, and the third is flagged unless
  // secondEnds.
  const auto records = [&](const std::string &a, const std::string &b, const std::string &secondName) {
    return std::vector<Bytes>{
        TinyIso::Record(a, kTextExtent, 4, false),
        Flagged(TinyIso::Record(b, options.firstExtent, options.firstBytes, false), kMultiExtent),
        Flagged(TinyIso::Record(secondName, options.secondExtent, options.secondBytes, false),
                options.secondEnds ? 0 : kMultiExtent),
    };
  };
  iso.Directory(19, 19, records("A.TXT;1", "B.BIN;1", options.secondName));
  if (options.joliet) {
    // The Joliet tree's second name follows the primary's: the same file when unchanged, another
    // name otherwise.
    const std::string second = options.secondName == "B.BIN;1" ? "b.bin" : "other.bin";
    iso.Directory(20, 20, records(Ucs2("a.txt"), Ucs2("b.bin"), Ucs2(second)));
  }
  return iso;
}

} // namespace testsupport
