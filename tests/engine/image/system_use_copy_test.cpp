// What a loaded node keeps of its record's system-use area, and the record
// a save reads back from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "system_use_copy.h"

namespace {

// A directory record with the identifier and system-use area given.
std::string Record(const std::string &identifier, const std::string &area) {
  std::string record(33, '\0');
  record += identifier;
  if (record.size() % 2)
    record += '\0';
  record += area;
  record[0] = char(record.size());
  record[32] = char(identifier.size());
  return record;
}

std::string Entry(const char *signature, const std::string &body) {
  return std::string(signature, 2) + char(4 + body.size()) + '\1' + body;
}

const uint8_t *Bytes(const std::string &text) { return reinterpret_cast<const uint8_t *>(text.data()); }

// The system-use area of a record RecordOfSystemUseCopy filled.
std::string AreaOf(const uint8_t *record) {
  size_t start = 33 + record[32];
  start += start & 1;
  return std::string(reinterpret_cast<const char *>(record) + start, record[0] - start);
}

TEST(SystemUseCopy, KeepsTheAreaWithoutNamesAndGivesItBackAsARecord) {
  const std::string px = Entry("PX", std::string(32, 'p'));
  const std::string tf = Entry("TF", std::string(22, 't'));
  const std::string nm = Entry("NM", std::string("\0a long name", 12));
  const std::string xa = std::string(6, '\0') + "XA" + std::string(6, '\x0d');
  struct Case {
    std::string identifier;
    std::string area;
    std::string kept;
  } cases[] = {
      {"FILE.DAT;1", px + nm + tf, px + tf},
      {"ODD;1", nm + px, px},       // an odd identifier: a pad byte in front of the area
      {"X", xa + nm + tf, xa + tf}, // a CD-XA field opens the area
      {"ONLY.NM;1", nm, ""},
  };
  for (const Case &c : cases) {
    const std::string record = Record(c.identifier, c.area);
    uint8_t copy[kSystemUseRecordBytes];
    const size_t size = MakeSystemUseCopy(Bytes(record), copy);
    ASSERT_EQ(size, 1 + c.kept.size()) << c.identifier;
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(copy) + 1, size - 1), c.kept) << c.identifier;
    uint8_t back[kSystemUseRecordBytes];
    ASSERT_TRUE(RecordOfSystemUseCopy(copy, size, back));
    EXPECT_EQ(back[0], 34 + c.kept.size());
    EXPECT_EQ(AreaOf(back), c.kept) << c.identifier;
  }
}

TEST(SystemUseCopy, AWholeRecordIsReadAsItIsCutToItsBuffer) {
  const std::string record = Record("NAME;1", Entry("PX", std::string(32, 'p')));
  uint8_t back[kSystemUseRecordBytes];
  ASSERT_TRUE(RecordOfSystemUseCopy(Bytes(record), record.size(), back));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(back), record.size()), record);
  // A length byte past the buffer is cut to the buffer.
  ASSERT_TRUE(RecordOfSystemUseCopy(Bytes(record), 40, back));
  EXPECT_EQ(back[0], 40);
  EXPECT_EQ(back[41], 0);
  // Nothing to read: no buffer, or a record shorter than the minimum.
  EXPECT_FALSE(RecordOfSystemUseCopy(nullptr, 0, back));
  EXPECT_FALSE(RecordOfSystemUseCopy(Bytes(record), 33, back));
}

// Both halves of a both-endian 32-bit field.
std::string BothEndian(uint32_t value) {
  std::string field(8, '\0');
  for (int i = 0; i < 4; ++i) {
    field[i] = char(value >> (8 * i));
    field[7 - i] = char(value >> (8 * i));
  }
  return field;
}

std::string Px(std::initializer_list<uint32_t> values) {
  std::string body;
  for (uint32_t value : values)
    body += BothEndian(value);
  return Entry("PX", body);
}

std::string Time(int second) { return std::string{char(117), 7, 14, 2, 40, char(second), 0}; }

// The area a packed copy reads back as, and the record around it.
std::string ReadBack(const std::string &record, size_t &packedSize) {
  uint8_t copy[kSystemUseRecordBytes];
  packedSize = MakePackedSystemUseCopy(Bytes(record), copy);
  uint8_t back[kSystemUseRecordBytes];
  EXPECT_TRUE(RecordOfSystemUseCopy(copy, packedSize, back));
  EXPECT_EQ(back[32], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(back) + back[0], kSystemUseRecordBytes - back[0]),
            std::string(kSystemUseRecordBytes - back[0], '\0'));
  return AreaOf(back);
}

