// The buffers the tree loaders read directories into: one per level being
// read, kept for the next directory at that level, gone once the outermost
// read ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "engine/image/directory_read_buffer.h"

TEST(DirectoryReadBuffer, EachLevelHasItsOwnBufferAndTheNextDirectoryAtALevelReusesIt) {
  const DirectoryReadBuffer top;
  std::memset(top.Take(100), 7, 100);
  const uint8_t *firstAtLevelOne = nullptr;
  {
    const DirectoryReadBuffer child;
    firstAtLevelOne = child.Take(4096);
    EXPECT_NE(firstAtLevelOne, top.Data());
    EXPECT_EQ(child.Size(), 4096u);
  }
  {
    const DirectoryReadBuffer sibling;
    EXPECT_EQ(sibling.Take(2048), firstAtLevelOne) << "no larger: no new memory";
    EXPECT_EQ(sibling.Size(), 2048u);
    EXPECT_EQ(sibling.Capacity(), 4096u);
  }
  ASSERT_EQ(top.Size(), 100u);
  EXPECT_EQ(top.Data()[99], 7);
}

TEST(DirectoryReadBuffer, TheOutermostReadFreesEveryLevel) {
  {
    const DirectoryReadBuffer top;
    const DirectoryReadBuffer child;
    top.Take(1 << 16);
    child.Take(1 << 16);
  }
  const DirectoryReadBuffer again;
  EXPECT_EQ(again.Capacity(), 0u);
  EXPECT_EQ(again.Size(), 0u);
}

TEST(DirectoryReadBuffer, ThreadsReadWithBuffersOfTheirOwn) {
  const DirectoryReadBuffer mine;
  const uint8_t *ours = mine.Take(64);
  const uint8_t *theirs = nullptr;
  std::thread([&] {
    const DirectoryReadBuffer buffer;
    EXPECT_EQ(buffer.Size(), 0u);
    theirs = buffer.Take(64);
  }).join();
  EXPECT_NE(theirs, ours);
  EXPECT_EQ(mine.Data(), ours);
}
