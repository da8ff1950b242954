// What a loaded node keeps of its record's system-use area, and the record
// a save reads back from it.
#include <gtest/gtest.h>

#include <cstdint>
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
      {"ODD;1", nm + px, px},        // an odd identifier: a pad byte in front of the area
      {"X", xa + nm + tf, xa + tf},  // a CD-XA field opens the area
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

} // namespace
