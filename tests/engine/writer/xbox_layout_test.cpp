// Xbox directories laid out as search trees: walked from the entry at
// offset 0 by their links, every entry is found once and in name order, each
// link lands on the start of an entry, and no entry crosses a sector end.
#include "engine/writer/xbox_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "support/xbox_tree_walk.h"
#include "platform/sector_geometry.h"

namespace {

std::string Upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z')
      c = char(c - 32);
  return s;
}

// count names of varying lengths (1 to maxLength bytes), sorted as the
// writers sort them.
std::vector<std::string> Names(size_t count, size_t maxLength) {
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    std::string name = "n" + std::to_string(i);
    name += std::string((i * 37) % maxLength, char('a' + i % 26));
    names.push_back(name.substr(0, std::max<size_t>(1, std::min(name.size(), maxLength))));
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string &a, const std::string &b) { return Upper(a) < Upper(b); });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> Entries(const std::vector<std::string> &names) {
  std::vector<std::string> entries;
  uint8_t entry[kXboxEntryMaxBytes];
  for (size_t i = 0; i < names.size(); ++i) {
    const uint32_t length = FillXboxEntry(entry, uint32_t(100 + i), uint32_t(i), 0, names[i]);
    entries.emplace_back(reinterpret_cast<char *>(entry), length);
  }
  return entries;
}

// The names a reader finds taking entries in stream order. strict stops at
// the first 0xFF byte where an entry would begin; otherwise two 0xFF bytes
// there mean the rest of the sector is padding.
std::multiset<std::string> StreamOrderNames(const std::vector<uint8_t> &stream, uint32_t size, bool strict) {
  std::multiset<std::string> found;
  uint32_t at = 0;
  while (at + 14 <= size) {
    if (stream[at] == 0xFF && (strict || stream[at + 1] == 0xFF)) {
      if (strict)
        break;
      at = (at / kSectorBytes + 1) * kSectorBytes;
      continue;
    }
    found.insert(std::string(reinterpret_cast<const char *>(&stream[at + 14]), stream[at + 13]));
    at += (14 + stream[at + 13] + 3) & ~3u;
  }
  return found;
}

struct LayoutCase {
  size_t count;
  size_t maxLength;
};

class XboxDirectoryLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(XboxDirectoryLayout, IsAWalkableTreeInNameOrder) {
  const auto names = Names(GetParam().count, GetParam().maxLength);
  std::vector<uint8_t> stream;
  uint32_t size = 0;
  ASSERT_TRUE(LayOutXboxDirectory(Entries(names), stream, size));
  ASSERT_EQ(stream.size() % kSectorBytes, 0u);
  ASSERT_LE(size, stream.size());

  testsupport::XboxWalk walk = testsupport::WalkXboxDirectory(stream.data(), size);
  ASSERT_TRUE(walk.Problems.empty()) << walk.Problems.front();
  std::vector<std::string> visited;
  for (const auto &entry : walk.InOrder)
    visited.push_back(entry.Name);
  EXPECT_EQ(visited, names);
  for (const auto &entry : walk.InOrder) {
    EXPECT_EQ(entry.Offset % 4, 0u);
    EXPECT_EQ(entry.Offset / kSectorBytes, (entry.Offset + entry.Length - 1) / kSectorBytes) << entry.Name;
  }
  const std::multiset<std::string> all(names.begin(), names.end());
  EXPECT_EQ(StreamOrderNames(stream, size, false), all);
  if (stream.size() == kSectorBytes) {
    EXPECT_EQ(StreamOrderNames(stream, size, true), all);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, XboxDirectoryLayout,
                         ::testing::Values(LayoutCase{1, 8}, LayoutCase{2, 8}, LayoutCase{3, 30}, LayoutCase{100, 60},
                                           LayoutCase{300, 255}, LayoutCase{2000, 40}),
                         [](const auto &info) {
                           return "Names" + std::to_string(info.param.count) + "UpTo" +
                                  std::to_string(info.param.maxLength);
                         });

TEST(XboxDirectoryLayout, OneSectorDirectoriesReadInStreamOrderWithoutSkipping) {
  // Sizes around 1020 bytes, where a left link would begin with 0xFF.
  for (size_t maxLength = 2; maxLength <= 12; ++maxLength)
    for (size_t count = 40; count <= 120; ++count) {
      const auto names = Names(count, maxLength);
      std::vector<uint8_t> stream;
      uint32_t size = 0;
      ASSERT_TRUE(LayOutXboxDirectory(Entries(names), stream, size));
      if (stream.size() != kSectorBytes)
        continue;
      EXPECT_EQ(StreamOrderNames(stream, size, true).size(), names.size()) << count << " " << maxLength;
    }
}

TEST(XboxDirectoryLayout, EmptyDirectoryIsOnePaddingSector) {
  std::vector<uint8_t> stream;
  uint32_t size = 0;
  ASSERT_TRUE(LayOutXboxDirectory({}, stream, size));
  EXPECT_EQ(size, kSectorBytes);
  EXPECT_EQ(stream, std::vector<uint8_t>(kSectorBytes, 0xFF));
}

TEST(XboxDirectoryLayout, RefusesWhatSixteenBitLinksCannotReach) {
  // 1100 entries of 272 bytes: far past 256 KiB.
  std::vector<std::string> names;
  for (int i = 0; i < 1100; ++i) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%05d", i);
    names.push_back(prefix + std::string(250, 'x'));
  }
  std::vector<uint8_t> stream;
  uint32_t size = 0;
  EXPECT_FALSE(LayOutXboxDirectory(Entries(names), stream, size));
}

TEST(XboxEntry, FieldsPaddingAndLongNames) {
  uint8_t entry[kXboxEntryMaxBytes];
  EXPECT_EQ(FillXboxEntry(entry, 77, 5000, XBOX_ATTR_DIRECTORY | XBOX_ATTR_HIDDEN, "abc"), 20u);
  EXPECT_EQ(get_le32(entry + 4), 77u);
  EXPECT_EQ(get_le32(entry + 8), 5000u);
  EXPECT_EQ(entry[12], 0x12);
  EXPECT_EQ(entry[13], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(entry + 14), 3), "abc");
  for (int i = 17; i < 20; ++i)
    EXPECT_EQ(entry[i], 0xFF);
  // A name past 255 bytes is cut before a split character.
  std::string name(254, 'a');
  name += "\xC3\xA9\xC3\xA9";
  EXPECT_EQ(FillXboxEntry(entry, 1, 1, 0, name), 268u);
  EXPECT_EQ(entry[13], 254);
}

} // namespace