// What every Rock Ridge file carries packs to less than half, and each
// area, packable or not, reads back as exactly the bytes it had.
TEST(SystemUseCopy, PackedAreasReadBackAsTheyWere) {
  const std::string tf = Entry("TF", std::string(1, '\x0e') + Time(5) + Time(5) + Time(9));
  const std::string xa = std::string(6, '\0') + "XA" + std::string(6, '\x0d');
  std::string mixedPx = Px({0100644, 1, 0, 0});
  mixedPx[9] ^= 1; // the halves of the mode disagree: kept as it is
  std::string longTf = Entry("TF", std::string(1, '\x86') + std::string(34, '7'));
  struct Case {
    const char *what;
    std::string area;
    bool smaller; // packed into fewer bytes than the area has
  } cases[] = {
      {"px and tf", Px({0100644, 1, 0, 0}) + tf, true},
      {"px with serial", Px({040755, 2, 1000, 100, 0xFFFFFFFFu}) + tf, true},
      {"after a CD-XA field", xa + Px({0100600, 1, 7, 7}) + tf, true},
      {"halves that disagree", mixedPx + tf, true},
      {"long-form times", Px({0100644, 1, 0, 0}) + longTf, true},
      {"a tf whose flags promise more times", Entry("TF", std::string(1, '\x0f') + Time(1) + Time(2)), false},
      {"other entries", Entry("SL", std::string(9, 's')) + Entry("CE", std::string(24, '\0')), false},
      {"a damaged entry behind", tf + std::string("PX\x01\x01\x81", 5), false},
      {"three bytes behind", tf + std::string("TF\x03", 3), false},
      {"a packed-looking first entry", std::string("PX\x02", 3) + std::string(20, '\x01'), false},
      {"nothing", "", false},
  };
  for (const Case &c : cases) {
    const std::string record = Record("F;1", c.area);
    size_t packed = 0;
    EXPECT_EQ(ReadBack(record, packed), c.area) << c.what;
    if (c.smaller) {
      EXPECT_LT(packed, 1 + c.area.size()) << c.what;
    }
  }
  size_t packed = 0;
  ReadBack(Record("F;1", Px({0100644, 1, 0, 0}) + tf), packed);
  EXPECT_LE(packed, 32u) << "a file's PX and TF with two equal times";
}

// Areas of random entries, well-formed or not, read back as the plain copy.
TEST(SystemUseCopy, RandomAreasReadBackAsThePlainCopy) {
  std::mt19937 random(40);
  auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
  for (int round = 0; round < 3000; ++round) {
    std::string area;
    if (pick(8) == 0)
      area += std::string(6, char(pick(3))) + "XA" + std::string(6, char(pick(256)));
    const int entries = int(pick(5));
    for (int e = 0; e < entries; ++e) {
      switch (pick(6)) {
      case 0:
        area += pick(2) ? Px({pick(4) ? 0100644 : uint32_t(random()), pick(3), pick(70000), uint32_t(random())})
                        : Px({pick(0x10000), 1, 0, 0, uint32_t(random())});
        if (pick(6) == 0)
          area[area.size() - 1 - pick(30)] ^= char(1 + pick(255));
        break;
      case 1: {
        const uint8_t flags = uint8_t(pick(256));
        std::string body(1, char(flags));
        const int times = int(pick(5));
        for (int t = 0; t < times; ++t)
          body += Time(pick(3) ? 5 : int(pick(60)));
        if (pick(2))
          body[0] = char((flags & 0x80) | ((1 << times) - 1));
        area += Entry("TF", body);
        break;
      }
      case 2: area += Entry("NM", std::string("\0name", 5)); break;
      case 3: area += Entry(pick(2) ? "SL" : "ZZ", std::string(pick(20), char(pick(256)))); break;
      case 4: { // a damaged entry: a length below 4 or past the end
        std::string bad = pick(2) ? "PX" : "TF";
        bad += char(pick(2) ? pick(4) : 200);
        bad += std::string(pick(12), char(pick(256)));
        area += bad;
        break;
      }
      default: area += std::string(pick(4), char(pick(256)));
      }
    }
    if (area.size() > 180)
      area.resize(180);
    const std::string record = Record(pick(2) ? "ODD;1" : "EVEN;1", area);
    uint8_t plain[kSystemUseRecordBytes];
    const size_t plainSize = MakeSystemUseCopy(Bytes(record), plain);
    size_t packed = 0;
    ASSERT_EQ(ReadBack(record, packed), std::string(reinterpret_cast<const char *>(plain) + 1, plainSize - 1))
        << "round " << round;
  }
}

} // namespace
