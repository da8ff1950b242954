// Records never cross a sector end: one that would reach the end of the
// last sector, even exactly, starts the next one, and the bytes it left
// behind are zero.
#include "engine/writer/directory_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void Write(DirectoryBuffer &buffer, uint8_t length, uint8_t fill) {
  std::memset(buffer.Next(), fill, length);
  buffer.Next()[0] = length;
}

TEST(DirectoryBuffer, RecordReachingTheSectorEndMovesToTheNext) {
  struct Case {
    uint32_t start;
    uint8_t length;
    uint32_t at;
  };
  // Starts so that the record ends one byte short of, exactly at, and past the end.
  for (const Case c : {Case{1800, 247, 1800}, Case{1800, 248, 2048}, Case{1900, 200, 2048}}) {
    DirectoryBuffer buffer(c.start);
    Write(buffer, c.length, 0x5A);
    EXPECT_EQ(buffer.Settle(), c.at) << c.start << "+" << int(c.length);
    EXPECT_EQ(buffer.Data()[c.at], c.length);
    if (c.at != c.start) {
      EXPECT_EQ(buffer.Sectors(), 2u);
      for (uint32_t k = c.start; k < 2048; ++k)
        ASSERT_EQ(buffer.Data()[k], 0) << k;
    }
  }
}

TEST(DirectoryBuffer, ManyRecordsKeepTheirBytesAndTheSizingRuleAgrees) {
  DirectoryBuffer buffer(68);
  DirectoryFill sizing(68);
  for (int i = 0; i < 5000; ++i) {
    const uint8_t length = uint8_t(34 + (i * 37) % 200) & ~1;
    Write(buffer, length, uint8_t(i));
    const uint32_t at = buffer.Settle();
    EXPECT_EQ(sizing.Place(length), at);
    EXPECT_EQ(buffer.Data()[at + 1], uint8_t(i));
    EXPECT_EQ(at / 2048, (at + length - 1) / 2048) << "record " << i << " crosses a sector";
  }
  EXPECT_EQ(buffer.Sectors(), sizing.Sectors());
}

} // namespace
